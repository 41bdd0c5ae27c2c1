// SPDX-License-Identifier: MIT
#include "bill/line_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "bill/calendar.h"
#include "platform/crt.h"

namespace wyn {
namespace {

// The texts are written without printf; printf's own output is the oracle,
// over the values a line has and the odd ones it could have.
TEST(LineText, WritesWhatPrintfWrites) {
  const int days[] = {1, 9, 10, 31, 0, -1, -10, 100};
  const int years[] = {13, 49, 50, 99, 0, -1, 100, 1998, 12345};
  for (const int day : days)
    for (const int year : years) {
      LocalTime lt;
      lt.nDay = day;
      lt.nYear = year;
      lt.nMonth = 7;
      lt.nDayOfWeek = 3;
      EXPECT_EQ(LineDateText(lt), FormatC("%s %2i %s %i", "Tue", day, "Jul", ExpandYear(year))) << day << " " << year;
    }
  const int clock[] = {0, 5, 9, 10, 23, 59, 60, 123, -1, -5, -10, INT_MIN};
  for (const int hour : clock)
    for (const int minute : clock) {
      LocalTime lt;
      lt.nHour = hour;
      lt.nMinute = minute;
      EXPECT_EQ(LineTimeText(lt), FormatC("%02i:%02i", hour, minute)) << hour << ":" << minute;
    }
  const long seconds[] = {0, 1, 59, 60, 61, 119, 3599, 3600, 86399, -1, -59, -60, -61, 2147483647L * 60 + 7,
                          LONG_MIN + 30, LONG_MAX};
  for (const long s : seconds) {
    const long m = s / 60;
    const long r = s - 60 * m;
    const std::string expected = r == 0 ? FormatC("%lim", m) : FormatC("%lim  %is", m, static_cast<int>(r));
    EXPECT_EQ(LineDurationText(CTimeSpan(s)), expected) << s;
  }
}

TEST(LineText, CostRoundsAsPrintfDoes) {
  // Every float of pennies and half pennies up to 2,000 pounds (exact ties
  // among them), their neighbours, and the extremes.
  std::vector<float> costs = {0.0f, -0.0f, 0.005f, -0.005f, 0.015f, 0.125f, 0.375f, -0.125f, 1e-30f, 3.4e38f,
                              -3.4e38f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (int halfPennies = -2000; halfPennies <= 400000; ++halfPennies) {
    const float f = static_cast<float>(halfPennies) / 200.0f;
    costs.insert(costs.end(), {f, std::nextafter(f, 1e9f), std::nextafter(f, -1e9f)});
  }
  for (const float f : costs)
    ASSERT_EQ(LineCostText(f), FormatC("%.2f", static_cast<double>(f))) << f;
}

} // namespace
} // namespace wyn
