// SPDX-License-Identifier: MIT
#include "bill/calendar.h"

#include "platform/crt.h"

namespace wyn {

const std::array<const char*, 13> kMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

const std::array<const char*, 13> kMonthAbbreviations = {
    "", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const std::array<const char*, 8> kWeekdayAbbreviations = {"",    "Sun", "Mon", "Tue",
                                                          "Wed", "Thu", "Fri", "Sat"};

const std::array<int, 13> kDaysPerMonth = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int MonthFromName(std::string_view text) {
  const std::string_view head = text.substr(0, 3);
  for (int i = 1; i <= 12; ++i)
    if (EqualsNoCase(head, std::string_view(kMonthNames[i], 3)))
      return i;
  return -1;
}

int ExpandYear(int nYear) {
  if (nYear >= 100)
    return nYear;
  return nYear < 50 ? nYear + 2000 : nYear + 1900;
}

std::string DownloadDateText(CTime time) { return time.Format("%a %b %d %X %Y"); }

} // namespace wyn
