// SPDX-License-Identifier: MIT
// The five report kinds, listed once: everything that differs between them
// for the view, the desktop program's menu and the command-line tool.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/file_target.h"
#include "draw/print_target.h"

namespace wyn {

class CBill;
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

// What a report's title line names after its prefix: the bill's month and
// year ("July 2013") or the year alone ("2013").
enum class ReportTitlePeriod { month, year };

struct ReportKindInfo {
  ReportKind nKind;
  const char* szName;     // on the command line: "invoice", ...
  int nCommandId;         // the menu command that prints it
  ReportMenu menu;
  const char* szMenuText; // the command's text, with its mnemonic
  int nOrientation;       // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  bool bPaged;            // runs over pages while lines remain; else one page
  const char* szTitlePrefix;      // "Invoice for ", ... as the page's title line begins
  ReportTitlePeriod titlePeriod;  // what follows the prefix
  // The view's page routine for one page of the report; kind is this row.
  void (*pfnPrintPage)(CWynPrintView& view, const ReportKindInfo& kind, CDC* pDC,
                       CPrintInfo* pInfo);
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

// The report's own title line for bill, as its page prints it ("Invoice for
// July 2013", "Graph of Connections for 2013"), in the bill's Windows-1252.
std::string ReportTitle(const ReportKindInfo& kind, const CBill& bill);

// The base name of a bill: its file name less the four-character extension
// ("Jul13" for /bills/Jul13.mbf).
std::string BillBaseName(const std::string& strBillPath);

// The name a file of this report of the bill at strBillPath is given:
// the bill's base name, "-", the command-line name and strExtension ("Jul13-invoice.pdf" for
// /bills/Jul13.mbf and ".pdf").
std::string ReportFileName(const std::string& strBillPath, const ReportKindInfo& kind,
                           const std::string& strExtension);

// What a PDF of the report of the bill opened from strBillPath says of
// itself: the report's title line (UTF-8) and, when json is given, the bill
// as the embedded file BASE.json (application/json), whose bytes json gives
// when the writer asks for them.
PdfDocumentInfo ReportPdfInfo(const ReportKindInfo& kind, const CBill& bill, const std::string& strBillPath,
                              std::function<std::string()> json = {});

} // namespace wyn
