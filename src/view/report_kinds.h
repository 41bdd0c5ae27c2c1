// SPDX-License-Identifier: MIT
// The five report kinds, listed once: everything that differs between them
// for the view, the desktop program's menu and the command-line tool.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "draw/print_target.h"

namespace wyn {

class CWynPrintView;
struct CPrintInfo;

enum ReportKind : int {
  reportInvoice = 0,
  reportReceipt = 1,
  reportConnections = 2,
  reportMonthGraph = 3,
  reportYearGraph = 4,
};

// Command identifiers of the five print commands.
constexpr int ID_BILL_INVOICE = 32775;
constexpr int ID_BILL_RECEIPT = 32792;
constexpr int ID_BILL_CONNECTIONS = 32776;
constexpr int ID_GRAPH_MONTH = 32781;
constexpr int ID_GRAPH_YEAR = 32782;

// The menu a print command sits on.
enum class ReportMenu { bill, graph };

struct ReportKindInfo {
  ReportKind nKind;
  const char* szName;     // on the command line: "invoice", ...
  int nCommandId;         // the menu command that prints it
  ReportMenu menu;
  const char* szMenuText; // the command's text, with its mnemonic
  int nOrientation;       // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  bool bPaged;            // runs over pages while lines remain; else one page
  // The view's page routine for one page of the report.
  void (*pfnPrintPage)(CWynPrintView& view, CDC* pDC, CPrintInfo* pInfo);
};

// In ReportKind order, which is also the order of the menus.
const std::array<ReportKindInfo, 5>& ReportKinds();

// The row of a kind, a command-line name (any case) or a command id; null
// when none.
const ReportKindInfo* FindReportKind(int nReportKind);
const ReportKindInfo* FindReportKindByName(std::string_view name);
const ReportKindInfo* FindReportKindByCommand(int nCommandId);

// The command-line names in ReportKind order.
std::vector<std::string> ReportKindNames();
// The report kind of a command-line name, or -1.
int ReportKindFromName(std::string_view name);
// Orientation a report kind prints in (portrait for an unknown kind).
int ReportOrientation(int nReportKind);

} // namespace wyn
