// SPDX-License-Identifier: MIT
#include "view/report_kinds.h"

#include <utility>

#include "bill/bill.h"
#include "platform/cp1252.h"
#include "platform/crt.h"
#include "view/wynprint_view.h"

namespace wyn {

// A function-local constexpr table, so the pointers the Find functions return stay valid for the
// whole run. Each row sits at the index of its nKind, though the lookups below search the rows
// instead of indexing.
const std::array<ReportKindInfo, 5>& ReportKinds() {
  static constexpr std::array<ReportKindInfo, 5> kinds = {{
      {reportInvoice, "invoice", ID_BILL_INVOICE, ReportMenu::bill, "&Invoice", DMORIENT_PORTRAIT,
       false, "Invoice for ", ReportTitlePeriod::month,
       [](CWynPrintView& view, const ReportKindInfo& kind, CDC* pDC, CPrintInfo* pInfo) {
         // Invoice and receipt share PrintTotalsPage and differ only in the prefix taken from
         // their row.
         view.PrintTotalsPage(pDC, pInfo, kind.szTitlePrefix);
       }},
      {reportReceipt, "receipt", ID_BILL_RECEIPT, ReportMenu::bill, "&Receipt", DMORIENT_PORTRAIT,
       false, "Receipt for ", ReportTitlePeriod::month,
       [](CWynPrintView& view, const ReportKindInfo& kind, CDC* pDC, CPrintInfo* pInfo) {
         view.PrintTotalsPage(pDC, pInfo, kind.szTitlePrefix);
       }},
      // The connections list and the graphs draw their titles themselves;
      // the prefixes here are what they draw (the report tests hold both to
      // the same text).
      {reportConnections, "connections", ID_BILL_CONNECTIONS, ReportMenu::bill, "&Connections",
       DMORIENT_PORTRAIT, true, "Connection Charges for ", ReportTitlePeriod::month,
       [](CWynPrintView& view, const ReportKindInfo&, CDC* pDC, CPrintInfo* pInfo) {
         view.PrintConnections(pDC, pInfo);
       }},
      {reportMonthGraph, "month", ID_GRAPH_MONTH, ReportMenu::graph, "&Month", DMORIENT_LANDSCAPE,
       false, "Graph of Connections for ", ReportTitlePeriod::month,
       [](CWynPrintView& view, const ReportKindInfo&, CDC* pDC, CPrintInfo* pInfo) {
         view.PrintMonthGraph(pDC, pInfo);
       }},
      {reportYearGraph, "year", ID_GRAPH_YEAR, ReportMenu::graph, "&Year", DMORIENT_LANDSCAPE, false,
       "Graph of Connections for ", ReportTitlePeriod::year,
       [](CWynPrintView& view, const ReportKindInfo&, CDC* pDC, CPrintInfo* pInfo) {
         view.PrintYearGraph(pDC, pInfo);
       }},
  }};
  return kinds;
}

// Null for a value outside the table, such as 7.
const ReportKindInfo* FindReportKind(int nReportKind) {
  for (const ReportKindInfo& kind : ReportKinds())
    if (kind.nKind == nReportKind)
      return &kind;
  return nullptr;
}

// Case does not matter: "Invoice" and "INVOICE" both find the invoice row.
const ReportKindInfo* FindReportKindByName(std::string_view name) {
  for (const ReportKindInfo& kind : ReportKinds())
    if (EqualsNoCase(name, kind.szName))
      return &kind;
  return nullptr;
}

const ReportKindInfo* FindReportKindByCommand(int nCommandId) {
  for (const ReportKindInfo& kind : ReportKinds())
    if (kind.nCommandId == nCommandId)
      return &kind;
  return nullptr;
}

std::vector<std::string> ReportKindNames() {
  std::vector<std::string> names;
  for (const ReportKindInfo& kind : ReportKinds())
    names.emplace_back(kind.szName);
  return names;
}

// An unknown name such as "weekly" gives -1.
int ReportKindFromName(std::string_view name) {
  const ReportKindInfo* pKind = FindReportKindByName(name);
  return pKind ? pKind->nKind : -1;
}

int ReportOrientation(int nReportKind) {
  const ReportKindInfo* pKind = FindReportKind(nReportKind);
  return pKind ? pKind->nOrientation : DMORIENT_PORTRAIT;
}

// For the year graph a month-and-year text "July 2013" becomes "2013", giving "Graph of
// Connections for 2013"; a text of four characters or fewer is kept whole, and month kinds always
// keep the whole text.
std::string ReportTitle(const ReportKindInfo& kind, const CBill& bill) {
  std::string strPeriod = bill.GetMonthYearText();
  // The year graph names the year as its page does: the last four
  // characters of the month-and-year text.
  if (kind.titlePeriod == ReportTitlePeriod::year && strPeriod.size() > 4)
    strPeriod = strPeriod.substr(strPeriod.size() - 4);
  return kind.szTitlePrefix + strPeriod;
}

// Drops the folder and then the last four characters: "/bills/Jul13.mbf" gives "Jul13", and a file
// name of four characters or fewer gives an empty base.
std::string BillBaseName(const std::string& strBillPath) {
  const size_t slash = strBillPath.find_last_of('/');
  std::string strBase = slash == std::string::npos ? strBillPath : strBillPath.substr(slash + 1);
  // A bill's name ends in its four-character extension (".mbf", ".iuf").
  strBase.resize(strBase.size() > 4 ? strBase.size() - 4 : 0);
  return strBase;
}

// The title goes from the bill's Windows-1252 to UTF-8. Without json the attachment fields stay
// empty; with it the callback is only stored, so the bill's bytes are made when the PDF writer
// asks.
PdfDocumentInfo ReportPdfInfo(const ReportKindInfo& kind, const CBill& bill, const std::string& strBillPath,
                              std::function<std::string()> json) {
  PdfDocumentInfo info;
  info.strTitle = Cp1252ToUtf8(ReportTitle(kind, bill));
  if (json) {
    info.strAttachmentName = BillBaseName(strBillPath) + ".json";
    info.strAttachmentType = "application/json";
    info.attachmentSource = std::move(json);
  }
  return info;
}

// "/bills/Jul13.mbf" with the year graph and ".png" gives "Jul13-year.png".
std::string ReportFileName(const std::string& strBillPath, const ReportKindInfo& kind,
                           const std::string& strExtension) {
  return BillBaseName(strBillPath) + "-" + kind.szName + strExtension;
}

} // namespace wyn
