// SPDX-License-Identifier: MIT
// The million-line July 2013 bill the load benchmarks read: the header, usage
// lines of every kind spread over the month, and the summary lines.
#pragma once

#include <string>

#include "platform/crt.h"

namespace wyn::bench {

inline constexpr int kBigBillLines = 1000000;

// Builds the four header lines, then nLines usage lines in four formats chosen in turn, then the
// summary lines.
inline std::string MakeBigBillText(int nLines = kBigBillLines) {
  std::string text = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n"
                     "Mr J Smith  | Account 1234\n"
                     "12 Acacia Avenue  | Page 1\n"
                     "ZAN Nickname: jsmith123\n";
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int i = 0; i < nLines; ++i) {
    // The day cycles fastest through 1 to 31, the hour advances every 31 lines and the minute
    // every 744 (31 * 24); for example, i = 100 gives day 8, hour 3, minute 0.
    const int day = 1 + i % 31;
    const int hour = (i / 31) % 24;
    const int minute = (i / 744) % 60;
    const char* weekday = kDays[(day + 0) % 7]; // 1 July 2013 was a Monday
    // i % 4 picks cheap dialup, peak dialup, conferencing or internet; the duration is 1 + i % 90
    // and the cost is 0.01 * (i % 300), so i = 100 gives a cheap line of 11 with cost 1.00.
    switch (i % 4) {
    case 0:
      text += FormatC("%s %02d Jul 13 %02d:%02d %5d dialup   cheap %9.2f\n", weekday, day, hour,
                      minute, 1 + i % 90, 0.01 * (i % 300));
      break;
    case 1:
      text += FormatC("%s %02d Jul 13 %02d:%02d %5d dialup   peak  %9.2f\n", weekday, day, hour,
                      minute, 1 + i % 90, 0.01 * (i % 300));
      break;
    case 2:
      text += FormatC("%s %02d Jul 13 %02d:%02d %5d forums   ZAN conferencing peak %.2f\n",
                      weekday, day, hour, minute, 1 + i % 90, 0.01 * (i % 300));
      break;
    default:
      text += FormatC("%s %02d Jul 13 %02d:%02d %5d modem    ZAN internet %.2f\n", weekday, day,
                      hour, minute, 1 + i % 90, 0.01 * (i % 300));
      break;
    }
  }
  // The summary lines follow all the usage lines.
  text += "  Usage Charge                            1.85\n"
          "  Other vattable charges                  5.00\n"
          "  non-vattable Charges                    0.00\n"
          "  Surcharge                              13.15\n"
          "  VAT                                     3.50\n";
  return text;
}

} // namespace wyn::bench
