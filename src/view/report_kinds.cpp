// SPDX-License-Identifier: MIT
#include "view/report_kinds.h"

#include "platform/crt.h"
#include "view/wynprint_view.h"

namespace wyn {

const std::array<ReportKindInfo, 5>& ReportKinds() {
  static constexpr std::array<ReportKindInfo, 5> kinds = {{
      {reportInvoice, "invoice", ID_BILL_INVOICE, ReportMenu::bill, "&Invoice", DMORIENT_PORTRAIT,
       false,
       [](CWynPrintView& view, CDC* pDC, CPrintInfo* pInfo) {
         view.PrintTotalsPage(pDC, pInfo, "Invoice for ");
       }},
      {reportReceipt, "receipt", ID_BILL_RECEIPT, ReportMenu::bill, "&Receipt", DMORIENT_PORTRAIT,
       false,
       [](CWynPrintView& view, CDC* pDC, CPrintInfo* pInfo) {
         view.PrintTotalsPage(pDC, pInfo, "Receipt for ");
       }},
      {reportConnections, "connections", ID_BILL_CONNECTIONS, ReportMenu::bill, "&Connections",
       DMORIENT_PORTRAIT, true,
       [](CWynPrintView& view, CDC* pDC, CPrintInfo* pInfo) { view.PrintConnections(pDC, pInfo); }},
      {reportMonthGraph, "month", ID_GRAPH_MONTH, ReportMenu::graph, "&Month", DMORIENT_LANDSCAPE,
       false,
       [](CWynPrintView& view, CDC* pDC, CPrintInfo* pInfo) { view.PrintMonthGraph(pDC, pInfo); }},
      {reportYearGraph, "year", ID_GRAPH_YEAR, ReportMenu::graph, "&Year", DMORIENT_LANDSCAPE, false,
       [](CWynPrintView& view, CDC* pDC, CPrintInfo* pInfo) { view.PrintYearGraph(pDC, pInfo); }},
  }};
  return kinds;
}

const ReportKindInfo* FindReportKind(int nReportKind) {
  for (const ReportKindInfo& kind : ReportKinds())
    if (kind.nKind == nReportKind)
      return &kind;
  return nullptr;
}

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

int ReportKindFromName(std::string_view name) {
  const ReportKindInfo* pKind = FindReportKindByName(name);
  return pKind ? pKind->nKind : -1;
}

int ReportOrientation(int nReportKind) {
  const ReportKindInfo* pKind = FindReportKind(nReportKind);
  return pKind ? pKind->nOrientation : DMORIENT_PORTRAIT;
}

} // namespace wyn
