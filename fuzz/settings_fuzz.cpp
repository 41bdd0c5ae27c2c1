// SPDX-License-Identifier: MIT
// The settings file: INI text through the profile into the settings.
#include <cstdint>
#include <ctime>
#include <string_view>

#include "fuzz_check.h"
#include "platform/profile.h"
#include "settings/bill_settings.h"

using namespace wyn;

FUZZ_FIXED_TIME_ZONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CProfile profile;
  profile.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  CBillSettings settings;
  try {
    settings.Load(profile);
  } catch (const CTimeError&) {
    return 0; // an invalid Auto/Last date: the program cannot start with it
  }
  FUZZ_CHECK(!settings.m_strPath.empty() && settings.m_strPath.back() == '/');
  return 0;
}
