#include "view/print_loop.h"

#include <algorithm>

#include "view/print_info.h"
#include "view/wynprint_view.h"

namespace wyn {

namespace {

unsigned ClampPage(unsigned nPage, const PrintPageRange& range) {
  return std::min<unsigned>(std::max<unsigned>(nPage, range.nMinPage), range.nMaxPage);
}

PrintJobResult Abort(PrintTarget& target, PrintJobResult result, std::string strWhy) {
  target.AbortJob();
  result.outcome = PrintOutcome::aborted;
  result.strMessage = std::move(strWhy);
  return result;
}

} // namespace

CRecordingPrintTarget::CRecordingPrintTarget(PageExtent printablePortrait)
    : m_printable(printablePortrait) {}

CRecordingPrintTarget::CRecordingPrintTarget(std::ostream& out, PageExtent printablePortrait)
    : m_dc(out), m_printable(printablePortrait) {}

void CRecordingPrintTarget::SetOrientation(int nOrientation) {
  m_nOrientation = nOrientation;
  m_events.push_back("orientation " + std::to_string(nOrientation));
}

PageExtent CRecordingPrintTarget::PrintableArea(int nOrientation) const {
  return nOrientation == DMORIENT_LANDSCAPE ? PageExtent{m_printable.cy, m_printable.cx}
                                            : m_printable;
}

bool CRecordingPrintTarget::CreateDC() {
  m_events.push_back("createdc");
  return !m_bFailCreateDC;
}

bool CRecordingPrintTarget::StartJob(const std::string& strJobName) {
  m_events.push_back("startjob " + strJobName);
  m_nPagesEnded = 0;
  return !m_bRefuseJob;
}

bool CRecordingPrintTarget::StartPage(unsigned nPage) {
  m_events.push_back("startpage " + std::to_string(nPage));
  if (nPage == m_nFailStartPage)
    return false;
  const PageExtent area = PrintableArea(m_nOrientation);
  m_dc.StartPage(static_cast<int>(nPage), CRect{0, 0, area.cx, -area.cy});
  return true;
}

bool CRecordingPrintTarget::EndPage() {
  m_events.push_back("endpage");
  ++m_nPagesEnded;
  return true;
}

bool CRecordingPrintTarget::EndJob() {
  m_events.push_back("endjob");
  return true;
}

void CRecordingPrintTarget::AbortJob() { m_events.push_back("abort"); }

bool CRecordingPrintTarget::CancelRequested() {
  return m_nCancelAfter != 0 && m_nPagesEnded >= m_nCancelAfter;
}

PrintJobResult RunPrintJob(CWynPrintView& view, PrintTarget& target, const std::string& strJobName) {
  PrintJobResult result;
  CPrintInfo info;
  if (!view.OnPreparePrinting(&info, target))
    return result;

  CDC* pDC = target.GetDC();
  view.OnBeginPrinting(pDC, &info);
  if (!target.StartJob(strJobName)) {
    view.OnEndPrinting(pDC, &info);
    result.outcome = PrintOutcome::refused;
    result.strMessage = "Could not start print job.";
    return result;
  }

  const unsigned nStartPage = ClampPage(info.m_pd.nFromPage, info.m_pd);
  const unsigned nEndPage = ClampPage(info.m_pd.nToPage, info.m_pd);
  bool bStoppedByView = false;
  // unsigned, not the 16-bit page type, so that a range ending at 65535 ends.
  for (unsigned nPage = nStartPage; nPage <= nEndPage; ++nPage) {
    if (target.CancelRequested()) {
      view.OnEndPrinting(pDC, &info);
      result.bCancelled = true;
      return Abort(target, result, "The print job was cancelled.");
    }
    info.m_nCurPage = nPage;
    view.OnPrepareDC(pDC, &info);
    if (!info.m_bContinuePrinting) {
      bStoppedByView = true;
      break;
    }
    target.ShowProgress(strJobName, nPage);

    const PageExtent area = target.PrintableArea(info.m_nOrientation);
    info.m_rectDraw = CRect{0, 0, area.cx, -area.cy};

    if (!target.StartPage(nPage)) {
      view.OnEndPrinting(pDC, &info);
      return Abort(target, result, "Page " + std::to_string(nPage) + " could not be started.");
    }
    // A new page starts from a fresh device context: nothing selected, the
    // default mapping mode, so the view prepares it once more.
    pDC->ResetState();
    view.OnPrepareDC(pDC, &info);
    view.OnPrint(pDC, &info);
    if (!target.EndPage()) {
      view.OnEndPrinting(pDC, &info);
      return Abort(target, result, "Page " + std::to_string(nPage) + " could not be finished.");
    }
    ++result.nPages;
  }

  view.OnEndPrinting(pDC, &info);
  if (!bStoppedByView && nStartPage <= nEndPage)
    result.bRangeExhausted = view.HasPagesLeft();
  if (!target.EndJob())
    return Abort(target, result, "The print job could not be finished.");
  result.outcome = PrintOutcome::completed;
  return result;
}

} // namespace wyn
