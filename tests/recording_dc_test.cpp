// SPDX-License-Identifier: MIT
#include "draw/recording_dc.h"

#include <locale>
#include <sstream>

#include <gtest/gtest.h>

namespace wyn {
namespace {

// Builds a font from only the fields the recording writes; pitch and family are not set here.
CFont Font(const char* face, int nHeight, int nWeight, int nEscapement = 0) {
  LOGFONT lf;
  lf.lfFaceName = face;
  lf.lfHeight = nHeight;
  lf.lfWeight = nWeight;
  lf.lfEscapement = nEscapement;
  CFont font;
  font.CreateFontIndirect(lf);
  return font;
}

// Each drawing call becomes one line, in call order; selections, alignment and mode changes write
// nothing of their own but appear in later records.
TEST(RecordingDC, WritesOneRecordPerCallInCallOrder) {
  CRecordingDC dc;
  dc.StartPage(1, CRect{0, 0, 1980, -2870});
  CFont font = Font("Courier New", 45, FW_BOLD);
  CPen pen(PS_DOT, 1, RGB(1, 2, 3));
  CBrush brush(RGB(0, 255, 0));
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  // Text is written as UTF-8, so the code page's pound byte becomes the two bytes C2 A3.
  dc.TextOut(1680, -978, "Cost(\xA3)");
  dc.SetTextAlign(TA_CENTER);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(-5, 7, "say \"hi\"\\\x01");
  // One MoveTo and two LineTo calls give two lines.
  dc.MoveTo(10, -20);
  dc.LineTo(30, -20);
  dc.LineTo(30, -40);
  dc.FillRect(CRect{252, -1700, 326, -1730}, &brush);

  // The page record gives the width and the magnitude of the negative bottom, 1980 and 2870; lines
  // carry style, width and colour, and the fill keeps the corners as passed.
  EXPECT_EQ(dc.GetTrace(),
            "page 1 1980 2870\n"
            "text 1680 -978 right opaque \"Courier New\" 45 700 0 \"Cost(\xC2\xA3)\"\n"
            "text -5 7 center transparent \"Courier New\" 45 700 0 "
            "\"say \\\"hi\\\"\\\\\\u0001\"\n"
            "line 10 -20 30 -20 dot 1 1 2 3\n"
            "line 30 -20 30 -40 dot 1 1 2 3\n"
            "fill 252 -1700 326 -1730 0 255 0\n");
}

TEST(RecordingDC, ParsesItsOwnTraceIntoFields) {
  CRecordingDC dc;
  dc.StartPage(3, CRect{0, 0, 2870, -1980});
  CFont font = Font("Arial", 50, FW_NORMAL, 900);
  CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
  CBrush brush(RGB(10, 20, 30));
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SetTextAlign(TA_CENTER);
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(62, -990, "Time (Mins) \xA3 \"q\"");
  dc.MoveTo(250, -1730);
  dc.LineTo(250, -250);
  dc.FillRect(CRect{1, 2, 3, 4}, &brush);

  // ParseTrace reads each record back into typed fields, with the text unescaped.
  const std::vector<TraceRecord> trace = ParseTrace(dc.GetTrace());
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].kind, TraceRecord::Kind::page);
  EXPECT_EQ(trace[0].nPage, 3);
  EXPECT_EQ(trace[0].nWidth, 2870);
  EXPECT_EQ(trace[0].nHeight, 1980);

  const TraceRecord& text = trace[1];
  EXPECT_EQ(text.kind, TraceRecord::Kind::text);
  EXPECT_EQ(text.nLine, 2);
  EXPECT_EQ(text.x, 62);
  EXPECT_EQ(text.y, -990);
  EXPECT_EQ(text.strAlign, "center");
  EXPECT_EQ(text.strBkMode, "transparent");
  EXPECT_EQ(text.strFace, "Arial");
  EXPECT_EQ(text.nFontHeight, 50);
  EXPECT_EQ(text.nWeight, 400);
  EXPECT_EQ(text.nEscapement, 900);
  EXPECT_EQ(text.strText, "Time (Mins) \xC2\xA3 \"q\"");

  const TraceRecord& line = trace[2];
  EXPECT_EQ(line.kind, TraceRecord::Kind::line);
  EXPECT_EQ(line.x1, 250);
  EXPECT_EQ(line.y1, -1730);
  EXPECT_EQ(line.x2, 250);
  EXPECT_EQ(line.y2, -250);
  EXPECT_EQ(line.strStyle, "solid");
  EXPECT_EQ(line.nPenWidth, 3);

  const TraceRecord& fill = trace[3];
  EXPECT_EQ(fill.kind, TraceRecord::Kind::fill);
  EXPECT_EQ(fill.rect.left, 1);
  EXPECT_EQ(fill.rect.top, 2);
  EXPECT_EQ(fill.rect.right, 3);
  EXPECT_EQ(fill.rect.bottom, 4);
  EXPECT_EQ(fill.r, 10);
  EXPECT_EQ(fill.g, 20);
  EXPECT_EQ(fill.b, 30);
}

// Each error names the trace line and the part that failed, e.g. a short line record reports its
// field count against the expected 10.
TEST(RecordingDC, ParseRejectsMalformedRecordsByLine) {
  const struct {
    const char* name;
    const char* trace;
    const char* message;
  } cases[] = {
      {"unknown", "page 1 2 3\nbox 1 2 3 4\n", "trace line 2: unknown record box"},
      {"short", "line 1 2 3 4 solid 3 0 0\n", "trace line 1: line has 9 fields, expected 10"},
      {"number", "page x 2 3\n", "trace line 1: not a number: x"},
      {"align", "text 1 2 middle opaque \"Arial\" 40 400 0 \"a\"\n",
       "trace line 1: unexpected word: middle"},
      {"unterminated", "text 1 2 left opaque \"Arial\" 40 400 0 \"a\n",
       "trace line 1: unterminated string"},
      {"bare face", "text 1 2 left opaque Arial 40 400 0 \"a\"\n",
       "trace line 1: not a string: Arial"},
  };
  for (const auto& c : cases) {
    try {
      ParseTrace(c.trace);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

// StartPage resets mapping mode, font, alignment and background mode, so each page's records start
// from the same defaults.
TEST(RecordingDC, StartPageClearsTheSelection) {
  CRecordingDC dc;
  CFont font = Font("Courier New", 60, FW_BOLD);
  dc.SetMapMode(MM_LOMETRIC);
  dc.SelectObject(&font);
  dc.SetTextAlign(TA_RIGHT);
  dc.SetBkMode(TRANSPARENT);
  dc.StartPage(2, CRect{0, 0, 100, -200});
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  // Selecting a null font returns the one selected before, and after StartPage there is none.
  EXPECT_EQ(dc.SelectObject(static_cast<CFont*>(nullptr)), nullptr);
  EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
}

// The widths the Qt back end reports for the Liberation faces that stand in
// for Courier New and Arial: the height is the cell (Windows ascent plus
// descent: 2320 units of 2048 to the em for Liberation Mono, 2288 for
// Liberation Sans), the widest advance 1229 units (Mono), 2740 (Sans) and
// 2730 (Sans Bold).
TEST(RecordingDC, TextMetricsMatchTheSubstitutedFaces) {
  // Cell and widest advance scale with the cell: Arial 40 gives 40 * 2740 / 2288 = 47.9, so 48;
  // Arial 1000 bold gives 1193.2, so 1193; a height of 0 is treated as 40.
  const struct {
    const char* face;
    int nHeight;
    int nWeight;
    int nCell;
    int nMaxWidth;
  } cases[] = {
      {"Courier New", 35, FW_BOLD, 35, 19},   {"Courier New", 40, FW_NORMAL, 40, 21},
      {"Courier New", 45, FW_BOLD, 45, 24},   {"Courier New", 60, FW_BOLD, 60, 32},
      {"Arial", 40, FW_NORMAL, 40, 48},       {"Arial", 40, FW_BOLD, 40, 48},
      {"Arial", 50, FW_NORMAL, 50, 60},       {"Arial", 60, FW_BOLD, 60, 72},
      {"Arial", 1000, FW_NORMAL, 1000, 1198}, {"Arial", 1000, FW_BOLD, 1000, 1193},
      // A negative height is the em: 2048 units of em are 2288 of cell.
      {"Arial", -2048, FW_NORMAL, 2288, 2740}, {"Arial", 0, FW_NORMAL, 40, 48},
  };
  for (const auto& c : cases) {
    CRecordingDC dc;
    CFont font = Font(c.face, c.nHeight, c.nWeight);
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, c.nCell) << c.face << " " << c.nHeight;
    EXPECT_EQ(tm.tmMaxCharWidth, c.nMaxWidth) << c.face << " " << c.nHeight << " " << c.nWeight;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  }
}

// Digits must not be grouped even when the caller's stream uses a locale
// that groups them.
TEST(RecordingDC, NumbersIgnoreTheStreamLocale) {
  // Groups digits by threes with commas; a recording that used the stream's locale would write
  // 12345 as 12,345.
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  std::ostringstream out;
  out.imbue(std::locale(std::locale::classic(), new Grouping));
  // Given a stream, the records go to it and GetTrace stays empty.
  CRecordingDC dc(out);
  dc.MoveTo(12345, -67890);
  dc.LineTo(0, 0);
  // With no pen selected the line is written with the default pen: solid, width 1, black.
  EXPECT_EQ(out.str(), "line 12345 -67890 0 0 solid 1 0 0 0\n");
  EXPECT_EQ(dc.GetTrace(), "");
}

} // namespace
} // namespace wyn
