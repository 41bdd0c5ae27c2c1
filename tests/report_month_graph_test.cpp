// SPDX-License-Identifier: MIT
// The month graph (CWynPrintView::PrintMonthGraph).
#include <climits>

#include <gtest/gtest.h>

#include "report_trace.h"
#include "view/print_loop.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::Fills;
using test::Lines;
using test::OneText;
using test::Texts;
using test::Trace;

// Landscape printable area: 2870 wide, 1980 high.
const CRect kLandscape{0, 0, 2870, -1980};

constexpr const char* kInternetOn = "[ZANIP]\nEnable=1\n";

Trace DrawMonth(test::ReportDocument& doc) {
  CWynPrintView view(&doc.Doc());
  CRecordingDC dc;
  dc.SetMapMode(MM_LOMETRIC);
  CPrintInfo info;
  info.m_rectDraw = kLandscape;
  view.PrintMonthGraph(&dc, &info);
  return ParseTrace(dc.GetTrace());
}

// The number of the top grid line.
std::string GridTop(const Trace& trace) {
  std::string top;
  for (const TraceRecord& r : Texts(trace))
    if (r.strAlign == "right")
      top = r.strText;
  return top;
}

std::vector<int> DottedLineXs(const Trace& trace) {
  std::vector<int> xs;
  for (const TraceRecord& r : Lines(trace))
    if (r.strStyle == "dot")
      xs.push_back(r.x1);
  return xs;
}

// March 2009 has 31 days and starts on a Sunday; its last Sunday is the day
// summer time begins.
TEST(MonthGraph, SundaysOfA31DayMonthStartingOnSunday) {
  test::ReportDocument doc(2009, 3, kInternetOn);
  const Trace trace = DrawMonth(doc);

  // Middle of columns 1, 8, 15, 22 and 29: x(n) + 76 / 2 for n = 0, 7, 14, 21, 28.
  EXPECT_EQ(DottedLineXs(trace), (std::vector<int>{288, 820, 1352, 1884, 2416}));
  for (const TraceRecord& r : Lines(trace)) {
    if (r.strStyle != "dot")
      continue;
    EXPECT_EQ(r.x2, r.x1);
    EXPECT_EQ(r.y1, -1730);
    EXPECT_EQ(r.y2, -250);
    EXPECT_EQ(r.nPenWidth, 1);
    EXPECT_EQ(r.r + r.g + r.b, 0);
  }
  // The tick after a Sunday line is drawn with the axis pen again.
  const Trace lines = Lines(trace);
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].strStyle == "dot") {
      EXPECT_EQ(lines[i + 1].strStyle, "solid");
      EXPECT_EQ(lines[i + 1].nPenWidth, 3);
    }

  EXPECT_EQ(OneText(trace, "Graph of Connections for March 2009").y, -125);
  EXPECT_EQ(OneText(trace, "Date (dotted lines indicate Sundays)").y, -1855);
  int nLabels = 0;
  for (const TraceRecord& r : Texts(trace))
    if (r.y == -1760) {
      ++nLabels;
      EXPECT_EQ(r.strText, std::to_string(nLabels));
      EXPECT_EQ(r.x, 250 + nLabels * 76 - 38);
    }
  EXPECT_EQ(nLabels, 31);
  EXPECT_TRUE(Fills(trace).empty());
}

TEST(MonthGraph, FebruaryHasWiderColumns) {
  // 1 February 2009 is a Sunday too; 28 days give columns 84 wide.
  test::ReportDocument doc(2009, 2);
  const Trace trace = DrawMonth(doc);
  EXPECT_EQ(DottedLineXs(trace), (std::vector<int>{292, 880, 1468, 2056}));
  EXPECT_EQ(OneText(trace, "28").x, 250 + 28 * 84 - 42);
  EXPECT_TRUE(test::TextsEqual(trace, "29").empty());
  EXPECT_TRUE(test::HasLine(trace, 250 + 28 * 84, -1730, 250 + 28 * 84, -250));

  test::ReportDocument leap(2012, 2);
  EXPECT_EQ(OneText(DrawMonth(leap), "29").x, 250 + 29 * 81 - 40);
}

TEST(MonthGraph, MinutesPerDayOfTheStartDate) {
  test::ReportDocument doc(2009, 3, kInternetOn);
  // Day 10: 20 cheap minutes from 23:50, all on the day it started.
  doc.AddLine(kindCheap, CTime::FromLocal(2009, 3, 10, 23, 50, 0), 1200, 0.2f);
  // Day 5: two peak connections of 90 seconds give 3 minutes.
  doc.AddLine(kindPeak, CTime::FromLocal(2009, 3, 5, 10, 0, 0), 90, 0.1f);
  doc.AddLine(kindPeak, CTime::FromLocal(2009, 3, 5, 11, 0, 0), 90, 0.1f);
  // Day 6: two internet connections of 90 seconds give 4 minutes, 30 more.
  doc.AddLine(kindInternet, CTime::FromLocal(2009, 3, 6, 10, 0, 0), 90, 0.1f);
  doc.AddLine(kindInternet, CTime::FromLocal(2009, 3, 6, 11, 0, 0), 90, 0.1f);
  doc.AddLine(kindInternet, CTime::FromLocal(2009, 3, 6, 12, 0, 0), 1800, 0.1f);
  // Neither internet totals nor itemised charges count per day.
  doc.AddLine(kindInternetTotal, CTime::FromLocal(2009, 3, 31, 0, 0, 0), 600000, 9.0f);
  doc.AddLine(kindItem, CTime::FromLocal(2009, 3, 20, 0, 0, 0), 600000, 9.0f);

  // max 34: step 7, top 35; a minute is 296 / 7 units.
  const Trace on = DrawMonth(doc);
  EXPECT_EQ(GridTop(on), "35");
  const Trace fills = Fills(on);
  ASSERT_EQ(fills.size(), 3u);
  const auto expectFill = [](const TraceRecord& f, int day, int height, int r, int g, int b) {
    EXPECT_EQ(f.rect.left, 250 + (day - 1) * 76) << day;
    EXPECT_EQ(f.rect.right, 250 + day * 76) << day;
    EXPECT_EQ(f.rect.bottom, -1730) << day;
    EXPECT_EQ(f.rect.top, -1730 + height) << day;
    EXPECT_EQ(f.r, r);
    EXPECT_EQ(f.g, g);
    EXPECT_EQ(f.b, b);
  };
  expectFill(fills[0], 5, static_cast<int>(3.0f / 7.0f * 296.0f), 255, 0, 0);
  expectFill(fills[1], 6, static_cast<int>(34.0f / 7.0f * 296.0f), 0, 255, 0);
  expectFill(fills[2], 10, static_cast<int>(20.0f / 7.0f * 296.0f), 0, 0, 255);

  // Without the internet service, day 6 neither shows nor sets the scale.
  doc.Settings().m_bZanIPEnable = 0;
  const Trace off = DrawMonth(doc);
  EXPECT_EQ(GridTop(off), "20"); // max 20: step 4
  const Trace offFills = Fills(off);
  ASSERT_EQ(offFills.size(), 2u);
  expectFill(offFills[0], 5, 222, 255, 0, 0);
  expectFill(offFills[1], 10, 1480, 0, 0, 255);
}

TEST(MonthGraph, PrintsOneLandscapePage) {
  test::ReportDocument doc(2009, 3);
  CWynPrintView view(&doc.Doc());
  CRecordingPrintTarget target;
  const PrintJobResult result = view.OnPrintMonthGraph(target);
  EXPECT_EQ(result.nPages, 1u);
  const Trace trace = ParseTrace(target.GetTrace());
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].kind, TraceRecord::Kind::page);
  EXPECT_EQ(trace[0].nWidth, 2870);
  EXPECT_EQ(trace[0].nHeight, 1980);
  EXPECT_EQ(DottedLineXs(trace).size(), 5u);
}

TEST(MonthGraph, MonthTheZoneCannotBreakDownDrawsWithoutSundays) {
  test::ReportDocument doc(2009, 3);
  doc.Bill().m_timeMonth = CTime(INT64_MAX);
  Trace trace;
  ASSERT_NO_THROW(trace = DrawMonth(doc));
  EXPECT_TRUE(DottedLineXs(trace).empty());
  // GetDaysInMonth gives one column then.
  int nLabels = 0;
  for (const TraceRecord& r : Texts(trace))
    nLabels += r.y == -1760;
  EXPECT_EQ(nLabels, 1);
}

} // namespace
} // namespace wyn
