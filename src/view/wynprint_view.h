// The view: paints the summary and turns a report kind into the pages of a
// print job. It knows nothing of the toolkit; the print loop (RunPrintJob)
// drives it through a PrintTarget.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/dc.h"
#include "view/print_info.h"
#include "view/print_loop.h"

namespace wyn {

class CWynPrintDoc;

enum ReportKind : int {
  reportInvoice = 0,
  reportReceipt = 1,
  reportConnections = 2,
  reportMonthGraph = 3,
  reportYearGraph = 4,
};

// Command identifiers of the five print commands, About and Exit.
constexpr int ID_BILL_INVOICE = 32775;
constexpr int ID_BILL_RECEIPT = 32792;
constexpr int ID_BILL_CONNECTIONS = 32776;
constexpr int ID_GRAPH_MONTH = 32781;
constexpr int ID_GRAPH_YEAR = 32782;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;

// Most pages one connections job prints; lines beyond them are not printed.
constexpr unsigned kMaxConnectionsPages = 100;

// Orientation a report kind prints in (DMORIENT_PORTRAIT or _LANDSCAPE).
int ReportOrientation(int nReportKind);

// The command-line names of the report kinds in ReportKind order:
// "invoice", "receipt", "connections", "month", "year".
const std::vector<std::string>& ReportKindNames();
// The report kind of a command-line name, or -1.
int ReportKindFromName(std::string_view name);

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
  // After a job ran through its whole page range: pages were left unprinted
  // (a connections list longer than kMaxConnectionsPages pages).
  bool HasPagesLeft() const;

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

  // Page routines of the reports; each draws one page on pDC.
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
  const CWynPrintDoc* m_pDoc;
};

} // namespace wyn
