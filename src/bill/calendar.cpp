// SPDX-License-Identifier: MIT
#include "bill/calendar.h"

#include <cstdint>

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

namespace {

// The months as PackLower3 gives their names, compared with a name in one
// step each.
constexpr std::array<uint32_t, 13> kPackedMonths = {
    0,
    PackLower3("jan"), PackLower3("feb"), PackLower3("mar"), PackLower3("apr"),
    PackLower3("may"), PackLower3("jun"), PackLower3("jul"), PackLower3("aug"),
    PackLower3("sep"), PackLower3("oct"), PackLower3("nov"), PackLower3("dec")};

} // namespace

int MonthFromName(std::string_view text) {
  if (text.size() < 3)
    return -1;
  // The names are letters only: a byte matches a lower-case letter exactly
  // when it is the letter with bit 5 set, so one OR folds the case.
  const uint32_t head = PackBytes3(text) | 0x202020;
  for (int i = 1; i <= 12; ++i)
    if (head == kPackedMonths[static_cast<size_t>(i)])
      return i;
  return -1;
}

std::string DownloadDateText(CTime time) { return time.Format("%a %b %d %X %Y"); }

} // namespace wyn
