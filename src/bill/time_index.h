// SPDX-License-Identifier: MIT
// The start-time index CBill keeps while the text bill is parsed.
#pragma once

#include "bill/bill.h"
#include "bill/time_set.h"

namespace wyn {

// An empty set of start times for the lines of the month that starts at
// timeMonth: the month's whole minutes, with two days either side, are kept
// as bits.
inline TimeSet MonthStartTimes(CTime timeMonth) {
  constexpr int64_t kMarginSeconds = 2 * 86400;
  constexpr int64_t kWindowMinutes = (31 + 4) * 1440;
  return TimeSet(timeMonth.GetTime() - kMarginSeconds, kWindowMinutes);
}

class CBill::TimeIndex : public TimeSet {
public:
  explicit TimeIndex(CTime timeMonth) : TimeSet(MonthStartTimes(timeMonth)) {}
};

} // namespace wyn
