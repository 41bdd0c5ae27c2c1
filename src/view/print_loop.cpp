// SPDX-License-Identifier: MIT
#include "view/print_loop.h"

#include <algorithm>
#include <exception>

#include "view/print_info.h"
#include "view/wynprint_view.h"

namespace wyn {

namespace {

unsigned ClampPage(unsigned nPage, const PrintPageRange& range) {
  return std::min<unsigned>(std::max<unsigned>(nPage, range.nMinPage), range.nMaxPage);
}

// Ends the view's part of a job exactly once, on whatever path the pages
// leave by, an exception included.
class EndPrintingGuard {
public:
  EndPrintingGuard(CWynPrintView& view, CDC* pDC, CPrintInfo& info)
      : m_view(view), m_pDC(pDC), m_info(info) {}
  ~EndPrintingGuard() { m_view.OnEndPrinting(m_pDC, &m_info); }
  EndPrintingGuard(const EndPrintingGuard&) = delete;
  EndPrintingGuard& operator=(const EndPrintingGuard&) = delete;

private:
  CWynPrintView& m_view;
  CDC* m_pDC;
  CPrintInfo& m_info;
};

// How the pages of a started job ended.
struct PagesOutcome {
  bool bCompleted = true;  // else the job must be aborted for strWhy
  std::string strWhy;
  bool bCancelled = false;
  bool bStoppedByView = false;
};

// Prints the pages of the job's range on target, counting them in result.
PagesOutcome PrintPages(CWynPrintView& view, PrintTarget& target, CDC* pDC, CPrintInfo& info,
                        unsigned nStartPage, unsigned nEndPage, const std::string& strJobName,
                        PrintJobResult& result) {
  // unsigned, not the 16-bit page type, so that a range ending at 65535 ends.
  for (unsigned nPage = nStartPage; nPage <= nEndPage; ++nPage) {
    if (target.CancelRequested())
      return {false, "The print job was cancelled.", true, false};
    info.m_nCurPage = nPage;
    view.OnPrepareDC(pDC, &info);
    if (!info.m_bContinuePrinting)
      return {true, {}, false, true};
    target.ShowProgress(strJobName, nPage);

    const PageExtent area = target.PrintableArea(info.m_nOrientation);
    info.m_rectDraw = CRect{0, 0, area.cx, -area.cy};

    if (!target.StartPage(nPage))
      return {false, "Page " + std::to_string(nPage) + " could not be started.", false, false};
    // A new page starts from a fresh device context: nothing selected, the
    // default mapping mode, so the view prepares it once more.
    pDC->ResetState();
    view.OnPrepareDC(pDC, &info);
    view.OnPrint(pDC, &info);
    if (!target.EndPage())
      return {false, "Page " + std::to_string(nPage) + " could not be finished.", false, false};
    ++result.nPages;
  }
  return {};
}

} // namespace

PrintJobResult RunPrintJob(CWynPrintView& view, PrintTarget& target, const std::string& strJobName) {
  PrintJobResult result;
  CPrintInfo info;
  if (!view.OnPreparePrinting(&info, target))
    return result;

  CDC* pDC = target.GetDC();
  view.OnBeginPrinting(pDC, &info);
  const unsigned nStartPage = ClampPage(info.m_pd.nFromPage, info.m_pd);
  const unsigned nEndPage = ClampPage(info.m_pd.nToPage, info.m_pd);
  PagesOutcome pages;
  std::exception_ptr pFailure;
  {
    EndPrintingGuard endPrinting(view, pDC, info);
    if (!target.StartJob(strJobName)) {
      result.outcome = PrintOutcome::refused;
      result.strMessage = "Could not start print job.";
      return result;
    }
    try {
      pages = PrintPages(view, target, pDC, info, nStartPage, nEndPage, strJobName, result);
    } catch (...) {
      pFailure = std::current_exception();
    }
  }

  // A started job that failed unexpectedly is taken back from the device
  // before the failure goes on to the caller.
  if (pFailure) {
    target.AbortJob();
    std::rethrow_exception(pFailure);
  }

  if (!pages.bCompleted) {
    target.AbortJob();
    result.outcome = PrintOutcome::aborted;
    result.strMessage = std::move(pages.strWhy);
    result.bCancelled = pages.bCancelled;
    return result;
  }
  if (!pages.bStoppedByView && nStartPage <= nEndPage) {
    result.nLinesLeftOver = view.GetLinesLeftOver();
    result.bRangeExhausted = result.nLinesLeftOver > 0;
  }
  if (!target.EndJob()) {
    target.AbortJob();
    result.outcome = PrintOutcome::aborted;
    result.strMessage = "The print job could not be finished.";
    return result;
  }
  result.outcome = PrintOutcome::completed;
  return result;
}

} // namespace wyn
