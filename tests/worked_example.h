// SPDX-License-Identifier: MIT
// The text bill's worked example as text, for tests that put lines into it.
#pragma once

#include <string>

namespace wyn::test {

// The text bill's worked example (which adds up) with lines put in after its
// usage lines, from line 10 on, and its amounts (or others) after them.
inline const char* const kWorkedAmounts = "  Usage Charge                            1.85\n"
                                          "  Other vattable charges                  5.00\n"
                                          "  non-vattable Charges                    0.00\n"
                                          "  Surcharge                              13.15\n"
                                          "  VAT                                     3.50\n";

inline std::string WorkedExample(const std::string& extra, const std::string& amounts = kWorkedAmounts) {
  return "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n"
         "Mr J Smith  | Account 1234\n"
         "12 Acacia Avenue  | Page 1\n"
         "ZAN Nickname: jsmith123\n"
         "Mon 01 Jul 13 10:30    15 dialup   peak      0.75\n"
         "Sat 06 Jul 13 20:05    30 dialup   cheap     0.50\n"
         "Tue 02 Jul 13 09:00    12 forums   ZAN conferencing peak 0.60\n"
         "Wed 03 Jul 13 21:10    45 modem    ZAN internet 1.20\n"
         "Mon 01 Jul 13 00:00 Monthly subscription charge                        5.00 *\n" +
         extra + amounts + "Thu 01 Aug 13 00:05     5 dialup   cheap     0.05\n";
}

} // namespace wyn::test
