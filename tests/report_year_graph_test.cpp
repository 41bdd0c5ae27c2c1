// SPDX-License-Identifier: MIT
// The year graph (CWynPrintView::PrintYearGraph): twelve months read from the
// month files of the bill folder.
#include <climits>
#include <filesystem>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "bill/bill_archive.h"
#include "report_trace.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::Fills;
using test::OneText;
using test::Texts;
using test::Trace;

// Landscape printable area: 2870 wide, 1980 high; 12 columns of 197.
const CRect kLandscape{0, 0, 2870, -1980};
constexpr int kColw = 197;

// Segment heights per month (1..12): colour name and height, bottom first.
using Bars = std::map<int, std::vector<std::pair<std::string, int>>>;

Bars BarsOf(const Trace& trace) {
  Bars bars;
  for (const TraceRecord& f : Fills(trace)) {
    const int nMonth = (f.rect.right - 250) / kColw;
    const std::string colour = f.b == 255 ? "cheap" : f.r == 255 ? "peak" : "internet";
    bars[nMonth].emplace_back(colour, f.rect.top - f.rect.bottom);
  }
  return bars;
}

std::vector<std::string> GridLabels(const Trace& trace) {
  std::vector<std::string> labels;
  for (const TraceRecord& r : Texts(trace))
    if (r.strAlign == "right")
      labels.push_back(r.strText);
  return labels;
}

class YearGraph : public testing::Test {
protected:
  // A document of December 2009 whose bill folder is a fresh folder.
  explicit YearGraph(int nMonth = 12)
      : m_doc(2009, nMonth), m_folder(m_doc.Dir().Path("bills")) {
    std::filesystem::create_directory(m_folder);
    m_doc.Settings().m_strPath = m_folder + "/";
  }

  void CopyFixture(const std::string& name) {
    std::filesystem::copy_file(std::string(WYN_TEST_DATA "/reports/") + name,
                               m_folder + "/" + name);
  }

  // An archive of internet connections of the given spans (seconds).
  void WriteArchive(const std::string& name, int nYear, int nMonth,
                    const std::vector<int64_t>& spans) {
    std::vector<CBillLine> lines;
    for (size_t i = 0; i < spans.size(); ++i) {
      CBillLine line;
      line.m_nKind = kindInternet;
      line.m_time = CTime::FromLocal(nYear, nMonth, 2, 10 + static_cast<int>(i), 0, 0);
      line.m_span = CTimeSpan(spans[i]);
      line.m_strText = "modem";
      line.m_fCost = 0.1f;
      lines.push_back(line);
    }
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes, name);
    WriteBillLines(ar, lines);
    test::WriteFile(m_folder + "/" + name, std::string(bytes.begin(), bytes.end()));
  }

  void SetInternet(bool bOn) { m_doc.Settings().m_bZanIPEnable = bOn ? 1 : 0; }

  Trace Draw() {
    CWynPrintView view(&m_doc.Doc());
    CRecordingDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    CPrintInfo info;
    info.m_rectDraw = kLandscape;
    view.PrintYearGraph(&dc, &info);
    return ParseTrace(dc.GetTrace());
  }

  test::ReportDocument m_doc;
  std::string m_folder;
};

TEST_F(YearGraph, NoMonthFilesGiveTwelveEmptyColumns) {
  const Trace trace = Draw();
  EXPECT_TRUE(Fills(trace).empty());
  EXPECT_EQ(GridLabels(trace), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int n = 1; n <= 12; ++n) {
    const TraceRecord label = OneText(trace, months[n - 1]);
    EXPECT_EQ(label.x, 250 + n * kColw - kColw / 2) << months[n - 1];
    EXPECT_EQ(label.y, -1760);
  }
  EXPECT_EQ(OneText(trace, "Graph of Connections for 2009").x, 1435);
  EXPECT_EQ(OneText(trace, "Month").y, -1855);
}

TEST_F(YearGraph, MonthFilesThatAreNotRegularAreAbsentMonths) {
  // FIFOs nobody writes to, a folder and a device stand for months; only
  // June's real bill is drawn, and no month file is waited on.
  SetInternet(true);
  CopyFixture("Jun09.mbf");
  test::MakeFifo(m_folder + "/Mar09.mbf");
  test::MakeFifo(m_folder + "/Apr09.iuf");
  std::filesystem::create_directory(m_folder + "/Jul09.mbf");
  std::filesystem::create_symlink("/dev/zero", m_folder + "/Aug09.iuf");
  // Each FIFO in turn is the one a waiting open would be released from.
  for (const char* fifo : {"/Mar09.mbf", "/Apr09.iuf"}) {
    const Trace trace = test::RunWithoutWaitingOnFifo(m_folder + fifo, [this] { return Draw(); });
    const Bars bars = BarsOf(trace);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars.begin()->first, 6);
  }
}

TEST_F(YearGraph, NegativeMinutesOfADamagedArchiveDrawNoBar) {
  // An archive line of a negative span gives April negative internet
  // minutes: April shows no bar, and nothing is drawn off the page.
  SetInternet(true);
  CopyFixture("Mar09.mbf");
  WriteArchive("Apr09.iuf", 2009, 4, {-600000});
  const Trace trace = Draw();
  const Bars bars = BarsOf(trace);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars.begin()->first, 3);
  EXPECT_EQ(GridLabels(trace).back(), "100");
  for (const TraceRecord& f : Fills(trace)) {
    EXPECT_GE(f.rect.bottom, -1730);
    EXPECT_LE(f.rect.top, -250);
  }
}

// Month files present: Mar09 (60 cheap, 40 peak), Jun09 (10 cheap and 45
// internet minutes on lines of its own), Sep09 (20 cheap and an internet
// total, no archive), Nov09 (no lines); Apr09 only as an archive (34
// minutes); Oct09 a damaged archive; Dec08 and Jan10 of other years.
class YearGraphFiles : public YearGraph {
protected:
  explicit YearGraphFiles(int nMonth = 12) : YearGraph(nMonth) {
    for (const char* name :
         {"Mar09.mbf", "Jun09.mbf", "Sep09.mbf", "Nov09.mbf", "Dec08.mbf", "Jan10.mbf"})
      CopyFixture(name);
    WriteArchive("Apr09.iuf", 2009, 4, {90, 90, 1800});
    // Never opened: June's bill text has internet lines of its own.
    WriteArchive("Jun09.iuf", 2009, 6, {6000});
    test::WriteFile(m_folder + "/Oct09.iuf", "not an archive");
  }
};

// max 100 (March): step 20, a minute is 296 / 20 units.
int Height(int nMinutes) {
  return static_cast<int>(static_cast<float>(nMinutes) / 20.0f * 296.0f);
}

TEST_F(YearGraphFiles, InternetOnCountsArchivesAndLinesOfTheText) {
  SetInternet(true);
  const Trace trace = Draw();
  EXPECT_EQ(GridLabels(trace).back(), "100");
  const Bars expected = {
      {3, {{"cheap", Height(60)}, {"peak", Height(40)}}},
      {4, {{"internet", Height(34)}}},
      {6, {{"cheap", Height(10)}, {"internet", Height(45)}}},
      {9, {{"cheap", Height(20)}}}, // its internet total has no archive behind it
  };
  EXPECT_EQ(BarsOf(trace), expected);
}

TEST_F(YearGraphFiles, InternetOffShowsNoArchiveOnlyMonth) {
  SetInternet(false);
  const Trace trace = Draw();
  EXPECT_EQ(GridLabels(trace).back(), "100");
  const Bars expected = {
      {3, {{"cheap", Height(60)}, {"peak", Height(40)}}},
      {6, {{"cheap", Height(10)}}},
      {9, {{"cheap", Height(20)}}},
  };
  EXPECT_EQ(BarsOf(trace), expected);
}

class YearGraphOfJanuary : public YearGraphFiles {
protected:
  YearGraphOfJanuary() : YearGraphFiles(1) {}
};

// Any month of 2009 draws the same page: January to December of 2009.
TEST_F(YearGraphOfJanuary, SameGraphForEveryMonthOfTheYear) {
  SetInternet(true);
  const Trace january = Draw();
  m_doc.Bill().m_timeMonth = CTime::FromLocal(2009, 12, 1, 0, 0, 0);
  const Trace december = Draw();
  ASSERT_EQ(january.size(), december.size());
  for (size_t i = 0; i < january.size(); ++i) {
    EXPECT_EQ(std::tie(january[i].x, january[i].y, january[i].strText, january[i].rect.top),
              std::tie(december[i].x, december[i].y, december[i].strText, december[i].rect.top))
        << "record " << i;
  }
  EXPECT_EQ(OneText(january, "Graph of Connections for 2009").y, -125);
}

TEST_F(YearGraph, MonthTheZoneCannotBreakDownDrawsEmptyColumns) {
  CopyFixture("Mar09.mbf");
  m_doc.Bill().m_timeMonth = CTime(INT64_MAX);
  Trace trace;
  ASSERT_NO_THROW(trace = Draw());
  EXPECT_TRUE(Fills(trace).empty());
  EXPECT_EQ(OneText(trace, "Graph of Connections for ").y, -125);
}

} // namespace
} // namespace wyn
