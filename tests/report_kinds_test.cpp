// SPDX-License-Identifier: MIT
// The table of report kinds: the titles and file names derived from it, held
// against what each report's page really prints.
#include "view/report_kinds.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/wynprint_doc.h"
#include "draw/recording_dc.h"
#include "test_util.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::TempDir;
using test::WriteFile;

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
