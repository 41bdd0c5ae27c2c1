// SPDX-License-Identifier: MIT
// The view: paints the summary and turns a report kind into the pages of a
// print job. It knows nothing of the toolkit; the print loop (RunPrintJob)
// drives it through a PrintTarget.
#pragma once

#include <optional>
#include <string>

#include "draw/dc.h"
#include "reports/report_context.h"
#include "view/print_info.h"
#include "view/print_loop.h"
#include "view/report_kinds.h"

namespace wyn {

class CWynPrintDoc;

// Most pages one connections job prints; lines beyond them are not printed.
constexpr unsigned kMaxConnectionsPages = 100;

class CWynPrintView {
public:
  // Creates the four report fonts. The view reads the document's bill and
  // settings; pDoc is not null and outlives the view.
  explicit CWynPrintView(const CWynPrintDoc* pDoc);
  virtual ~CWynPrintView() = default;

  const CWynPrintDoc* GetDocument() const { return m_pDoc; }

  // Paints the summary with the context's current font; OnPrepareDC(pDC,
  // nullptr) must have run.
  virtual void OnDraw(CDC* pDC);

  // Print job contract, called by RunPrintJob in this order: OnPreparePrinting
  // (false: nothing is printed), OnBeginPrinting, per page OnPrepareDC twice
  // and OnPrint once, OnEndPrinting. printer is the printer the job goes to;
  // OnPreparePrinting sets its orientation and has it make its context.
  virtual bool OnPreparePrinting(CPrintInfo* pInfo, PrintTarget& printer);
  // pInfo is null when painting the screen.
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  // After a job: the lines of the bill a paged report did not reach (a
  // connections list longer than kMaxConnectionsPages pages); 0 for the
  // single-page kinds.
  int GetLinesLeftOver() const;

  // The five print commands: each sets its report kind and runs the job on
  // printer to its end before it returns.
  PrintJobResult OnPrintInvoice(PrintTarget& printer);
  PrintJobResult OnPrintReceipt(PrintTarget& printer);
  PrintJobResult OnPrintConnections(PrintTarget& printer);
  PrintJobResult OnPrintMonthGraph(PrintTarget& printer);
  PrintJobResult OnPrintYearGraph(PrintTarget& printer);
  // Sets nReportKind (a ReportKind) and runs its job; the job is named after
  // the document's title.
  PrintJobResult PrintReport(int nReportKind, PrintTarget& printer);

  // Page routines of the reports; each draws one page on pDC through the
  // report's own drawing function, and nothing without a bill.
  void PrintTotalsPage(CDC* pDC, CPrintInfo* pInfo, std::string strTitlePrefix);
  void PrintConnectionsHeader(CDC* pDC, CPrintInfo* pInfo);
  void PrintConnections(CDC* pDC, CPrintInfo* pInfo);
  void PrintMonthGraph(CDC* pDC, CPrintInfo* pInfo);
  void PrintYearGraph(CDC* pDC, CPrintInfo* pInfo);

  CFont m_fontTitle;   // Courier New 60 bold: report titles
  CFont m_fontHeading; // Courier New 45 bold: headings, the total
  CFont m_fontSmall;   // Courier New 35 bold: page numbers
  CFont m_fontBody;    // Courier New 40: body text
  int m_nCurrentPage = 0;
  int m_nLinesLeft = 0;
  int m_nNextLine = 0;
  int m_nReportKind = reportInvoice;

private:
  // What the reports draw page nPage from; nothing without a bill or a page.
  std::optional<ReportContext> PageContext(const CPrintInfo* pInfo, int nPage);
  bool IsPaged() const;

  const CWynPrintDoc* m_pDoc;
};

} // namespace wyn
