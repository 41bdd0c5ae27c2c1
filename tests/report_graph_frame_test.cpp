// SPDX-License-Identifier: MIT
#include "reports/graph_frame.h"

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "platform/crt.h"
#include "report_trace.h"
#include "settings/bill_settings.h"

namespace wyn {
namespace {

using test::Fills;
using test::HasLine;
using test::Lines;
using test::OneText;
using test::Texts;
using test::Trace;

// Landscape printable area of the examples: 2870 wide, 1980 high.
const CRect kPage{0, 0, 2870, -1980};

// Fixes one colour per kind so each fill can be told apart by a single channel: cheap is blue,
// peak red and internet green. bInternet sets m_bZanIPEnable, which the tests below show decides
// whether internet minutes count toward the scale and are drawn at all.
CBillSettings GraphSettings(bool bInternet) {
  CBillSettings s;
  s.m_clrCheap = RGB(0, 0, 255);
  s.m_clrPeak = RGB(255, 0, 0);
  s.m_clrZanIP = RGB(0, 255, 0);
  s.m_bZanIPEnable = bInternet ? 1 : 0;
  return s;
}

// Only the column count is set; the per-column arrays keep their defaults, and each test fills in
// just the entries it needs.
GraphColumns Columns(int n) {
  GraphColumns c;
  c.count = n;
  return c;
}

// Draws onto a recording DC in MM_LOMETRIC, where y grows upward, so every y on the page is
// negative. Column labels are plain decimal numbers, the axis title is "Axis" and the title suffix
// is "Suffix". Without a marker, DrawGraphFrame gets an empty ColumnMarkerFn.
Trace Draw(const GraphColumns& columns, const CBillSettings& settings,
           const ColumnMarkerFn& marker = {}, const CRect& rect = kPage) {
  CRecordingDC dc;
  dc.SetMapMode(MM_LOMETRIC);
  DrawGraphFrame(
      &dc, rect, columns, [](int n) { return FormatC("%i", n); }, "Axis", "Suffix", settings,
      marker);
  return ParseTrace(dc.GetTrace());
}

// The one text with this text and alignment.
TraceRecord AlignedText(const Trace& trace, const std::string& text, const char* align) {
  // Expects exactly one match. It returns an empty record when nothing matched, so callers can
  // still read its fields after the failed expectation.
  Trace found;
  for (const TraceRecord& r : test::TextsEqual(trace, text))
    if (r.strAlign == align)
      found.push_back(r);
  EXPECT_EQ(found.size(), 1u) << text << " " << align;
  return found.empty() ? TraceRecord{} : found.front();
}

// The numbers of the grid, bottom to top.
std::vector<std::string> GridLabels(const Trace& trace) {
  // Depends on the grid numbers being the only right-aligned texts. Their draw order runs from
  // bottom to top.
  std::vector<std::string> labels;
  for (const TraceRecord& r : Texts(trace))
    if (r.strAlign == "right")
      labels.push_back(r.strText);
  return labels;
}

TEST(GraphFrame, GeometryOfTheExamplePage) {
  // The expected widths equal 2370 divided by the count and truncated: 2370 / 31 = 76, / 28 = 84
  // and / 12 = 197. The right border is x0 plus count times colw: 250 + 31 × 76 = 2606.
  // Vertically, y0 = -1980 + 250 and ystep = (1730 - 250) / 5 = 296.
  const GraphGeometry g31 = ComputeGraphGeometry(kPage, 31);
  EXPECT_EQ(g31.colw, 76);
  EXPECT_EQ(g31.ystep, 296);
  EXPECT_EQ(g31.x0, 250);
  EXPECT_EQ(g31.y0, -1730);
  EXPECT_EQ(g31.ytop, -250);
  EXPECT_EQ(g31.xend, 2606);
  EXPECT_EQ(ComputeGraphGeometry(kPage, 28).colw, 84);
  EXPECT_EQ(ComputeGraphGeometry(kPage, 12).colw, 197);
}

TEST(GraphFrame, AxesTicksGridAndLabelsSitWhereTheGeometrySays) {
  const Trace trace = Draw(Columns(31), GraphSettings(true));
  // Vertical axis and right border full height, ticks 30 below the axis.
  EXPECT_TRUE(HasLine(trace, 250, -1730, 250, -250));
  EXPECT_TRUE(HasLine(trace, 2606, -1730, 2606, -250));
  EXPECT_TRUE(HasLine(trace, 326, -1760, 326, -1730));
  EXPECT_TRUE(HasLine(trace, 2530, -1760, 2530, -1730));
  EXPECT_FALSE(HasLine(trace, 2606, -1760, 2606, -1730)) << "no tick after the last column";
  // Six grid lines from a 30-unit tick left of the axis to the right border.
  for (int k = 0; k <= 5; ++k)
    EXPECT_TRUE(HasLine(trace, 220, -1730 + k * 296, 2606, -1730 + k * 296)) << k;
  // This is two full-height verticals plus 30 ticks, plus 6 grid lines. No separate horizontal
  // axis is drawn; the grid line at y0 takes its place.
  EXPECT_EQ(Lines(trace).size(), 32u + 6u);
  for (const TraceRecord& line : Lines(trace)) {
    EXPECT_EQ(line.strStyle, "solid");
    EXPECT_EQ(line.nPenWidth, 3);
    EXPECT_EQ(line.r + line.g + line.b, 0);
  }

  // Column labels centred under their columns, 30 below the axis; the last
  // one too, although no tick follows it.
  const TraceRecord first = AlignedText(trace, "1", "center");
  // 288 = 250 + 76 / 2, the middle of the first column; the last label sits at 250 + 30 × 76 + 38
  // = 2568.
  EXPECT_EQ(first.x, 288);
  EXPECT_EQ(first.y, -1760);
  EXPECT_EQ(first.strAlign, "center");
  EXPECT_EQ(first.strFace, "Arial");
  EXPECT_EQ(first.nFontHeight, 40);
  EXPECT_EQ(first.nWeight, 400);
  const TraceRecord last = OneText(trace, "31");
  EXPECT_EQ(last.x, 2568);
  EXPECT_EQ(last.y, -1760);

  // Grid numbers right-aligned at 205, centred on their lines.
  const TraceRecord zero = AlignedText(trace, "0", "right");
  // A 40-high number with its top 20 above the line is centred on it: -1730 + 20 = -1710.
  EXPECT_EQ(zero.x, 205);
  EXPECT_EQ(zero.y, -1710);
  EXPECT_EQ(zero.nFontHeight, 40);
  EXPECT_EQ(AlignedText(trace, "5", "right").y, -1730 + 5 * 296 + 20);

  const TraceRecord axisTitle = OneText(trace, "Axis");
  // 1435 is half the page width; the vertical title's y of -990 is midway between -1730 and -250.
  EXPECT_EQ(axisTitle.x, 1435);
  EXPECT_EQ(axisTitle.y, -1855);
  EXPECT_EQ(axisTitle.nFontHeight, 50);
  EXPECT_EQ(axisTitle.nWeight, 400);
  EXPECT_EQ(axisTitle.strAlign, "center");

  const TraceRecord title = OneText(trace, "Graph of Connections for Suffix");
  EXPECT_EQ(title.x, 1435);
  EXPECT_EQ(title.y, -125);
  EXPECT_EQ(title.nFontHeight, 60);
  EXPECT_EQ(title.nWeight, 700);

  const TraceRecord vertical = OneText(trace, "Time (Mins)");
  EXPECT_EQ(vertical.x, 62);
  EXPECT_EQ(vertical.y, -990);
  EXPECT_EQ(vertical.strAlign, "center");
  EXPECT_EQ(vertical.nFontHeight, 50);
  // Escapement is in tenths of a degree, so this text is turned a quarter turn.
  EXPECT_EQ(vertical.nEscapement, 900);

  // In transparent mode no text fills a background box over the grid lines.
  for (const TraceRecord& text : Texts(trace))
    EXPECT_EQ(text.strBkMode, "transparent") << text.strText;
}

// The cases fit ceil(max / 5) with a floor of 1, so five steps always reach the largest total. For
// example, 47 / 5 = 9.4 gives 10, and 11 gives 3. The drawn labels are then k × step for k = 0 to
// 5.
TEST(GraphFrame, ScaleStepFromTheLargestColumnTotal) {
  const struct {
    const char* name;
    int cheap, peak, internet;
    int64_t step;
  } cases[] = {
      {"empty", 0, 0, 0, 1},  {"max5", 2, 3, 0, 1},     {"max6", 0, 0, 6, 2},
      {"max10", 5, 5, 0, 2},  {"max11", 4, 4, 3, 3},    {"max47", 47, 0, 0, 10},
      {"max100", 50, 30, 20, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GraphScaleStep(c.cheap + c.peak + c.internet), c.step) << c.name;
    GraphColumns columns = Columns(12);
    columns.cheap[7] = c.cheap;
    columns.peak[7] = c.peak;
    columns.internet[7] = c.internet;
    std::vector<std::string> expected;
    for (int k = 0; k <= 5; ++k)
      expected.push_back(std::to_string(k * c.step));
    EXPECT_EQ(GridLabels(Draw(columns, GraphSettings(true))), expected) << c.name;
  }
}

// Column 1 has a total of 50, so the step is 10. Its heights are 10 / 10 × 296 = 296 for cheap,
// then 592 for peak and 592 for internet, which together make 1480, the full plot height.
TEST(GraphFrame, BarsStackFromTheAxisAndTouchTheirNeighbours) {
  GraphColumns columns = Columns(31);
  // Column 1: 10 cheap, 20 peak, 20 internet: max 50, step 10.
  columns.cheap[0] = 10;
  columns.peak[0] = 20;
  columns.internet[0] = 20;
  // Column 2: peak alone; column 3: nothing; column 31: 7 cheap.
  columns.peak[1] = 15;
  columns.cheap[30] = 7;
  const Trace trace = Draw(columns, GraphSettings(true));

  const Trace fills = Fills(trace);
  // That is three segments for column 1 and one each for columns 2 and 31; column 3 and the zero
  // segments add none.
  ASSERT_EQ(fills.size(), 5u) << "zero segments fill nothing";
  // First bar starts 2 units right of the axis; heights v / step * ystep.
  EXPECT_EQ(fills[0].rect.left, 252);
  EXPECT_EQ(fills[0].rect.right, 326);
  EXPECT_EQ(fills[0].rect.bottom, -1730);
  EXPECT_EQ(fills[0].rect.top, -1730 + 296);
  EXPECT_EQ(fills[0].b, 255) << "cheap at the bottom";
  EXPECT_EQ(fills[1].rect.bottom, -1730 + 296);
  EXPECT_EQ(fills[1].rect.top, -1730 + 296 + 592);
  EXPECT_EQ(fills[1].r, 255) << "peak above it";
  EXPECT_EQ(fills[2].rect.bottom, -1730 + 888);
  EXPECT_EQ(fills[2].rect.top, -250) << "a total of 5 steps reaches the top line";
  EXPECT_EQ(fills[2].g, 255) << "internet on top";
  // Other bars start exactly on their column boundary.
  EXPECT_EQ(fills[3].rect.left, 326);
  EXPECT_EQ(fills[3].rect.right, 402);
  EXPECT_EQ(fills[3].rect.bottom, -1730);
  // 15 / 10 × 296 = 444.
  EXPECT_EQ(fills[3].rect.top, -1730 + 444);
  EXPECT_EQ(fills[4].rect.left, 2530);
  EXPECT_EQ(fills[4].rect.right, 2606);
  // 7 / 10 * 296 in single precision, truncated.
  EXPECT_EQ(fills[4].rect.top, -1730 + 207);

  // The bars come last, over the grid.
  const auto firstFill = std::find_if(trace.begin(), trace.end(), [](const TraceRecord& r) {
    return r.kind == TraceRecord::Kind::fill;
  });
  for (auto it = firstFill; it != trace.end(); ++it)
    EXPECT_EQ(it->kind, TraceRecord::Kind::fill) << "record on trace line " << it->nLine;
}

// The peak segment starts at the truncated top of the cheap one, 394, not at 394.67.
TEST(GraphFrame, SegmentsAreTruncatedOneByOne) {
  // max 13: step 3, ystep 296; 4 / 3 * 296 = 394.67 and 9 / 3 * 296 = 888.
  GraphColumns columns = Columns(2);
  columns.cheap[0] = 4;
  columns.peak[0] = 9;
  const Trace fills = Fills(Draw(columns, GraphSettings(false)));
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].rect.top, -1730 + 394);
  EXPECT_EQ(fills[1].rect.bottom, -1730 + 394);
  EXPECT_EQ(fills[1].rect.top, -1730 + 394 + 888);
}

// In "negative cheap", 40 peak minutes set the step to 8, and the bar still starts at the axis. In
// "wrapped internet", the top label of 1000000000 shows that INT_MIN added nothing to the cheap
// total. In "all negative", the maximum counts as zero, which gives step 1 and a top label of 5.
TEST(GraphFrame, NegativeCountsFromDamagedMonthsAreNoMinutes) {
  // A negative span in an archive or a month total that wrapped gives
  // negative minutes: neither scaled nor drawn, so no bar leaves the plot
  // area between the axis (-1730) and the top line (-250).
  const struct {
    const char* name;
    int cheap, peak, internet;
    const char* top;                           // the grid's top label
    std::vector<std::pair<int, int>> segments; // bottom, top of each fill
  } cases[] = {
      {"all negative", -50, -20, -5, "5", {}},
      {"negative cheap", -10, 40, 0, "40", {{-1730, -250}}},
      {"negative internet on top", 20, 30, -15, "50", {{-1730, -1138}, {-1138, -250}}},
      {"wrapped month", INT_MIN, 25, 0, "25", {{-1730, -250}}},
      {"wrapped internet", 1000000000, 0, INT_MIN, "1000000000", {{-1730, -250}}},
  };
  for (const auto& c : cases) {
    // Labels every failure in the loop with the case name.
    SCOPED_TRACE(c.name);
    GraphColumns columns = Columns(12);
    columns.cheap[6] = c.cheap;
    columns.peak[6] = c.peak;
    columns.internet[6] = c.internet;
    const Trace trace = Draw(columns, GraphSettings(true));
    EXPECT_EQ(GridLabels(trace).back(), c.top);
    const Trace fills = Fills(trace);
    ASSERT_EQ(fills.size(), c.segments.size());
    for (size_t i = 0; i < fills.size(); ++i) {
      EXPECT_EQ(fills[i].rect.bottom, c.segments[i].first) << i;
      EXPECT_EQ(fills[i].rect.top, c.segments[i].second) << i;
    }
  }
}

// With internet off, the maximum is the 3 cheap minutes, which gives step 1 and only the blue
// fill. With it on, column 5's 800 sets the step to 160, and column 0 gains a green segment, for 3
// fills.
TEST(GraphFrame, InternetDisabledIsNeitherCountedNorDrawn) {
  GraphColumns columns = Columns(12);
  columns.cheap[0] = 3;
  columns.internet[0] = 500;
  columns.internet[5] = 800;
  const Trace off = Draw(columns, GraphSettings(false));
  EXPECT_EQ(GridLabels(off), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  ASSERT_EQ(Fills(off).size(), 1u);
  EXPECT_EQ(Fills(off)[0].b, 255);

  const Trace on = Draw(columns, GraphSettings(true));
  EXPECT_EQ(GridLabels(on).back(), "800"); // max 800: step 160
  EXPECT_EQ(Fills(on).size(), 3u);
}

// The marker is called once per column, with n counting from 0 and x at the column's left edge,
// 250 + n × 84. It selects a dotted pen and leaves it selected. All lines that are not dotted
// still having width 3 shows that the frame reselects its own pen after each call.
TEST(GraphFrame, MarkerRunsPerColumnAndCannotKeepItsPen) {
  struct Call {
    int n, x, colw, y0, ytop;
  };
  std::vector<Call> calls;
  // Captured by reference, this pen must outlive the drawing, because the DC holds it after the
  // marker returns.
  CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
  const auto marker = [&](CDC* pDC, int n, int x, int colw, int y0, int ytop) {
    calls.push_back({n, x, colw, y0, ytop});
    pDC->SelectObject(&dotted);
    pDC->MoveTo(x + colw / 2, y0);
    pDC->LineTo(x + colw / 2, ytop);
  };
  const Trace trace = Draw(Columns(28), GraphSettings(false), marker);

  ASSERT_EQ(calls.size(), 28u);
  for (int n = 0; n < 28; ++n) {
    EXPECT_EQ(calls[n].n, n);
    EXPECT_EQ(calls[n].x, 250 + n * 84);
    EXPECT_EQ(calls[n].colw, 84);
    EXPECT_EQ(calls[n].y0, -1730);
    EXPECT_EQ(calls[n].ytop, -250);
  }
  int nDotted = 0;
  for (const TraceRecord& line : Lines(trace)) {
    if (line.strStyle == "dot") {
      ++nDotted;
      EXPECT_EQ(line.x1, line.x2);
      // Each dotted line is at the middle of its column: 250 + 42 + n × 84.
      EXPECT_EQ((line.x1 - 250 - 42) % 84, 0);
    } else {
      EXPECT_EQ(line.nPenWidth, 3) << "trace line " << line.nLine;
    }
  }
  EXPECT_EQ(nDotted, 28);
}

// The selected font and pen are read back through the previous object that SelectObject returns.
// Text alignment and background mode are not put back: afterwards they are centred and opaque,
// whatever they were before.
TEST(GraphFrame, RestoresWhatItFoundAndDeletesItsResources) {
  CRecordingDC dc;
  CFont font;
  CPen pen;
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SetTextAlign(TA_LEFT);
  dc.SetBkMode(TRANSPARENT);
  const CBillSettings settings = GraphSettings(true);
  DrawGraphFrame(&dc, kPage, Columns(12), [](int) { return std::string("x"); }, "A", "B",
                 settings);
  EXPECT_EQ(dc.SelectObject(static_cast<CFont*>(nullptr)), &font);
  EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), &pen);
  EXPECT_EQ(dc.GetTextAlign(), TA_CENTER);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
}

// Counts of 0, -1 and 32 leave the trace empty, so the empty label function is never called.
TEST(GraphFrame, ColumnCountOutsideTheRangeDrawsNothing) {
  for (int n : {0, -1, 32}) {
    CRecordingDC dc;
    DrawGraphFrame(&dc, kPage, Columns(n), {}, "A", "B", GraphSettings(true));
    EXPECT_EQ(dc.GetTrace(), "") << n;
  }
}

} // namespace
} // namespace wyn
