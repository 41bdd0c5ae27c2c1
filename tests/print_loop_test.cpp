// SPDX-License-Identifier: MIT
// The print loop and the view's job set-up, run on the recording printer.
#include "view/print_loop.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/wynprint_doc.h"
#include "test_util.h"
#include "draw/recording_dc.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::TempDir;
using test::WriteFile;

// Rows of the connections list on an A4 page (printable height 2870, body
// font 40 high, so rows 48 apart).
constexpr int kRowsPerPage = 50;

// Drives CWynPrintView's print jobs against the recording printer, whose events list each device
// step and whose trace records what was drawn. It checks page counts, the order of steps,
// orientation, page ranges, cancelling and failures, then the screen summary and the fonts.
// BillText and Bill make a real July 2013 bill of a chosen number of lines in a temporary folder
// and open it through CWynPrintDoc. LoggingView and LoggingTarget push into one shared log, so the
// view's calls and the printer's steps appear in one sequence. Pages and PageList reduce events to
// page numbers and build the expected lists.
std::string BillText(int nLines) {
  // The header's date is what the summary prints as the Forums bill; every line is the same entry,
  // so bills differ only in their count.
  std::string text = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n";
  for (int i = 0; i < nLines; ++i)
    text += "Mon 01 Jul 13 10:30    15 dialup   cheap     0.75\n";
  return text;
}

// A July 2013 bill of nLines cheap lines, opened as the program opens it.
class Bill {
public:
  // The default profile enables [ZANIP]; ViewSummary passes Enable=0 to drop the Internet row.
  explicit Bill(int nLines, const std::string& strProfile = "[ZANIP]\nEnable=1\n") {
    WriteFile(m_dir.Path("billing.ini"), strProfile);
    WriteFile(m_dir.Path("Jul13.mbf"), BillText(nLines));
    m_doc = std::make_unique<CWynPrintDoc>(m_dir.Path("billing.ini"));
    EXPECT_TRUE(m_doc->OnOpenDocument(m_dir.Path("Jul13.mbf")));
    // The paging cases rely on every written line being read back as one bill line.
    EXPECT_EQ(m_doc->m_pBill->GetLineCount(), nLines);
  }
  CWynPrintDoc& Doc() { return *m_doc; }

private:
  // m_dir is declared before m_doc, so the document is destroyed before the folder holding its
  // files is removed.
  TempDir m_dir;
  std::unique_ptr<CWynPrintDoc> m_doc;
};

std::vector<std::string> Pages(const std::vector<std::string>& events) {
  std::vector<std::string> pages;
  for (const std::string& e : events)
    if (e.rfind("startpage ", 0) == 0)
      pages.push_back(e.substr(10));
  return pages;
}

std::vector<std::string> PageList(unsigned nFirst, unsigned nLast) {
  std::vector<std::string> pages;
  // nFirst above nLast gives an empty list, as PageList(1, 0) does for a job with no page.
  for (unsigned n = nFirst; n <= nLast; ++n)
    pages.push_back(std::to_string(n));
  return pages;
}

// A view that logs the loop's calls to it next to the printer's steps.
class LoggingView : public CWynPrintView {
public:
  LoggingView(const CWynPrintDoc* pDoc, std::vector<std::string>* pLog)
      : CWynPrintView(pDoc), m_pLog(pLog) {}
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
    // The base runs first, so the logged go or stop is the loop's flag after the view has set it
    // for this page.
    CWynPrintView::OnPrepareDC(pDC, pInfo);
    m_pLog->push_back("prepare " + std::to_string(pInfo->m_nCurPage) +
                      (pInfo->m_bContinuePrinting ? " go" : " stop"));
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    m_pLog->push_back("print " + std::to_string(pInfo->m_nCurPage));
    // The rectangle and map mode are captured as OnPrint receives them, before the view draws.
    m_rects.push_back(pInfo->m_rectDraw);
    m_mapModes.push_back(pDC->GetMapMode());
    CWynPrintView::OnPrint(pDC, pInfo);
  }
  std::vector<CRect> m_rects;
  std::vector<int> m_mapModes;

private:
  std::vector<std::string>* m_pLog;
};

class LoggingTarget : public CRecordingPrintTarget {
public:
  explicit LoggingTarget(std::vector<std::string>* pLog) : m_pLog(pLog) {}
  bool StartPage(unsigned nPage) override {
    m_pLog->push_back("startpage " + std::to_string(nPage));
    return CRecordingPrintTarget::StartPage(nPage);
  }
  bool EndPage() override {
    m_pLog->push_back("endpage");
    return CRecordingPrintTarget::EndPage();
  }

private:
  std::vector<std::string>* m_pLog;
};

TEST(PrintLoop, SinglePageReportsPrintOnePageWhateverTheBillHolds) {
  // 120 lines is more than the 50 rows of a connections page, yet every one of these reports still
  // prints a single page.
  for (const int nLines : {0, 1, 120}) {
    Bill bill(nLines);
    for (const int nKind : {reportInvoice, reportReceipt, reportMonthGraph, reportYearGraph}) {
      SCOPED_TRACE("lines " + std::to_string(nLines) + ", kind " + std::to_string(nKind));
      CWynPrintView view(&bill.Doc());
      CRecordingPrintTarget target;
      const PrintJobResult result = view.PrintReport(nKind, target);
      EXPECT_EQ(result.outcome, PrintOutcome::completed);
      EXPECT_EQ(result.nPages, 1u);
      EXPECT_FALSE(result.bRangeExhausted);
      EXPECT_EQ(Pages(target.GetEvents()), PageList(1, 1));
      EXPECT_EQ(target.GetEvents().back(), "endjob");
    }
  }
}

TEST(PrintLoop, StepsOfAJobInOrder) {
  Bill bill(3);
  std::vector<std::string> log;
  LoggingView view(&bill.Doc(), &log);
  LoggingTarget target(&log);
  view.PrintReport(reportInvoice, target);
  // OnPrepareDC is called before StartPage, where its answer decides whether the page is started,
  // and again between StartPage and OnPrint.
  EXPECT_EQ(log, (std::vector<std::string>{"prepare 1 go", "startpage 1", "prepare 1 go", "print 1",
                                           "endpage"}));
  // The device steps come in a fixed order: orientation, device context, a job named after the
  // bill file, its pages, then endjob.
  EXPECT_EQ(target.GetEvents(),
            (std::vector<std::string>{"orientation 1", "createdc", "startjob Jul13.mbf",
                                      "startpage 1", "endpage", "endjob"}));
  // The drawing rectangle is the printable area in 0.1 mm, y downward
  // negative, and the page is drawn in 0.1 mm units.
  ASSERT_EQ(view.m_rects.size(), 1u);
  EXPECT_EQ(view.m_rects[0].left, 0);
  EXPECT_EQ(view.m_rects[0].top, 0);
  EXPECT_EQ(view.m_rects[0].right, 1980);
  EXPECT_EQ(view.m_rects[0].bottom, -2870);
  EXPECT_EQ(view.m_mapModes, std::vector<int>{MM_LOMETRIC});
}

struct ConnectionsCase {
  const char* name;
  int nLines;
  unsigned nPages;
  bool bRangeExhausted;
  int nNextLine; // where the list stopped
};

class ConnectionsPaging : public testing::TestWithParam<ConnectionsCase> {};

TEST_P(ConnectionsPaging, PagesFollowTheLines) {
  const ConnectionsCase& c = GetParam();
  Bill bill(c.nLines);
  CWynPrintView view(&bill.Doc());
  CRecordingPrintTarget target;
  const PrintJobResult result = view.OnPrintConnections(target);
  EXPECT_EQ(result.outcome, PrintOutcome::completed);
  EXPECT_EQ(result.nPages, c.nPages);
  EXPECT_EQ(result.bRangeExhausted, c.bRangeExhausted);
  // m_nNextLine is the first line not printed, so the lines left over are the rest of the bill
  // from there.
  EXPECT_EQ(view.m_nNextLine, c.nNextLine);
  EXPECT_EQ(result.nLinesLeftOver, c.nLines - c.nNextLine);
  EXPECT_EQ(Pages(target.GetEvents()), PageList(1, c.nPages));
  // The job is started and ended normally even when it has no page.
  EXPECT_EQ(target.GetEvents()[2], "startjob Jul13.mbf");
  EXPECT_EQ(target.GetEvents().back(), "endjob");
  // Every page is numbered in its header.
  const std::vector<TraceRecord> trace = ParseTrace(target.GetTrace());
  unsigned nPageNumbers = 0;
  // The count only rises on the next expected number, so a page without its header, or headers out
  // of order, leave it short.
  for (const TraceRecord& r : trace)
    if (r.kind == TraceRecord::Kind::text && r.strText == "Page " + std::to_string(nPageNumbers + 1))
      ++nPageNumbers;
  EXPECT_EQ(nPageNumbers, c.nPages);
}

// With 50 rows a page, 51 lines take 2 pages; 5000 lines fill exactly 100; 5001 stop after page
// 100 with the range used up, m_nNextLine at 5000 and one line left over.
INSTANTIATE_TEST_SUITE_P(
    PrintLoop, ConnectionsPaging,
    testing::Values(ConnectionsCase{"NoLinesNoPage", 0, 0, false, 0},
                    ConnectionsCase{"OneLine", 1, 1, false, 1},
                    ConnectionsCase{"ExactlyOnePage", kRowsPerPage, 1, false, kRowsPerPage},
                    ConnectionsCase{"OneLineOver", kRowsPerPage + 1, 2, false, kRowsPerPage + 1},
                    ConnectionsCase{"ExactlyHundredPages", 100 * kRowsPerPage, 100, false,
                                    100 * kRowsPerPage},
                    ConnectionsCase{"StopsAfterPageHundred", 100 * kRowsPerPage + 1, 100, true,
                                    100 * kRowsPerPage}),
    [](const testing::TestParamInfo<ConnectionsCase>& info) { return info.param.name; });

TEST(PrintLoop, ConnectionsAskTwicePerPageWithTheSameAnswer) {
  Bill bill(kRowsPerPage + 1);
  std::vector<std::string> log;
  LoggingView view(&bill.Doc(), &log);
  LoggingTarget target(&log);
  view.OnPrintConnections(target);
  // The third prepare says stop and no page 3 is started, yet m_nCurrentPage is left at 3.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "prepare 1 go", "startpage 1", "prepare 1 go", "print 1", "endpage",
                     "prepare 2 go", "startpage 2", "prepare 2 go", "print 2", "endpage",
                     "prepare 3 stop"}));
  EXPECT_EQ(view.m_nCurrentPage, 3);
}

TEST(PrintLoop, EachJobSetsItsOrientation) {
  Bill bill(3);
  CWynPrintView view(&bill.Doc());
  CRecordingPrintTarget target;
  struct Step {
    int nKind;
    int nOrientation;
    const char* pageRecord;
  };
  // Landscape and portrait jobs alternate on one printer.
  for (const Step& step : {Step{reportMonthGraph, DMORIENT_LANDSCAPE, "page 1 2870 1980"},
                           Step{reportInvoice, DMORIENT_PORTRAIT, "page 1 1980 2870"},
                           Step{reportYearGraph, DMORIENT_LANDSCAPE, "page 1 2870 1980"},
                           Step{reportConnections, DMORIENT_PORTRAIT, "page 1 1980 2870"},
                           Step{reportReceipt, DMORIENT_PORTRAIT, "page 1 1980 2870"}}) {
    SCOPED_TRACE(step.nKind);
    CRecordingPrintTarget job;
    // The job starts in the opposite orientation, so it can only match if the report sets its own.
    job.SetOrientation(step.nOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE
                                                              : DMORIENT_PORTRAIT);
    view.PrintReport(step.nKind, job);
    EXPECT_EQ(job.GetOrientation(), step.nOrientation);
    // The first trace line records the page with its width and height: landscape gives 2870 by
    // 1980, portrait 1980 by 2870.
    EXPECT_EQ(job.GetTrace().substr(0, job.GetTrace().find('\n')), step.pageRecord);
    // The shared target runs every kind in turn, so each job must set its orientation rather than
    // keep the previous job's.
    view.PrintReport(step.nKind, target);
    EXPECT_EQ(target.GetOrientation(), step.nOrientation);
  }
}

// A view whose job has a page range of its own, to drive the loop's range
// handling.
class RangeView : public CWynPrintView {
public:
  RangeView(const CWynPrintDoc* pDoc, PrintPageRange range) : CWynPrintView(pDoc), m_range(range) {}
  bool OnPreparePrinting(CPrintInfo* pInfo, PrintTarget& printer) override {
    const bool bOk = CWynPrintView::OnPreparePrinting(pInfo, printer);
    // The range is put in after the base has prepared the job, so the loop sees it in place of the
    // view's.
    pInfo->m_pd = m_range;
    return bOk;
  }

private:
  PrintPageRange m_range;
};

struct RangeCase {
  const char* name;
  PrintPageRange range; // from, to, min, max
  std::vector<std::string> pages;
};

class PageRange : public testing::TestWithParam<RangeCase> {};

TEST_P(PageRange, ClampedToMinimumThenMaximum) {
  const RangeCase& c = GetParam();
  Bill bill(3);
  RangeView view(&bill.Doc(), c.range);
  CRecordingPrintTarget target;
  const PrintJobResult result = view.PrintReport(reportInvoice, target);
  EXPECT_EQ(result.outcome, PrintOutcome::completed);
  EXPECT_EQ(Pages(target.GetEvents()), c.pages);
}

// Worked through the clamping: {0, 3, 2, 5} raises from 0 to 2 and prints 2 and 3; {7, 9, 1, 3}
// lowers both ends to 3; {3, 2, 1, 5} has to below from and prints nothing.
INSTANTIATE_TEST_SUITE_P(
    PrintLoop, PageRange,
    testing::Values(RangeCase{"UnsetRangeGivesTheOnlyPage", {0, 0, 1, 1}, {"1"}},
                    RangeCase{"FromRaisedToMinimum", {0, 3, 2, 5}, {"2", "3"}},
                    RangeCase{"ToLoweredToMaximum", {1, 9, 1, 3}, {"1", "2", "3"}},
                    RangeCase{"BothBeyondMaximum", {7, 9, 1, 3}, {"3"}},
                    RangeCase{"ToBelowFromPrintsNothing", {3, 2, 1, 5}, {}},
                    // A job of open length goes on after page 1 only when the
                    // view says so; the invoice does not.
                    RangeCase{"OpenLengthStopsAfterPageOne", {1, 5, 1, 0xFFFF}, {"1"}}),
    [](const testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST(PrintLoop, CancelBetweenPagesAbortsTheJob) {
  Bill bill(4 * kRowsPerPage);
  CWynPrintView view(&bill.Doc());
  CRecordingPrintTarget target;
  target.SetCancelAfterPages(2);
  const PrintJobResult result = view.OnPrintConnections(target);
  EXPECT_EQ(result.outcome, PrintOutcome::aborted);
  EXPECT_TRUE(result.bCancelled);
  EXPECT_EQ(result.nPages, 2u);
  EXPECT_EQ(Pages(target.GetEvents()), PageList(1, 2));
  EXPECT_EQ(target.GetEvents().back(), "abort");
}

TEST(PrintLoop, PageThatFailsToStartAbortsTheJob) {
  Bill bill(4 * kRowsPerPage);
  CWynPrintView view(&bill.Doc());
  CRecordingPrintTarget target;
  // A page that fails to start is not counted: the two pages before it are, and the message names
  // page 3.
  target.SetFailStartPage(3);
  const PrintJobResult result = view.OnPrintConnections(target);
  EXPECT_EQ(result.outcome, PrintOutcome::aborted);
  EXPECT_FALSE(result.bCancelled);
  EXPECT_EQ(result.nPages, 2u);
  EXPECT_EQ(result.strMessage, "Page 3 could not be started.");
  EXPECT_EQ(target.GetEvents().back(), "abort");
}

TEST(PrintLoop, RefusedJobPrintsNothingAndSaysSo) {
  Bill bill(3);
  CWynPrintView view(&bill.Doc());
  CRecordingPrintTarget target;
  target.SetRefuseJob(true);
  const PrintJobResult result = view.OnPrintInvoice(target);
  EXPECT_EQ(result.outcome, PrintOutcome::refused);
  EXPECT_EQ(result.strMessage, "Could not start print job.");
  EXPECT_EQ(result.nPages, 0u);
  // A refused job stops right after startjob, with no page started and nothing drawn.
  EXPECT_EQ(target.GetEvents(),
            (std::vector<std::string>{"orientation 1", "createdc", "startjob Jul13.mbf"}));
  EXPECT_EQ(target.GetTrace(), "");
}

// However a started job leaves the loop, the view's part of it ends exactly
// once and before the device's: an early return or an exception cannot skip
// it or run it twice.
TEST(PrintLoop, ViewEndsEveryStartedJobOnceBeforeTheDevice) {
  class EndLoggingView : public CWynPrintView {
  public:
    using CWynPrintView::CWynPrintView;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
      if (pInfo->m_nCurPage == m_nThrowOnPage)
        throw std::runtime_error("drawing failed");
      CWynPrintView::OnPrint(pDC, pInfo);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { m_pLog->push_back("endprinting"); }
    std::vector<std::string>* m_pLog = nullptr;
    unsigned m_nThrowOnPage = 0;
  };
  class EndLoggingTarget : public CRecordingPrintTarget {
  public:
    // Replaces the recorder's EndJob, logging the call and reporting failure when m_bFailEndJob is
    // set.
    bool EndJob() override {
      m_log.push_back("endjob");
      return !m_bFailEndJob;
    }
    void AbortJob() override { m_log.push_back("abort"); }
    std::vector<std::string> m_log;
    bool m_bFailEndJob = false;
  };
  struct Case {
    const char* name;
    bool bRefuse;
    unsigned nFailStartPage;
    unsigned nCancelAfter;
    unsigned nThrowOnPage;
    bool bFailEndJob;
    PrintOutcome outcome;
    std::vector<std::string> log;
  };
  for (const Case& c : {
           // Every case logs endprinting first, even the refused job that never started; an EndJob
           // that fails is followed by abort, and an exception on page 2 still ends the job with
           // abort.
           Case{"Completed", false, 0, 0, 0, false, PrintOutcome::completed, {"endprinting", "endjob"}},
           Case{"Refused", true, 0, 0, 0, false, PrintOutcome::refused, {"endprinting"}},
           Case{"Cancelled", false, 0, 1, 0, false, PrintOutcome::aborted, {"endprinting", "abort"}},
           Case{"PageFailed", false, 2, 0, 0, false, PrintOutcome::aborted, {"endprinting", "abort"}},
           Case{"EndFailed", false, 0, 0, 0, true, PrintOutcome::aborted,
                {"endprinting", "endjob", "abort"}},
           Case{"Threw", false, 0, 0, 2, false, PrintOutcome::notPrepared, {"endprinting", "abort"}},
       }) {
    SCOPED_TRACE(c.name);
    Bill bill(3 * kRowsPerPage);
    EndLoggingTarget target;
    EndLoggingView view(&bill.Doc());
    // The view logs into the target's list, so endprinting is ordered against endjob and abort.
    view.m_pLog = &target.m_log;
    view.m_nThrowOnPage = c.nThrowOnPage;
    target.SetRefuseJob(c.bRefuse);
    target.SetFailStartPage(c.nFailStartPage);
    target.SetCancelAfterPages(c.nCancelAfter);
    target.m_bFailEndJob = c.bFailEndJob;
    // The exception passes out of OnPrintConnections, so no outcome is returned and only the log
    // is checked.
    if (c.nThrowOnPage != 0) {
      EXPECT_THROW(view.OnPrintConnections(target), std::runtime_error);
    } else {
      EXPECT_EQ(view.OnPrintConnections(target).outcome, c.outcome);
    }
    EXPECT_EQ(target.m_log, c.log);
  }
}

TEST(PrintLoop, JobNotPreparedPrintsNothing) {
  struct Case {
    const char* name;
    bool bHasPrinter;
    bool bFailCreateDC;
    bool bCloseBill;
    std::vector<std::string> events;
  };
  // Without a printer nothing reaches the device; a device context that cannot be made stops after
  // the createdc attempt, before any job; with no bill open nothing reaches the device either.
  for (const Case& c : {Case{"NoPrinter", false, false, false, {}},
                        Case{"NoDeviceContext", true, true, false, {"orientation 1", "createdc"}},
                        Case{"NoBill", true, false, true, {}}}) {
    SCOPED_TRACE(c.name);
    Bill bill(3);
    // OnNewDocument leaves the document with no bill to print.
    if (c.bCloseBill)
      bill.Doc().OnNewDocument();
    CWynPrintView view(&bill.Doc());
    CRecordingPrintTarget target;
    target.SetHasPrinter(c.bHasPrinter);
    target.SetFailCreateDC(c.bFailCreateDC);
    const PrintJobResult result = view.OnPrintInvoice(target);
    EXPECT_EQ(result.outcome, PrintOutcome::notPrepared);
    EXPECT_EQ(target.GetEvents(), c.events);
  }
}

TEST(ViewSummary, RowsSitOnLinesOfTheCurrentFont) {
  for (const bool bInternet : {true, false}) {
    SCOPED_TRACE(bInternet ? "internet" : "no internet");
    Bill bill(3, bInternet ? "[ZANIP]\nEnable=1\n" : "[ZANIP]\nEnable=0\n");
    CWynPrintView view(&bill.Doc());
    CRecordingDC dc;
    // OnPrepareDC is given no CPrintInfo here and must still set the map mode and the font
    // measured below.
    view.OnPrepareDC(&dc, nullptr);
    EXPECT_EQ(dc.GetMapMode(), MM_LOMETRIC);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    // Positions are checked in units of the current font: labels at x = w, values at 8w, and rows
    // at y = -h, -3h and -4h, leaving one empty row between the bill and the download lines.
    const int h = tm.tmHeight;
    const int w = tm.tmMaxCharWidth;
    ASSERT_GT(h, 0);
    view.OnDraw(&dc);
    std::vector<std::string> texts;
    for (const TraceRecord& r : ParseTrace(dc.GetTrace())) {
      ASSERT_EQ(r.kind, TraceRecord::Kind::text);
      EXPECT_EQ(r.strAlign, "left");
      texts.push_back(std::to_string(r.x) + " " + std::to_string(r.y) + " " + r.strText);
    }
    std::vector<std::string> expected = {
        std::to_string(w) + " " + std::to_string(-h) + " Bill:",
        std::to_string(8 * w) + " " + std::to_string(-h) + " July 2013",
        std::to_string(w) + " " + std::to_string(-3 * h) + " Downloaded:",
        std::to_string(8 * w) + " " + std::to_string(-3 * h) +
            " Forums Bill: Thu Aug 01 06:00:00 2013"};
    if (bInternet)
      expected.push_back(std::to_string(8 * w) + " " + std::to_string(-4 * h) +
                         " Internet Bill: Not Downloaded");
    EXPECT_EQ(texts, expected);
  }
}

TEST(View, FontsAreTheFourCourierFaces) {
  Bill bill(0);
  const CWynPrintView view(&bill.Doc());
  struct Expected {
    const CFont* pFont;
    int nHeight;
    int nWeight;
  };
  // Weights 700 and 400 are the bold and normal weights of LOGFONT.
  for (const Expected& e : {Expected{&view.m_fontTitle, 60, 700}, Expected{&view.m_fontHeading, 45, 700},
                            Expected{&view.m_fontSmall, 35, 700}, Expected{&view.m_fontBody, 40, 400}}) {
    const LOGFONT& lf = e.pFont->GetLogFont();
    EXPECT_EQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfHeight, e.nHeight);
    EXPECT_EQ(lf.lfWeight, e.nWeight);
    EXPECT_EQ(lf.lfPitchAndFamily, 48);
    EXPECT_EQ(lf.lfEscapement, 0);
  }
}

} // namespace
} // namespace wyn
