// SPDX-License-Identifier: MIT
// The table of report kinds: one row per kind, each row reaching its own
// report; the titles and file names derived from it, held against what each
// report's page really prints; and the selection guard the reports share.
#include "view/report_kinds.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bill/bill.h"
#include "document/wynprint_doc.h"
#include "draw/recording_dc.h"
#include "report_trace.h"
#include "reports/report_context.h"
#include "test_util.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::ReportDocument;
using test::TempDir;
using test::WriteFile;

TEST(ReportKinds, EveryKindIsFoundByItsNumberNameAndCommand) {
  std::set<std::string> names;
  std::set<int> commands;
  int nExpectedKind = 0;
  for (const ReportKindInfo& kind : ReportKinds()) {
    SCOPED_TRACE(kind.szName);
    // In ReportKind order, so the menus list the kinds as the table does.
    EXPECT_EQ(kind.nKind, nExpectedKind++);
    EXPECT_TRUE(names.insert(kind.szName).second);
    EXPECT_TRUE(commands.insert(kind.nCommandId).second);
    EXPECT_EQ(FindReportKind(kind.nKind), &kind);
    EXPECT_EQ(FindReportKindByName(kind.szName), &kind);
    EXPECT_EQ(FindReportKindByCommand(kind.nCommandId), &kind);
    EXPECT_EQ(ReportKindFromName(kind.szName), kind.nKind);
  }
  EXPECT_EQ(ReportKindNames(), (std::vector<std::string>{"invoice", "receipt", "connections", "month", "year"}));
  EXPECT_EQ(FindReportKind(5), nullptr);
  EXPECT_EQ(FindReportKindByName("graph"), nullptr);
  EXPECT_EQ(FindReportKindByCommand(57664), nullptr);
  EXPECT_EQ(ReportKindFromName(""), -1);
}

// A row that pointed at another kind's page routine, orientation or paging
// would print the wrong report: each job is checked by its title and page.
TEST(ReportKinds, EachRowPrintsItsOwnReport) {
  struct Expected {
    ReportKind nKind;
    const char* szTitle;
    const char* szPage; // the page record of the first page
  };
  ReportDocument doc(2013, 7, "[ZANIP]\nEnable=1\n");
  for (int i = 0; i < 60; ++i)
    doc.AddLine(kindCheap, CTime::FromLocal(2013, 7, 1 + i % 28, 10, i % 60, 0), 60, 0.5f);
  CWynPrintView view(&doc.Doc());
  for (const Expected& e : {Expected{reportInvoice, "Invoice for July 2013", "page 1 1980 2870"},
                            Expected{reportReceipt, "Receipt for July 2013", "page 1 1980 2870"},
                            Expected{reportConnections, "Connection Charges for July 2013",
                                     "page 1 1980 2870"},
                            Expected{reportMonthGraph, "Graph of Connections for July 2013",
                                     "page 1 2870 1980"},
                            Expected{reportYearGraph, "Graph of Connections for 2013", "page 1 2870 1980"}}) {
    const ReportKindInfo& kind = *FindReportKind(e.nKind);
    SCOPED_TRACE(kind.szName);
    CRecordingPrintTarget target;
    const PrintJobResult result = view.PrintReport(e.nKind, target);
    EXPECT_EQ(result.nPages, kind.bPaged ? 2u : 1u);
    EXPECT_EQ(target.GetOrientation(), kind.nOrientation);
    const std::string trace = target.GetTrace();
    EXPECT_EQ(trace.substr(0, trace.find('\n')), e.szPage);
    EXPECT_EQ(test::TextsEqual(ParseTrace(trace), e.szTitle).size(), kind.bPaged ? 2u : 1u);
  }
}

// The guard puts back what was selected before its first selection of each
// kind, however many selections came after and whichever way the scope ends.
TEST(SelectionGuard, PutsBackWhatWasSelectedBefore) {
  CRecordingDC dc;
  CFont before;
  CreateCourierFont(before, 40, FW_NORMAL);
  CPen penBefore(PS_DOT, 1, RGB(1, 2, 3));
  dc.SelectObject(&before);
  dc.SelectObject(&penBefore);
  CFont a, b;
  CreateCourierFont(a, 60, FW_BOLD);
  CreateCourierFont(b, 45, FW_BOLD);
  CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
  try {
    CSelectionGuard guard(dc);
    guard.Select(&a);
    guard.Select(&pen);
    guard.Select(&b);
    EXPECT_EQ(dc.CurrentFont().lfHeight, 45);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(dc.SelectObject(static_cast<CFont*>(nullptr)), &before);
  EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), &penBefore);

  // A guard that selected nothing puts nothing back.
  dc.SelectObject(&a);
  { CSelectionGuard unused(dc); }
  EXPECT_EQ(dc.CurrentFont().lfHeight, 60);
}


// Every text a job of nKind draws on its pages.
std::vector<std::string> DrawnTexts(CWynPrintView& view, int nKind) {
  CRecordingPrintTarget target;
  const PrintJobResult result = view.PrintReport(nKind, target);
  EXPECT_EQ(result.outcome, PrintOutcome::completed);
  std::vector<std::string> texts;
  for (const TraceRecord& record : ParseTrace(target.GetTrace()))
    if (record.kind == TraceRecord::Kind::text)
      texts.push_back(record.strText);
  return texts;
}

TEST(ReportKindsTest, TitleIsTheLineThePagePrints) {
  struct Case {
    const char* szBill;
    ReportKind nKind;
    const char* szTitle;
  };
  const Case cases[] = {
      {"Jul13.mbf", reportInvoice, "Invoice for July 2013"},
      {"Jul13.mbf", reportReceipt, "Receipt for July 2013"},
      {"Jul13.mbf", reportConnections, "Connection Charges for July 2013"},
      {"Jul13.mbf", reportMonthGraph, "Graph of Connections for July 2013"},
      {"Jul13.mbf", reportYearGraph, "Graph of Connections for 2013"},
      {"Dec08.mbf", reportYearGraph, "Graph of Connections for 2008"},
      {"Jan10.mbf", reportInvoice, "Invoice for January 2010"},
  };
  TempDir dir;
  WriteFile(dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n[File]\nPath=" + dir.Get().string() + "/\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szTitle);
    WriteFile(dir.Path(c.szBill), "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n"
                                  "Mon 01 Jul 13 10:30    15 dialup   cheap     0.75\n");
    CWynPrintDoc doc(dir.Path("billing.ini"));
    ASSERT_TRUE(doc.OnOpenDocument(dir.Path(c.szBill)));
    const ReportKindInfo* pKind = FindReportKind(c.nKind);
    ASSERT_NE(pKind, nullptr);
    EXPECT_EQ(ReportTitle(*pKind, *doc.m_pBill), c.szTitle);
    CWynPrintView view(&doc);
    const std::vector<std::string> texts = DrawnTexts(view, c.nKind);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.szTitle), texts.end());
  }
}

TEST(ReportKindsTest, FileNames) {
  struct Case {
    const char* szBill;
    ReportKind nKind;
    const char* szExtension;
    const char* szName;
  };
  const Case cases[] = {
      {"/home/j/bills/Jul13.mbf", reportInvoice, ".pdf", "Jul13-invoice.pdf"},
      {"Jul13.iuf", reportReceipt, ".pdf", "Jul13-receipt.pdf"},
      {"bills.2013/Dec08.mbf", reportConnections, ".png", "Dec08-connections.png"},
      {"./Jan10.MBF", reportMonthGraph, ".svg", "Jan10-month.svg"},
      {"old-Jun09.mbf", reportYearGraph, ".trace", "old-Jun09-year.trace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szBill);
    EXPECT_EQ(ReportFileName(c.szBill, *FindReportKind(c.nKind), c.szExtension), c.szName);
  }
  EXPECT_EQ(BillBaseName("/home/j/bills/Jul13.mbf"), "Jul13");
}

} // namespace
} // namespace wyn
