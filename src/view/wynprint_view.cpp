#include "view/wynprint_view.h"

#include "bill/bill.h"
#include "document/wynprint_doc.h"
#include "view/summary.h"

namespace wyn {

namespace {

// Modern family (fixed-pitch faces), default pitch.
constexpr int kFamilyModern = 48;

void CreateCourierFont(CFont& font, int nHeight, int nWeight) {
  LOGFONT lf;
  lf.lfHeight = nHeight;
  lf.lfWeight = nWeight;
  lf.lfPitchAndFamily = kFamilyModern;
  lf.lfFaceName = "Courier New";
  font.CreateFontIndirect(lf);
}

} // namespace

const std::vector<std::string>& ReportKindNames() {
  static const std::vector<std::string> names = {"invoice", "receipt", "connections", "month",
                                                 "year"};
  return names;
}

int ReportKindFromName(std::string_view name) {
  const std::vector<std::string>& names = ReportKindNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i])
      return static_cast<int>(i);
  return -1;
}

int ReportOrientation(int nReportKind) {
  return nReportKind == reportMonthGraph || nReportKind == reportYearGraph ? DMORIENT_LANDSCAPE
                                                                           : DMORIENT_PORTRAIT;
}

CWynPrintView::CWynPrintView(const CWynPrintDoc* pDoc) : m_pDoc(pDoc) {
  CreateCourierFont(m_fontTitle, 60, FW_BOLD);
  CreateCourierFont(m_fontHeading, 45, FW_BOLD);
  CreateCourierFont(m_fontSmall, 35, FW_BOLD);
  CreateCourierFont(m_fontBody, 40, FW_NORMAL);
}

void CWynPrintView::OnDraw(CDC* pDC) {
  TEXTMETRIC tm;
  pDC->GetTextMetrics(&tm);
  const int h = tm.tmHeight;
  const int w = tm.tmMaxCharWidth;
  for (const SummaryRow& row : SummaryRows(m_pDoc->m_pBill.get(), *m_pDoc->m_pSettings)) {
    const int y = -row.nLine * h;
    if (!row.strLabel.empty())
      pDC->TextOut(w, y, row.strLabel);
    pDC->TextOut(8 * w, y, row.strText);
  }
}

bool CWynPrintView::OnPreparePrinting(CPrintInfo* pInfo, PrintTarget& printer) {
  // The reports draw from an open bill only; without one there is nothing
  // to print.
  if (!m_pDoc->m_pBill)
    return false;

  switch (m_nReportKind) {
  case reportConnections:
    m_nCurrentPage = 0;
    m_nNextLine = 0;
    break;
  default:
    pInfo->m_pd.nMaxPage = 1;
    break;
  }
  const int nOrientation = ReportOrientation(m_nReportKind);

  if (!printer.HasPrinter())
    return false;
  // The printer settings are the application's own, so every job writes its
  // orientation anew whatever the previous job left there.
  printer.SetOrientation(nOrientation);
  pInfo->m_nOrientation = nOrientation;
  if (!printer.CreateDC())
    return false;

  if (m_nReportKind == reportConnections) {
    pInfo->m_pd.nFromPage = 1;
    pInfo->m_pd.nToPage = kMaxConnectionsPages;
  }
  return true;
}

void CWynPrintView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  // A job of open length goes on after page 1 only when the view says so.
  if (pInfo)
    pInfo->m_bContinuePrinting = pInfo->m_pd.nMaxPage != 0xFFFF || pInfo->m_nCurPage == 1;
  pDC->SetMapMode(MM_LOMETRIC);
  if (pInfo && m_nReportKind == reportConnections) {
    m_nCurrentPage = static_cast<int>(pInfo->m_nCurPage);
    pInfo->m_bContinuePrinting = m_pDoc->m_pBill && m_nNextLine < m_pDoc->m_pBill->GetLineCount();
  }
}

void CWynPrintView::OnBeginPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}

void CWynPrintView::OnEndPrinting(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}

void CWynPrintView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  switch (m_nReportKind) {
  case reportInvoice:
    PrintTotalsPage(pDC, pInfo, "Invoice for ");
    break;
  case reportReceipt:
    PrintTotalsPage(pDC, pInfo, "Receipt for ");
    break;
  case reportConnections:
    PrintConnections(pDC, pInfo);
    break;
  case reportMonthGraph:
    PrintMonthGraph(pDC, pInfo);
    break;
  case reportYearGraph:
    PrintYearGraph(pDC, pInfo);
    break;
  default:
    break;
  }
}

bool CWynPrintView::HasPagesLeft() const {
  return m_nReportKind == reportConnections && m_pDoc->m_pBill &&
         m_nNextLine < m_pDoc->m_pBill->GetLineCount();
}

PrintJobResult CWynPrintView::PrintReport(int nReportKind, PrintTarget& printer) {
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
