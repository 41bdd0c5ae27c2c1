// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <gtest/gtest.h>

#include "bill/calendar.h"
#include "settings/bill_settings.h"
#include "test_util.h"

namespace wyn {
namespace {

// Builds a bill line directly, without parsing, so a test can give any kind, start, span in
// seconds and cost and append it straight to the bill's m_pLines.
CBillLine Line(int kind, CTime time, int64_t spanSeconds, float cost = 0.0f) {
  CBillLine line;
  line.m_nKind = kind;
  line.m_time = time;
  line.m_span = CTimeSpan(spanSeconds);
  line.m_fCost = cost;
  return line;
}

// Local wall-clock time through CTime::FromLocal, noon unless an hour is given, seconds always
// zero.
CTime At(int y, int m, int d, int h = 12, int mi = 0) { return CTime::FromLocal(y, m, d, h, mi, 0); }

// 2100 gets 29 February like 2000, so month lengths follow the plain every-fourth-year rule.
TEST(BillCalendar, DaysInMonthHasNoCenturyRule) {
  const struct {
    int year, month, days;
  } cases[] = {{2000, 2, 29}, {2100, 2, 29}, {2013, 2, 28}, {2012, 2, 29},
               {2013, 4, 30}, {2013, 7, 31}, {2013, 12, 31}};
  for (const auto& c : cases) {
    CBill bill;
    bill.m_timeMonth = At(c.year, c.month, 1, 0);
    EXPECT_EQ(bill.GetDaysInMonth(), c.days) << c.year << "-" << c.month;
  }
  CBill bill;
  // A time too large to break into a date is expected to give 1 rather than throw.
  bill.m_timeMonth = CTime(INT64_MAX);
  EXPECT_EQ(bill.GetDaysInMonth(), 1);
}

TEST(BillCalendar, MonthYearText) {
  CBill bill;
  bill.m_timeMonth = At(2013, 7, 1, 0);
  EXPECT_EQ(bill.GetMonthYearText(), "July 2013");
  bill.m_timeMonth = At(2009, 1, 1, 0);
  EXPECT_EQ(bill.GetMonthYearText(), "January 2009");
}

// Seconds are summed per day before dividing: cheap day 5 is 720 / 60 = 12, where truncating each
// line would give 1 + 0 + 10 = 11, and peak is 3, not 1 + 1. Internet lines are rounded up one by
// one, so 61, 90 and 120 seconds give 2 each.
TEST(BillMinutes, SumsPerDayThenTruncatesAndRoundsInternetLinesUp) {
  CBill bill;
  bill.m_timeMonth = At(2013, 7, 1, 0);
  auto& lines = *bill.m_pLines;
  lines.push_back(Line(kindCheap, At(2013, 7, 5), 61));
  lines.push_back(Line(kindCheap, At(2013, 7, 5, 20), 59));
  lines.push_back(Line(kindPeak, At(2013, 7, 5), 90));
  lines.push_back(Line(kindPeak, At(2013, 7, 5, 13), 90));
  lines.push_back(Line(kindInternet, At(2013, 7, 5), 61));
  lines.push_back(Line(kindInternet, At(2013, 7, 5), 90));
  lines.push_back(Line(kindInternet, At(2013, 7, 5), 120));
  // Not counted per day: internet totals, items, unknown kinds.
  lines.push_back(Line(kindInternetTotal, At(2013, 7, 5), 6000));
  lines.push_back(Line(kindItem, At(2013, 7, 5), 6000));
  lines.push_back(Line(9, At(2013, 7, 5), 6000));
  // Another month's line on the same day number counts; 23:50 + 20 min
  // counts on the day it started.
  lines.push_back(Line(kindCheap, At(2013, 8, 5), 600));
  lines.push_back(Line(kindCheap, At(2013, 7, 6, 23, 50), 1200));

  EXPECT_EQ(bill.GetCheapMinutes(5), 12);   // (61 + 59 + 600) / 60
  EXPECT_EQ(bill.GetPeakMinutes(5), 3);     // 180 / 60
  EXPECT_EQ(bill.GetInternetMinutes(5), 6); // 2 + 2 + 2
  EXPECT_EQ(bill.GetCheapMinutes(6), 20);
  EXPECT_EQ(bill.GetCheapMinutes(7), 0);

  // The all-days table is indexed by day number from 1 and must match each per-day getter.
  const auto all = bill.GetAllDayMinutes();
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(all[d].nCheap, bill.GetCheapMinutes(d)) << d;
    EXPECT_EQ(all[d].nPeak, bill.GetPeakMinutes(d)) << d;
    EXPECT_EQ(all[d].nInternet, bill.GetInternetMinutes(d)) << d;
  }
}

// Only kindInternet lines count, not the 100.0f total; EXPECT_EQ against the float expression
// checks the sum stays in single precision.
TEST(BillLines, InternetChargesSumKind5InSinglePrecision) {
  CBill bill;
  bill.m_pLines->push_back(Line(kindInternet, At(2013, 7, 3), 60, 1.2f));
  bill.m_pLines->push_back(Line(kindInternetTotal, At(2013, 7, 3), 60, 100.0f));
  bill.m_pLines->push_back(Line(kindInternet, At(2013, 7, 4), 60, 0.6f));
  EXPECT_EQ(bill.GetInternetCharges(), 1.2f + 0.6f);
  EXPECT_FLOAT_EQ(bill.GetInternetCharges(), 1.8f);
}

TEST(BillLines, GetLineChecksItsIndex) {
  CBill bill;
  bill.m_pLines->push_back(Line(kindCheap, At(2013, 7, 3), 60));
  EXPECT_NE(bill.GetLine(0), nullptr);
  EXPECT_THROW(bill.GetLine(1), std::out_of_range);
  EXPECT_THROW(bill.GetLine(-1), std::out_of_range);
  EXPECT_THROW(bill.GetAddressLine(5), std::out_of_range);
}

// False means the line was added, true that a line of the same start time was already there; the
// later one is dropped whatever its span and cost.
TEST(BillLines, AddLineIfNewTimeKeepsTheFirstOfOneStartTime) {
  CBill bill;
  EXPECT_FALSE(bill.AddLineIfNewTime(Line(kindInternet, At(2013, 7, 3), 60, 1.0f)));
  EXPECT_FALSE(bill.AddLineIfNewTime(Line(kindInternet, At(2013, 7, 4), 60, 2.0f)));
  EXPECT_TRUE(bill.AddLineIfNewTime(Line(kindInternet, At(2013, 7, 3), 120, 3.0f)));
  ASSERT_EQ(bill.GetLineCount(), 2);
  EXPECT_EQ(bill.GetLine(0)->m_fCost, 1.0f);
  EXPECT_EQ(bill.GetLine(1)->m_fCost, 2.0f);
}

// Three-letter abbreviations in any case, Sunday 1 to Saturday 7; any other length gives -1.
TEST(BillText, DayOfWeekIndexAndTrimSpaces) {
  EXPECT_EQ(CBill::DayOfWeekIndex("Sun"), 1);
  EXPECT_EQ(CBill::DayOfWeekIndex("sat"), 7);
  EXPECT_EQ(CBill::DayOfWeekIndex("WED"), 4);
  EXPECT_EQ(CBill::DayOfWeekIndex("Sunday"), -1);
  EXPECT_EQ(CBill::DayOfWeekIndex(""), -1);
  test::ForEachOneByteChange(kWeekdayAbbreviations, 7,
                             [](const std::string& text, int nExpected, const std::string& where) {
                               ASSERT_EQ(CBill::DayOfWeekIndex(text), nExpected) << where;
                             });
  // Only spaces are trimmed; tabs and newlines at the ends stay.
  EXPECT_EQ(CBill::TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(CBill::TrimSpaces("\ta\n "), "\ta\n");
  EXPECT_EQ(CBill::TrimSpaces("   "), "");
}

} // namespace
} // namespace wyn
