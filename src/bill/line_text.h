// SPDX-License-Identifier: MIT
// A bill line's date, time, duration and cost as the connections list prints them,
// for every output that names or shows a line (the list, the bill check, the
// CSV export). Texts are ASCII.
#pragma once

#include <string>

#include "platform/time.h"

namespace wyn {

// "Mon  1 Jul 2013": weekday, day of month right-aligned in two columns,
// month abbreviation, four-digit year.
std::string LineDateText(const LocalTime& lt);

// "10:30".
std::string LineTimeText(const LocalTime& lt);

// "       Jul 2013    ": what the date column shows for the month's internet
// total, which has no day.
std::string MonthTotalDateText(const LocalTime& lt);

// "10m" for whole minutes, else "10m  1s" (minutes truncated toward zero).
std::string LineDurationText(const CTimeSpan& span);

// "0.88": a line's cost rounded to pennies as printf's "%.2f" rounds it.
std::string LineCostText(float fCost);

} // namespace wyn
