// SPDX-License-Identifier: MIT
// The connections list (CWynPrintView::PrintConnectionsHeader and
// PrintConnections).
#include <array>
#include <climits>
#include <map>

#include <gtest/gtest.h>

#include "platform/crt.h"
#include "report_trace.h"
#include "view/print_loop.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::Lines;
using test::OneText;
using test::Texts;
using test::Trace;

// Portrait printable area: 1980 wide, 2870 high.
const CRect kPortrait{0, 0, 1980, -2870};

// First row top: T - 250 - 2 * 48; rows 48 apart.
constexpr int kFirstRowY = -346;
// Each row sits 48 units below the one above it, both on a full page and on a shortened one.
constexpr int kPitch = 48;

class Connections : public testing::Test {
protected:
  // The default profile sets ZANIP Enable=1, and under it Internet lines get rows;
  // ConnectionsWithoutInternet passes an empty profile instead.
  explicit Connections(const std::string& strProfile = "[ZANIP]\nEnable=1\n")
      : m_doc(2013, 7, strProfile), m_view(&m_doc.Doc()) {}

  // One page as the print loop asks for it.
  Trace Page(int nPage, const CRect& rect = kPortrait) {
    CRecordingDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    CPrintInfo info;
    info.m_rectDraw = rect;
    info.m_nCurPage = static_cast<unsigned>(nPage);
    // The view's own page counter and the print info's current page are both set to the same
    // number before a page is drawn.
    m_view.m_nCurrentPage = nPage;
    m_view.PrintConnections(&dc, &info);
    return ParseTrace(dc.GetTrace());
  }

  // Texts of the rows (below the column titles), top row first.
  using RowMap = std::map<int, std::vector<TraceRecord>, std::greater<>>;
  // Column titles sit at exactly -250, so the strict comparison keeps only the data rows;
  // std::greater orders the rows from the least negative y, which is the top row, and texts within
  // a row stay in drawing order.
  static RowMap Rows(const Trace& trace) {
    RowMap rows;
    for (const TraceRecord& r : Texts(trace))
      if (r.y < -250)
        rows[r.y].push_back(r);
    return rows;
  }

  // Cheap lines a minute apart from 1 July 2013 00:00; line i costs i pounds.
  void AddCheapLines(int n) {
    // Line i starts i minutes after the start, lasts 60 seconds and costs i, so its cost text,
    // such as "7.00", identifies the line.
    const int64_t start = CTime::FromLocal(2013, 7, 1, 0, 0, 0).GetTime();
    for (int i = 0; i < n; ++i)
      m_doc.AddLine(kindCheap, CTime(start + 60 * i), 60, static_cast<float>(i));
  }

  test::ReportDocument m_doc;
  CWynPrintView m_view;
};

class ConnectionsWithoutInternet : public Connections {
protected:
  ConnectionsWithoutInternet() : Connections("") {}
};

TEST_F(Connections, FrameTitlePageNumberAndColumnTitles) {
  AddCheapLines(1);
  const Trace trace = Page(3);

  // The four frame sides are inset 50 from a 1980 by -2870 rect, and the fifth line is the rule at
  // -200 under the title.
  const std::vector<std::array<int, 4>> expected = {
      {50, -50, 1930, -50},     {1930, -50, 1930, -2820}, {1930, -2820, 50, -2820},
      {50, -2820, 50, -50},     {50, -200, 1930, -200},
  };
  const Trace lines = Lines(trace);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ((std::array<int, 4>{lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2}),
              expected[i])
        << i;
    EXPECT_EQ(lines[i].strStyle, "solid");
    EXPECT_EQ(lines[i].nPenWidth, 3);
  }

  // The title's cell ends on T - 150.
  const TraceRecord title = OneText(trace, "Connection Charges for July 2013");
  // 990 is half of the 1980 page width, with centred alignment.
  EXPECT_EQ(title.x, 990);
  EXPECT_EQ(title.y, -90);
  EXPECT_EQ(title.strAlign, "center");
  EXPECT_EQ(title.nFontHeight, 60);
  EXPECT_EQ(title.nWeight, 700);

  const TraceRecord page = OneText(trace, "Page 3");
  // The page number is placed 17 inside the frame's top right corner: 1930 - 17 and -50 - 17.
  EXPECT_EQ(page.x, 1913);
  EXPECT_EQ(page.y, -67);
  EXPECT_EQ(page.strAlign, "right");
  EXPECT_EQ(page.nFontHeight, 35);
  EXPECT_EQ(page.nWeight, 700);

  const std::pair<const char*, int> titles[] = {
      {"Date", 90}, {"Time", 440}, {"Duration", 690}, {"Rate", 1190}, {"Cost", 1790}};
  for (const auto& [text, x] : titles) {
    const TraceRecord r = OneText(trace, text);
    EXPECT_EQ(r.x, x) << text;
    EXPECT_EQ(r.y, -250) << text;
    EXPECT_EQ(r.strAlign, "left") << text;
    EXPECT_EQ(r.nFontHeight, 45) << text;
    EXPECT_EQ(r.nWeight, 700) << text;
  }
}

TEST_F(Connections, FiftyRowsOnAPrintableHeightOf2870) {
  AddCheapLines(120);
  const Trace page1 = Page(1);
  // m_nNextLine is the index of the first line the next page starts from, and m_nLinesLeft is the
  // number of rows left unused on the page just drawn.
  EXPECT_EQ(m_view.m_nNextLine, 50);
  EXPECT_EQ(m_view.m_nLinesLeft, 0);
  const auto rows = Rows(page1);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows.begin()->first, kFirstRowY);
  EXPECT_EQ(rows.rbegin()->first, kFirstRowY - 49 * kPitch);
  // The cost, right-aligned 90 in from the right edge, names the line.
  EXPECT_EQ(OneText(page1, "0.00").x, 1890);
  EXPECT_EQ(OneText(page1, "0.00").y, kFirstRowY);
  EXPECT_EQ(OneText(page1, "49.00").y, kFirstRowY - 49 * kPitch);

  // The next page goes on with line 50 in its first row.
  const Trace page2 = Page(2);
  EXPECT_EQ(m_view.m_nNextLine, 100);
  EXPECT_EQ(OneText(page2, "50.00").y, kFirstRowY);
  EXPECT_EQ(OneText(page2, "Page 2").x, 1913);

  const Trace page3 = Page(3);
  EXPECT_EQ(m_view.m_nNextLine, 120);
  EXPECT_EQ(m_view.m_nLinesLeft, 30);
  EXPECT_EQ(Rows(page3).size(), 20u);
}

TEST_F(Connections, RowsCountFromTheirPage) {
  // A shorter page holds fewer rows: (T - 346 - (B + 50)) / 48 - 1.
  AddCheapLines(30);
  Page(1, CRect{0, 0, 1980, -1000});
  EXPECT_EQ(m_view.m_nNextLine, 11);
  Page(2, CRect{0, 0, 1980, -2870});
  EXPECT_EQ(m_view.m_nNextLine, 30);
  // The full-height page has room for 50 rows but only 19 lines remain, so 31 rows are left
  // unused.
  EXPECT_EQ(m_view.m_nLinesLeft, 31);
}

TEST_F(Connections, EachKindOfLineHasItsOwnRow) {
  m_doc.AddLine(kindCheap, CTime::FromLocal(2013, 7, 5, 9, 7, 0), 600, 0.5f);
  m_doc.AddLine(kindPeak, CTime::FromLocal(2013, 7, 15, 14, 30, 0), 601, 1.25f);
  m_doc.AddLine(kindPeak, CTime::FromLocal(2013, 7, 16, 8, 0, 0), 330, 0.0f);
  m_doc.AddLine(kindItem, CTime::FromLocal(2013, 7, 1, 0, 0, 0), 0, 5.0f,
                "Monthly subscription charge");
  m_doc.AddLine(kindInternetTotal, CTime::FromLocal(2013, 7, 31, 23, 59, 0), 2700, 2.5f);
  m_doc.AddLine(kindInternet, CTime::FromLocal(2013, 7, 3, 21, 10, 0), 90, -0.3f);
  m_doc.AddLine(3, CTime::FromLocal(2013, 7, 3, 22, 0, 0), 60, 0.1f);
  // Rows follow the order the lines were added, not their start times.
  const auto byRow = Rows(Page(1));

  struct Cell {
    int x;
    const char* text;
  };
  // The duration drops zero seconds and uses two spaces before the seconds (601 seconds is "10m
  // 1s"); an item puts its description in the duration column and has no rate; an Internet total
  // shows only the month and no time; the last cell of each row is right-aligned.
  const std::vector<std::vector<Cell>> expected = {
      {{90, "Fri  5 Jul 2013"}, {440, "09:07"}, {690, "10m"}, {1190, "Cheap"}, {1890, "0.50"}},
      {{90, "Mon 15 Jul 2013"}, {440, "14:30"}, {690, "10m  1s"}, {1190, "Peak"},
       {1890, "1.25"}},
      {{90, "Tue 16 Jul 2013"}, {440, "08:00"}, {690, "5m  30s"}, {1190, "Peak"},
       {1890, "0.00"}},
      {{90, "Mon  1 Jul 2013"}, {440, "00:00"}, {690, "Monthly subscription charge"},
       {1890, "5.00"}},
      {{90, "       Jul 2013    "}, {690, "45m"}, {1190, "Internet Total"}, {1890, "2.50"}},
      {{90, "Wed  3 Jul 2013"}, {440, "21:10"}, {690, "1m  30s"}, {1190, "Internet"},
       {1890, "-0.30"}},
      // A kind without a rate label.
      {{90, "Wed  3 Jul 2013"}, {440, "22:00"}, {690, "1m"}, {1890, "0.10"}},
  };
  ASSERT_EQ(byRow.size(), expected.size());
  size_t i = 0;
  for (const auto& [y, cells] : byRow) {
    EXPECT_EQ(y, kFirstRowY - static_cast<int>(i) * kPitch);
    ASSERT_EQ(cells.size(), expected[i].size()) << "row " << i;
    for (size_t c = 0; c < cells.size(); ++c) {
      EXPECT_EQ(cells[c].x, expected[i][c].x) << "row " << i << " cell " << c;
      EXPECT_EQ(cells[c].strText, expected[i][c].text) << "row " << i << " cell " << c;
      EXPECT_EQ(cells[c].strAlign, c + 1 == cells.size() ? "right" : "left");
      EXPECT_EQ(cells[c].nFontHeight, 40);
      EXPECT_EQ(cells[c].nWeight, 400);
    }
    ++i;
  }
  // Seven rows on a 50-row page leave 43.
  EXPECT_EQ(m_view.m_nLinesLeft, 43);
}

TEST_F(ConnectionsWithoutInternet, SkippedInternetLinesUseNoRow) {
  m_doc.AddLine(kindCheap, CTime::FromLocal(2013, 7, 1, 10, 0, 0), 60, 1.0f);
  m_doc.AddLine(kindInternet, CTime::FromLocal(2013, 7, 1, 11, 0, 0), 60, 2.0f);
  m_doc.AddLine(kindInternet, CTime::FromLocal(2013, 7, 1, 12, 0, 0), 60, 3.0f);
  m_doc.AddLine(kindPeak, CTime::FromLocal(2013, 7, 2, 10, 0, 0), 60, 4.0f);
  m_doc.AddLine(kindInternetTotal, CTime::FromLocal(2013, 7, 31, 0, 0, 0), 60, 5.0f);
  const Trace trace = Page(1);
  EXPECT_EQ(OneText(trace, "1.00").y, kFirstRowY);
  EXPECT_TRUE(test::TextsEqual(trace, "2.00").empty());
  EXPECT_TRUE(test::TextsEqual(trace, "3.00").empty());
  EXPECT_TRUE(test::TextsEqual(trace, "Internet").empty());
  EXPECT_EQ(OneText(trace, "4.00").y, kFirstRowY - kPitch);
  EXPECT_EQ(OneText(trace, "Internet Total").y, kFirstRowY - 2 * kPitch);
  // Skipped Internet lines still move m_nNextLine past them (to 5), but only 3 rows are used,
  // leaving 47.
  EXPECT_EQ(m_view.m_nNextLine, 5);
  EXPECT_EQ(m_view.m_nLinesLeft, 47);
}

TEST_F(ConnectionsWithoutInternet, PageOfOnlySkippedLinesShowsJustTheFrame) {
  AddCheapLines(50);
  for (int i = 0; i < 3; ++i)
    m_doc.AddLine(kindInternet, CTime::FromLocal(2013, 7, 20, 10 + i, 0, 0), 60, 9.0f);
  Page(1);
  EXPECT_EQ(m_view.m_nNextLine, 50);

  const Trace page2 = Page(2);
  // Page 2 consumes the three Internet lines without drawing a row for any of them, leaving only
  // the frame, the title, the page number and the column titles.
  EXPECT_EQ(m_view.m_nNextLine, 53);
  EXPECT_EQ(Lines(page2).size(), 5u);
  std::vector<std::string> texts;
  for (const TraceRecord& r : Texts(page2))
    texts.push_back(r.strText);
  EXPECT_EQ(texts, (std::vector<std::string>{"Connection Charges for July 2013", "Page 2", "Date",
                                             "Time", "Duration", "Rate", "Cost"}));
  EXPECT_TRUE(test::Fills(page2).empty());
}

TEST_F(Connections, StartTimeOutsideTheZoneShowsNoDateOrTime) {
  // These start times sit at the extremes of int64_t; the row is still drawn, with its date and
  // time cells left out, and drawing must not throw.
  m_doc.AddLine(kindCheap, CTime(INT64_MAX), 125, 0.75f);
  m_doc.AddLine(kindInternetTotal, CTime(INT64_MIN), 60, 1.5f);
  m_doc.AddLine(kindPeak, CTime::FromLocal(2013, 7, 2, 10, 0, 0), 60, 4.0f);
  Trace trace;
  ASSERT_NO_THROW(trace = Page(1));
  const auto rows = Rows(trace);
  ASSERT_EQ(rows.size(), 3u);
  auto it = rows.begin();
  std::vector<std::string> row1, row2;
  for (const TraceRecord& r : it->second)
    row1.push_back(r.strText);
  for (const TraceRecord& r : (++it)->second)
    row2.push_back(r.strText);
  // 125 seconds is 2 minutes and 5 seconds.
  EXPECT_EQ(row1, (std::vector<std::string>{"2m  5s", "Cheap", "0.75"}));
  EXPECT_EQ(row2, (std::vector<std::string>{"1m", "Internet Total", "1.50"}));
  EXPECT_EQ(m_view.m_nNextLine, 3);
}

TEST_F(Connections, RestoresTheFontAndLeavesLeftAlignment) {
  AddCheapLines(2);
  CRecordingDC dc;
  CFont font;
  CPen pen;
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SetTextAlign(TA_CENTER);
  CPrintInfo info;
  info.m_rectDraw = kPortrait;
  m_view.m_nCurrentPage = 1;
  m_view.PrintConnections(&dc, &info);
  // Selecting nullptr hands back the object that is currently selected, which shows that the font
  // and pen chosen before the call are in place again.
  EXPECT_EQ(dc.SelectObject(static_cast<CFont*>(nullptr)), &font);
  EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), &pen);
  // Whatever alignment the caller set, the call leaves the text aligned left and top.
  EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
}

// The whole job through the print loop: pages follow on, numbered from 1,
// and stop after page 100.
TEST_F(Connections, PrintJobRunsPageAfterPageUpTo100) {
  AddCheapLines(120);
  CRecordingPrintTarget target;
  const PrintJobResult result = m_view.OnPrintConnections(target);
  EXPECT_EQ(result.outcome, PrintOutcome::completed);
  EXPECT_EQ(result.nPages, 3u);
  const Trace trace = ParseTrace(target.GetTrace());
  std::vector<int> pages;
  for (const TraceRecord& r : trace)
    if (r.kind == TraceRecord::Kind::page) {
      pages.push_back(r.nPage);
      EXPECT_EQ(r.nWidth, 1980);
      EXPECT_EQ(r.nHeight, 2870);
    }
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(OneText(trace, "Page 3").y, -67);
  EXPECT_EQ(OneText(trace, "119.00").y, kFirstRowY - 19 * kPitch);

  // 100 full pages and one line more: the last line is never printed.
  m_doc.Bill().m_pLines->clear();
  // Adds 5001 lines, one more than 100 full pages of 50.
  AddCheapLines(100 * 50 + 1);
  CRecordingPrintTarget big;
  const PrintJobResult capped = m_view.OnPrintConnections(big);
  EXPECT_EQ(capped.nPages, 100u);
  // bRangeExhausted reports that the job stopped at the page limit before the list ran out.
  EXPECT_TRUE(capped.bRangeExhausted);
  EXPECT_EQ(m_view.m_nNextLine, 5000);
  const Trace bigTrace = ParseTrace(big.GetTrace());
  EXPECT_EQ(OneText(bigTrace, "Page 100").x, 1913);
  EXPECT_EQ(OneText(bigTrace, "4999.00").y, kFirstRowY - 49 * kPitch);
  EXPECT_TRUE(test::TextsEqual(bigTrace, "5000.00").empty());
}

} // namespace
} // namespace wyn
