// SPDX-License-Identifier: MIT
// The internet service's start date setting (dd/mm/yy).
#include <cstdint>
#include <ctime>
#include <string>

#include "fuzz_check.h"
#include "settings/bill_settings.h"

using namespace wyn;

FUZZ_FIXED_TIME_ZONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CTime before(-12345);
  CTime time = before;
  if (CBillSettings::ParseStartDate(text.c_str(), &time)) {
    // Years 95 to 99, never before the service began; a day beyond its
    // month rolls over, but December has 31 days, so 1999 is the last year.
    FUZZ_CHECK(time >= EarliestZanIPStart());
    FUZZ_CHECK(time < CTime::FromLocal(2000, 1, 1, 0, 0, 0));
  } else {
    FUZZ_CHECK(time == before);
  }
  return 0;
}
