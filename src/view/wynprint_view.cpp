// SPDX-License-Identifier: MIT
#include "view/wynprint_view.h"

#include "bill/bill.h"
#include "document/wynprint_doc.h"
#include "reports/connections.h"
#include "reports/month_graph.h"
#include "reports/totals_page.h"
#include "reports/year_graph.h"
#include "view/summary.h"

namespace wyn {

// Each font takes its height from kReportFontHeights; title, heading and small are bold and the
// body font is normal weight.
CWynPrintView::CWynPrintView(const CWynPrintDoc* pDoc) : m_pDoc(pDoc) {
  const auto& heights = kReportFontHeights;
  CreateCourierFont(m_fontTitle, heights.nTitle, FW_BOLD);
  CreateCourierFont(m_fontHeading, heights.nHeading, FW_BOLD);
  CreateCourierFont(m_fontSmall, heights.nSmall, FW_BOLD);
  CreateCourierFont(m_fontBody, heights.nBody, FW_NORMAL);
}

void CWynPrintView::OnDraw(CDC* pDC) {
  TEXTMETRIC tm;
  pDC->GetTextMetrics(&tm);
  const int h = tm.tmHeight;
  const int w = tm.tmMaxCharWidth;
  for (const SummaryRow& row : SummaryRows(m_pDoc->m_pBill.get(), *m_pDoc->m_pSettings)) {
    const int y = -row.nLine * h;
    // A row with an empty label, such as the internet row, draws only its text.
    if (!row.strLabel.empty())
      pDC->TextOut(w, y, row.strLabel);
    pDC->TextOut(8 * w, y, row.strText);
  }
}

bool CWynPrintView::IsPaged() const {
  const ReportKindInfo* pKind = FindReportKind(m_nReportKind);
  // A kind with no entry in the table counts as single-page.
  return pKind && pKind->bPaged;
}

bool CWynPrintView::OnPreparePrinting(CPrintInfo* pInfo, PrintTarget& printer) {
  // The reports draw from an open bill only; without one there is nothing
  // to print.
  if (!m_pDoc->m_pBill)
    return false;

  const bool bPaged = IsPaged();
  if (bPaged) {
    // Paged jobs restart at page 0 and the bill's first line, so a second connections print does
    // not go on from where the last one stopped.
    m_nCurrentPage = 0;
    m_nNextLine = 0;
  } else {
    // Single-page kinds cap the job at one page.
    pInfo->m_pd.nMaxPage = 1;
  }
  const int nOrientation = ReportOrientation(m_nReportKind);

  // Without a printer, or when its context cannot be made, the job is refused before any page is
  // drawn.
  if (!printer.HasPrinter())
    return false;
  // The printer settings are the application's own, so every job writes its
  // orientation anew whatever the previous job left there.
  printer.SetOrientation(nOrientation);
  pInfo->m_nOrientation = nOrientation;
  if (!printer.CreateDC())
    return false;

  if (bPaged) {
    // The page range is only a ceiling; the real end of a paged job is decided page by page in
    // OnPrepareDC from the bill's line count.
    pInfo->m_pd.nFromPage = 1;
    pInfo->m_pd.nToPage = kMaxConnectionsPages;
  }
  return true;
}

void CWynPrintView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  // A job of open length goes on after page 1 only when the view says so.
  if (pInfo)
    pInfo->m_bContinuePrinting = pInfo->m_pd.nMaxPage != 0xFFFF || pInfo->m_nCurPage == 1;
  // MM_LOMETRIC makes one logical unit 0.1 mm on screen and printer alike.
  pDC->SetMapMode(MM_LOMETRIC);
  if (pInfo && IsPaged()) {
    m_nCurrentPage = static_cast<int>(pInfo->m_nCurPage);
    pInfo->m_bContinuePrinting = m_pDoc->m_pBill && m_nNextLine < m_pDoc->m_pBill->GetLineCount();
  }
}

void CWynPrintView::OnBeginPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}

void CWynPrintView::OnEndPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}

void CWynPrintView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  // The page function gets the view so it can call back into the Print routines below; an unknown
  // kind prints nothing.
  if (const ReportKindInfo* pKind = FindReportKind(m_nReportKind))
    pKind->pfnPrintPage(*this, *pKind, pDC, pInfo);
}

int CWynPrintView::GetLinesLeftOver() const {
  if (!IsPaged() || !m_pDoc->m_pBill)
    return 0;
  const int nCount = m_pDoc->m_pBill->GetLineCount();
  // With 300 lines and m_nNextLine left at 280 after the last allowed page, 20 lines are left
  // over; once every line is printed, 0.
  return m_nNextLine < nCount ? nCount - m_nNextLine : 0;
}

std::optional<ReportContext> CWynPrintView::PageContext(const CPrintInfo* pInfo, int nPage) {
  const CBill* pBill = m_pDoc ? m_pDoc->m_pBill.get() : nullptr;
  // A missing document, bill, settings or print info yields no context, and each Print routine
  // then draws nothing.
  if (!pBill || !pInfo || !m_pDoc->m_pSettings)
    return std::nullopt;
  // The fonts are addresses of the view's own members, so the context is good only while the view
  // lives.
  const ReportFonts fonts = {&m_fontTitle, &m_fontHeading, &m_fontSmall, &m_fontBody};
  return ReportContext{*pBill, *m_pDoc->m_pSettings, fonts, pInfo->m_rectDraw, nPage};
}

void CWynPrintView::PrintTotalsPage(CDC* pDC, CPrintInfo* pInfo, std::string strTitlePrefix) {
  // Single-page reports number from the loop's page, while the connections routines use
  // m_nCurrentPage set in OnPrepareDC.
  if (const auto ctx = PageContext(pInfo, static_cast<int>(pInfo ? pInfo->m_nCurPage : 0)))
    DrawTotalsPage(*pDC, *ctx, strTitlePrefix);
}

void CWynPrintView::PrintConnectionsHeader(CDC* pDC, CPrintInfo* pInfo) {
  if (const auto ctx = PageContext(pInfo, m_nCurrentPage))
    DrawConnectionsHeader(*pDC, *ctx);
}

void CWynPrintView::PrintConnections(CDC* pDC, CPrintInfo* pInfo) {
  if (const auto ctx = PageContext(pInfo, m_nCurrentPage)) {
    const ConnectionsPage page = DrawConnectionsPage(*pDC, *ctx, m_nNextLine);
    // Storing where the next page starts is what lets OnPrepareDC end the job once every line is
    // drawn.
    m_nNextLine = page.nNextLine;
    m_nLinesLeft = page.nLinesLeft;
  }
}

void CWynPrintView::PrintMonthGraph(CDC* pDC, CPrintInfo* pInfo) {
  if (const auto ctx = PageContext(pInfo, static_cast<int>(pInfo ? pInfo->m_nCurPage : 0)))
    DrawMonthGraph(*pDC, *ctx);
}

void CWynPrintView::PrintYearGraph(CDC* pDC, CPrintInfo* pInfo) {
  if (const auto ctx = PageContext(pInfo, static_cast<int>(pInfo ? pInfo->m_nCurPage : 0)))
    DrawYearGraph(*pDC, *ctx);
}

PrintJobResult CWynPrintView::PrintReport(int nReportKind, PrintTarget& printer) {
  // The kind is set before RunPrintJob so that IsPaged and OnPrint see it throughout the job; it
  // stays set afterwards.
  m_nReportKind = nReportKind;
  return RunPrintJob(*this, printer, m_pDoc->GetTitle());
}

PrintJobResult CWynPrintView::OnPrintInvoice(PrintTarget& printer) {
  return PrintReport(reportInvoice, printer);
}

PrintJobResult CWynPrintView::OnPrintReceipt(PrintTarget& printer) {
  return PrintReport(reportReceipt, printer);
}

PrintJobResult CWynPrintView::OnPrintConnections(PrintTarget& printer) {
  return PrintReport(reportConnections, printer);
}

PrintJobResult CWynPrintView::OnPrintMonthGraph(PrintTarget& printer) {
  return PrintReport(reportMonthGraph, printer);
}

PrintJobResult CWynPrintView::OnPrintYearGraph(PrintTarget& printer) {
  return PrintReport(reportYearGraph, printer);
}

} // namespace wyn
