// SPDX-License-Identifier: MIT
// Calendar tables and rules shared by the bill, its parser and the reports.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/time.h"

namespace wyn {

// Index 1..12; entry 0 is empty.
extern const std::array<const char*, 13> kMonthNames;       // "January" ...
extern const std::array<const char*, 13> kMonthAbbreviations; // "Jan" ...
// Index 1..7, Sunday first; entry 0 is empty.
extern const std::array<const char*, 8> kWeekdayAbbreviations; // "Sun" ...
// Index 1..12: days of each month in a year that is not a leap year.
extern const std::array<int, 13> kDaysPerMonth;

// 1..12 for the month whose full name shares the first three characters of
// text (without regard to case), else -1. Text shorter than three characters
// never matches.
int MonthFromName(std::string_view text);

// Two-digit years: below 50 are 20xx, 50..99 are 19xx; 100 and above stay.
inline int ExpandYear(int nYear) {
  if (nYear >= 100)
    return nYear;
  return nYear < 50 ? nYear + 2000 : nYear + 1900;
}

// "Thu Aug 01 06:00:00 2013": the date text of download times.
std::string DownloadDateText(CTime time);

} // namespace wyn
