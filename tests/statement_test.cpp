// SPDX-License-Identifier: MIT
// The yearly statement: its model on the sample year against what dump and
// the printed invoices say, its text, JSON and CSV forms, its page, and the
// statement command of wynprint-cli.
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bill/calendar.h"
#include "document/bill_json.h"
#include "document/month_check.h"
#include "document/wynprint_doc.h"
#include "document/year_statement.h"
#include "draw/recording_dc.h"
#include "reports/statement.h"
#include "report_trace.h"
#include "test_util.h"
#include "view/print_info.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;

// The sample bills and their settings live in the source tree's examples folder. The tests copy
// files from it but never write to it.
const std::string kExamples = std::string(WYN_SOURCE_DIR) + "/examples";
const std::string kSettings = kExamples + "/billing.ini";

// Runs wynprint-cli with the examples' settings. The arguments are appended as given, so callers
// quote any path that needs it.
std::string Cli(const std::string& args) {
  return std::string(WYN_CLI) + " --settings " + ShellQuote(kSettings) + " " + args;
}

// One path per non-empty entry of kMonthAbbreviations, named like "Jan13.mbf". The year test reads
// entry i as month i + 1.
std::vector<std::string> SampleBills() {
  std::vector<std::string> bills;
  for (const char* szMonth : kMonthAbbreviations)
    if (*szMonth)
      bills.push_back(kExamples + "/" + szMonth + "13.mbf");
  return bills;
}

// The sample year as a person might keep it: February's files lost, and
// May's text bill, which adds up as it comes, stating a usage charge of
// 13.80 for lines of 13.08.
class SampleYearFolder {
public:
  // Copies every .mbf and .iuf file except those whose names start with "Feb13". It then replaces
  // May13.mbf with the test-data bill that states the wrong usage charge.
  SampleYearFolder() {
    for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
      const std::string name = entry.path().filename().string();
      if ((entry.path().extension() == ".mbf" || entry.path().extension() == ".iuf") &&
          name.rfind("Feb13", 0) != 0)
        fs::copy_file(entry.path(), m_dir.Get() / name);
    }
    fs::copy_file(std::string(WYN_TEST_DATA) + "/statement/usage_charge_May13.mbf", m_dir.Get() / "May13.mbf",
                  fs::copy_options::overwrite_existing);
  }
  std::string Bills() const { return ShellQuote(m_dir.Get().string()) + "/*.mbf"; }
  // Keeps sample-year order and skips months that were not copied, so February is absent from the
  // result.
  std::vector<std::string> BillPaths() const {
    std::vector<std::string> paths;
    for (const std::string& bill : SampleBills()) {
      const std::string path = m_dir.Path(fs::path(bill).filename().string());
      if (fs::exists(path))
        paths.push_back(path);
    }
    return paths;
  }

private:
  test::TempDir m_dir;
};

// A month that fails to check or to be added fails the test but does not stop it. The statement is
// still built from the remaining months.
CStatement StatementOf(const std::vector<std::string>& paths, const CBillSettings& settings) {
  CStatement statement;
  for (const std::string& path : paths) {
    const MonthCheck month = CheckMonth(path, settings);
    EXPECT_TRUE(month.IsChecked()) << path;
    if (month.IsChecked()) {
      EXPECT_TRUE(statement.AddMonth(path, month)) << path;
    }
  }
  return statement;
}

// An amount text of the invoice ("12.34", "-0.05") in pennies, read the way
// a person reads the paper.
int64_t PenniesOfText(const std::string& text) {
  // Exactly two digits must follow the dot. Dropping the dot turns "12.34" into 1234 and "-0.05"
  // into "-005", which stoll reads as -5.
  const size_t dot = text.find('.');
  EXPECT_EQ(dot + 3, text.size()) << text;
  std::string digits = text;
  digits.erase(dot, 1);
  return std::stoll(digits);
}

// The seven amounts of the invoice of the month at path, in the order it
// prints them down the page (connection charges, surcharge, vattable, VAT,
// subtotal, non-vattable, total), as printed.
std::vector<std::string> PrintedInvoiceAmounts(const std::string& path) {
  // Draws the month's totals page on an A4 portrait area in MM_LOMETRIC. It keeps the
  // right-aligned texts at x = 1680 (1980 - 300), which is the amount column, and skips that
  // column's heading. The amounts are collected in drawing order.
  CWynPrintDoc doc(kSettings);
  EXPECT_TRUE(doc.OnOpenDocument(path));
  CWynPrintView view(&doc);
  CRecordingDC dc;
  dc.SetMapMode(MM_LOMETRIC);
  CPrintInfo info;
  info.m_rectDraw = CRect{0, 0, 1980, -2870};
  view.PrintTotalsPage(&dc, &info, "Invoice for ");
  std::vector<std::string> amounts;
  for (const TraceRecord& r : test::Texts(ParseTrace(dc.GetTrace())))
    if (r.strAlign == "right" && r.x == 1980 - 300 && r.strText != "Cost(\xC2\xA3)")
      amounts.push_back(r.strText);
  EXPECT_EQ(amounts.size(), 7u) << path;
  return amounts;
}

TEST(Statement, SampleYearMonthsAreDumpsTotalsAndTheYearIsTheInvoicesAddedUp) {
  // The settings come from a document built on the examples' profile, the same profile every
  // invoice below is printed with.
  const CWynPrintDoc settingsDoc(kSettings);
  const CBillSettings& settings = *settingsDoc.m_pSettings;
  const CStatement statement = StatementOf(SampleBills(), settings);
  ASSERT_EQ(statement.GetYears().size(), 1u);
  const StatementYear& year = statement.GetYears()[0];
  EXPECT_EQ(year.nYear, 2013);
  EXPECT_TRUE(year.Missing().empty());
  const Json json = StatementYearJson(year);

  // The invoice prints, top to bottom: connection, surcharge, vattable,
  // VAT, subtotal, non-vattable, total; the statement's order is another.
  const std::map<std::string, size_t> printedAt = {
      {"connectionCharges", 0}, {"surcharge", 1}, {"vattableCharges", 2}, {"vat", 3},
      {"subtotal", 4},          {"nonVattableCharges", 5}, {"total", 6}};
  std::map<std::string, int64_t> paperSums;
  std::map<std::string, int64_t> minuteSums;
  // Each of the twelve sample months is compared three ways: its totals against the dump's, its
  // printed amounts summed as pennies, and its verdict against CheckMonth.
  for (size_t i = 0; i < 12; ++i) {
    const std::string path = SampleBills()[i];
    CWynPrintDoc doc(kSettings);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // BillJson over the opened bill is the totals object the dump gives. Each statement month must
    // equal it exactly, including its key set.
    const Json dumped = BillJson(path, doc.GetOpenResult(), *doc.m_pBill)["totals"];
    EXPECT_EQ(json["months"][i]["totals"], dumped) << path;
    EXPECT_EQ(json["months"][i]["month"], i + 1);
    EXPECT_EQ(json["months"][i]["present"], true);
    for (const char* key : {"cheapMinutes", "peakMinutes", "internetMinutes"})
      minuteSums[key] += dumped[key].get<int64_t>();

    const std::vector<std::string> printed = PrintedInvoiceAmounts(path);
    ASSERT_EQ(printed.size(), 7u);
    // printedAt maps each statement key to its place on the paper. This lets page order differ
    // from the statement's key order.
    for (const auto& [key, at] : printedAt)
      paperSums[key] += PenniesOfText(printed[at]);

    const MonthCheck check = CheckMonth(path, settings);
    EXPECT_EQ(json["months"][i]["addsUp"], check.check.AddsUp()) << path;
  }
  // llround after multiplying by 100 avoids a result like 1978.9999 truncating a penny. The year's
  // total must equal the printed pennies added up.
  for (const auto& [key, nPennies] : paperSums)
    EXPECT_EQ(std::llround(json["total"][key].get<double>() * 100.0), nPennies) << key;
  // Minutes are whole numbers, so the year's minute totals must match the dumped minutes exactly.
  for (const auto& [key, nMinutes] : minuteSums)
    EXPECT_EQ(json["total"][key], nMinutes) << key;
  // The same keys as a month's totals, in the same order.
  std::vector<std::string> totalKeys, monthKeys;
  for (const auto& item : json["total"].items())
    totalKeys.push_back(item.key());
  for (const auto& item : json["months"][0]["totals"].items())
    monthKeys.push_back(item.key());
  EXPECT_EQ(totalKeys, monthKeys);
}

TEST(Statement, PenniesAreTheInvoicesPrintedAmounts) {
  const struct {
    const char* name;
    float fAmount;
    bool bExact;
    int64_t nPennies;
  } cases[] = {
      {"zero", 0.0f, true, 0},
      {"pennies", 19.79f, true, 1979},
      {"half penny rounds as printf does", 0.125f, true, 12},
      {"float just under a half", 1.005f, true, 100},
      {"negative", -0.05f, true, -5},
      {"negative zero", -0.001f, true, 0},
      {"large", 1048576.5f, true, 104857650},
      {"beyond sixteen digits", 1e20f, false, 0},
      {"infinite", std::numeric_limits<float>::infinity(), false, 0},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false, 0},
  };
  for (const auto& c : cases) {
    // The -999 seed and the guard leave nPennies unchecked when the result is not exact. Only
    // exact cases promise a value.
    int64_t nPennies = -999;
    // 1.005f is stored just under 1.005, so it prints 1.00. 0.125 is an exact tie and goes to the
    // even 0.12. -0.001 rounds to zero pennies. Infinity, NaN, and values beyond sixteen digits
    // have no exact penny value.
    EXPECT_EQ(PenniesAsPrinted(c.fAmount, &nPennies), c.bExact) << c.name;
    if (c.bExact) {
      EXPECT_EQ(nPennies, c.nPennies) << c.name;
    }
  }
  EXPECT_EQ(PenniesText(0), "0.00");
  // Negative amounts keep their sign before the leading zero: -5 pennies becomes "-0.05".
  EXPECT_EQ(PenniesText(-5), "-0.05");
  EXPECT_EQ(PenniesText(123450), "1234.50");
}

TEST(Statement, YearSumsAddWhatIsPrintedNotTheFloats) {
  // Twelve invoices each printing 0.12 (0.125 rounds to even) come to 1.44 on
  // paper, where the single-precision sum would print 1.50.
  CPrintedSum sum;
  // Each Add contributes 12 pennies, the printed 0.12, so twelve adds make 144 pennies, shown as
  // "1.44".
  for (int i = 0; i < 12; ++i)
    sum.Add(0.125f);
  EXPECT_TRUE(sum.IsExact());
  EXPECT_EQ(sum.Text(), "1.44");
  EXPECT_EQ(sum.ToJson().dump(), "1.44");

  CPrintedSum whole;
  whole.Add(2.0f);
  whole.Add(3.0f);
  // A whole number of pounds dumps as a JSON integer, so 2 plus 3 gives "5", not "5.00".
  EXPECT_EQ(whole.ToJson().dump(), "5");

  // A month printing "inf" leaves no exact sum: the year says so as the
  // month does.
  CPrintedSum infinite;
  // Once an amount has no exact penny value, the sum stays inexact. Its text and its JSON both
  // become the string "inf".
  infinite.Add(1.0f);
  infinite.Add(std::numeric_limits<float>::infinity());
  EXPECT_FALSE(infinite.IsExact());
  EXPECT_EQ(infinite.Text(), "inf");
  EXPECT_EQ(infinite.ToJson(), "inf");
}

class StatementOfFolder : public testing::Test {
protected:
  // The statement is built once per test from the folder's eleven bills. Tests that add months do
  // so on a copy.
  StatementOfFolder() {
    CWynPrintDoc doc(kSettings);
    m_statement = StatementOf(m_folder.BillPaths(), *doc.m_pSettings);
  }
  // at(0) throws if there is no year, so tests assert the year count first.
  const StatementYear& Year() const { return m_statement.GetYears().at(0); }

  SampleYearFolder m_folder;
  CStatement m_statement;
};

TEST_F(StatementOfFolder, MissingMonthAndWrongUsageChargeInEveryTextForm) {
  ASSERT_EQ(m_statement.GetYears().size(), 1u);
  EXPECT_EQ(Year().Missing(), std::vector<int>{2});
  // The sample's own May adds up: the finding is the changed usage charge.
  const CWynPrintDoc settingsDoc(kSettings);
  // The examples' own May adds up. May's failing verdict below therefore comes from the replaced
  // usage-charge bill.
  EXPECT_TRUE(CheckMonth(kExamples + "/May13.mbf", *settingsDoc.m_pSettings).check.AddsUp());
  const std::vector<int> wrong = Year().NotAddingUp();
  EXPECT_TRUE(std::find(wrong.begin(), wrong.end(), 5) != wrong.end());
  // months is indexed from zero, so index 4 is May.
  EXPECT_FALSE(Year().months[4].bAddsUp);
  EXPECT_EQ(Year().months[4].nFindings, 1);

  const Json json = StatementJson(m_statement.GetYears());
  const Json& year = json["years"][0];
  EXPECT_EQ(year["year"], 2013);
  EXPECT_EQ(year["missing"], Json::array({2}));
  // An absent month's JSON holds only its number and present: false.
  EXPECT_EQ(year["months"][1], Json({{"month", 2}, {"present", false}}));
  EXPECT_EQ(year["months"][4]["addsUp"], false);
  EXPECT_EQ(year["months"][4]["findings"], 1);

  const std::string csv = StatementCsv(m_statement.GetYears());
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "year,month,present,cheapMinutes,peakMinutes,internetMinutes,connectionCharges,surcharge,"
            "vattableCharges,nonVattableCharges,subtotal,vat,total,addsUp,findings");
  // An absent month's row has all twelve columns after "present" left empty, from cheapMinutes
  // through findings.
  EXPECT_NE(csv.find("\r\n2013,2,false,,,,,,,,,,,,\r\n"), std::string::npos) << csv;
  // May's row ends with its verdict and finding count, and June's row follows it on the next CRLF
  // line.
  EXPECT_NE(csv.find(",false,1\r\n2013,6,"), std::string::npos) << csv;
  // 1 header, 12 months, 1 total.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 14);
  const std::string totalRow = csv.substr(csv.rfind("2013,total,"));
  const std::string totalEnd = ",false," + std::to_string(Year().FindingCount()) + "\r\n";
  // The min guards substr when the total row is shorter than the expected ending. The row must end
  // with false and the year's finding count.
  EXPECT_EQ(totalRow.substr(totalRow.size() - std::min(totalRow.size(), totalEnd.size())), totalEnd);
  // sums[6] is the total column, which sits just before addsUp.
  EXPECT_NE(totalRow.find("," + Year().sums[6].Text() + ",false,"), std::string::npos) << totalRow;

  const std::string text = StatementText(m_statement.GetYears());
  // rfind with position 0 is a starts-with test: the title line must come first, followed by the
  // heading row.
  EXPECT_EQ(text.rfind("Statement for 2013\nMonth", 0), 0u) << text;
  EXPECT_NE(text.find("\nFebruary  missing\n"), std::string::npos) << text;
  // Only May's own line is searched, from its start to the next newline. The note must sit on that
  // line and use the singular "finding".
  const size_t may = text.find("\nMay ");
  ASSERT_NE(may, std::string::npos);
  EXPECT_NE(text.substr(may, text.find('\n', may + 1) - may).find("  does not add up (1 finding)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nMissing: February\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n2013 "), std::string::npos) << text;
  // The year line shows the total followed directly by the counts of missing months and of months
  // that do not add up.
  EXPECT_NE(text.find(" " + Year().sums[6].Text() + "  1 missing, "), std::string::npos) << text;
}

TEST_F(StatementOfFolder, AMonthIsStatedOnce) {
  CWynPrintDoc doc(kSettings);
  const std::string path = m_folder.BillPaths().front();
  const MonthCheck month = CheckMonth(path, *doc.m_pSettings);
  // A copy is used so the fixture's statement stays as built and can be compared after the refused
  // add.
  CStatement statement = m_statement;
  std::string statedFrom;
  // The same month under another path is refused. statedFrom is set to the path it was first
  // stated from, and the statement's JSON does not change.
  EXPECT_FALSE(statement.AddMonth(path + ".again", month, &statedFrom));
  EXPECT_EQ(statedFrom, path);
  EXPECT_EQ(StatementJson(statement.GetYears()), StatementJson(m_statement.GetYears()));
}

// The page of a year with February missing and July not adding up, drawn on
// an A4 portrait printable area.
class StatementPage : public testing::Test {
protected:
  StatementPage() {
    // The four faces are passed in this order as title, heading, small and body. Their heights, in
    // logical units, appear on the drawn texts.
    CreateCourierFont(m_title, 60, FW_BOLD);
    CreateCourierFont(m_heading, 45, FW_BOLD);
    CreateCourierFont(m_small, 35, FW_BOLD);
    CreateCourierFont(m_body, 40, FW_NORMAL);
    m_year.nYear = 2013;
    // Index 1, February, is absent. Every month has the same amounts, and cheap minutes run from
    // 100 upward so each month's row can be told apart.
    for (int i = 0; i < 12; ++i) {
      StatementMonth& m = m_year.months[static_cast<size_t>(i)];
      m.nMonth = i + 1;
      m.bPresent = i != 1;
      m.totals.nCheapMinutes = 100 + i;
      m.totals.nPeakMinutes = 10;
      m.totals.fConnectionCharges = 1.85f;
      m.totals.fSurcharge = 13.15f;
      m.totals.fVattableCharges = 5.0f;
      m.totals.fNonVattableCharges = 0.25f;
      m.totals.fSubtotal = 20.0f;
      m.totals.fVat = 3.5f;
      m.totals.fTotal = 23.75f;
    }
    m_year.months[6].bAddsUp = false;
    m_year.months[6].nFindings = 2;
    // The page prints the year's minutes from nMinutes as given, so the year row shows 1166.
    m_year.nMinutes = {1166, 110, 0};
    // Builds the sums the way a statement does, through each column's member pointer, for present
    // months only. Eleven months give 11 × 1.85 = 20.35, 11 × 3.50 = 38.50 and 11 × 23.75 =
    // 261.25.
    for (size_t c = 0; c < kStatementAmounts.size(); ++c)
      for (const StatementMonth& m : m_year.months)
        if (m.bPresent)
          m_year.sums[c].Add(m.totals.*kStatementAmounts[c].pAmount);
  }

  test::Trace Draw() {
    CRecordingDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    // The fonts go in the same order they were created, and the area is A4 portrait: 1980 wide and
    // 2870 high.
    DrawStatementPage(dc, {&m_title, &m_heading, &m_small, &m_body}, CRect{0, 0, 1980, -2870}, m_year);
    return ParseTrace(dc.GetTrace());
  }

  CFont m_title, m_heading, m_small, m_body;
  StatementYear m_year;
};

TEST_F(StatementPage, RulesOfTheBoxAndBothTables) {
  const test::Trace trace = Draw();
  std::vector<std::vector<int>> segments;
  for (const TraceRecord& r : test::Lines(trace)) {
    segments.push_back({r.x1, r.y1, r.x2, r.y2});
    // Every rule, the box included, is a solid pen three units wide.
    EXPECT_EQ(r.nPenWidth, 3);
    EXPECT_EQ(r.strStyle, "solid");
  }
  // Month rows are 50 apart. January is at -540, so December is at -540 - 11 × 50 = -1090, above
  // the year rule at -1140. The charges table repeats this starting at -1360.
  const std::vector<std::vector<int>> expected = {
      // the box
      {100, -200, 1880, -200},
      {1880, -200, 1880, -2240},
      {1880, -2240, 100, -2240},
      {100, -2240, 100, -200},
      // under the title
      {100, -400, 1880, -400},
      // minutes: under the headings, above and under the year
      {100, -530, 1880, -530},
      {100, -1140, 1880, -1140},
      {100, -1220, 1880, -1220},
      // charges likewise
      {100, -1350, 1880, -1350},
      {100, -1960, 1880, -1960},
      {100, -2040, 1880, -2040},
  };
  EXPECT_EQ(segments, expected);
}

TEST_F(StatementPage, TextsSitOnTheirLinesInTheInvoicesFaces) {
  const test::Trace trace = Draw();
  const struct {
    const char* text;
    size_t nth; // which of the records with that text, top to bottom
    int x, y;
    const char* align;
    int height, weight;
  } rows[] = {
      {"Statement for 2013", 0, 990, -270, "center", 60, 700},
      {"Month", 0, 140, -468, "left", 45, 700},
      {"Cheap", 0, 540, -418, "right", 45, 700},
      {"minutes", 2, 1020, -468, "right", 45, 700},
      {"Bill check", 0, 1080, -468, "left", 45, 700},
      {"Connection", 0, 540, -1238, "right", 45, 700},
      {"Surcharge", 0, 800, -1288, "right", 45, 700},
      {"VAT", 0, 1650, -1288, "right", 45, 700},
      {"Total", 0, 1840, -1288, "right", 45, 700},
      // January in both tables
      {"January", 0, 140, -540, "left", 40, 400},
      {"100", 0, 540, -540, "right", 40, 400},
      {"adds up", 0, 1080, -540, "left", 40, 400},
      {"January", 1, 140, -1360, "left", 40, 400},
      {"1.85", 0, 540, -1360, "right", 40, 400},
      {"3.50", 0, 1650, -1360, "right", 40, 400},
      {"23.75", 0, 1840, -1360, "right", 40, 400},
      // February is missing, in both tables
      {"February", 0, 140, -590, "left", 40, 400},
      {"missing", 0, 1080, -590, "left", 40, 400},
      {"missing", 1, 540, -1410, "right", 40, 400},
      // July does not add up: said above, marked below
      {"does not add up (2 findings)", 0, 1080, -840, "left", 40, 400},
      {"*", 0, 345, -1660, "left", 40, 400},
      // December, the last month
      {"December", 1, 140, -1910, "left", 40, 400},
      // the year's lines, bold
      {"2013", 0, 140, -1158, "left", 45, 700},
      {"1166", 0, 540, -1158, "right", 45, 700},
      {"1 missing, 1 does not add up", 0, 1080, -1158, "left", 45, 700},
      {"2013", 1, 140, -1978, "left", 45, 700},
      {"20.35", 0, 540, -1978, "right", 45, 700},
      {"38.50", 0, 1650, -1978, "right", 45, 700},
      {"261.25", 0, 1840, -1978, "right", 45, 700},
      // the notes
      {"Missing: February", 0, 140, -2070, "left", 40, 400},
      {"* Does not add up: July", 0, 140, -2120, "left", 40, 400},
  };
  for (const auto& row : rows) {
    const test::Trace found = test::TextsEqual(trace, row.text);
    // A missing text or too few copies stops this row before found[row.nth] is read.
    ASSERT_GT(found.size(), row.nth) << row.text;
    const TraceRecord& r = found[row.nth];
    EXPECT_EQ(r.x, row.x) << row.text;
    EXPECT_EQ(r.y, row.y) << row.text;
    EXPECT_EQ(r.strAlign, row.align) << row.text;
    EXPECT_EQ(r.strFace, "Courier New") << row.text;
    EXPECT_EQ(r.nFontHeight, row.height) << row.text;
    EXPECT_EQ(r.nWeight, row.weight) << row.text;
  }
  // February has no amounts and no minutes; only July is marked.
  EXPECT_EQ(test::TextsEqual(trace, "1.85").size(), 11u);
  // With two notes above it, the closing note sits on the third note line at -2170. The box ends
  // 70 below, at -2240.
  EXPECT_EQ(test::OneText(trace, "Amounts in \xC2\xA3 as the invoices print them; the year adds them up.").y,
            -2170);
  EXPECT_EQ(test::TextsEqual(trace, "*").size(), 1u);
  // Every text is inside the box.
  for (const TraceRecord& r : test::Texts(trace)) {
    EXPECT_LE(r.y, -200) << r.strText;
    EXPECT_GE(r.y, -2240) << r.strText;
  }
}

TEST_F(StatementPage, AYearThatAddsUpHasNoMarks) {
  // With February present and July adding up, the page has no notes. The year row says "all add
  // up".
  m_year.months[1].bPresent = true;
  m_year.months[6].bAddsUp = true;
  const test::Trace trace = Draw();
  EXPECT_TRUE(test::TextsEqual(trace, "missing").empty());
  EXPECT_TRUE(test::TextsEqual(trace, "*").empty());
  // The closing note moves up to -2070, where "Missing:" would have been. The box ends at -2140.
  EXPECT_EQ(test::OneText(trace, "all add up").y, -1158);
  EXPECT_EQ(test::OneText(trace, "Amounts in \xC2\xA3 as the invoices print them; the year adds them up.").y,
            -2070);
  // The box ends a row under the one note.
  EXPECT_TRUE(test::HasLine(trace, 1880, -2140, 100, -2140));
}

TEST_F(StatementPage, LongListsOfMonthsGoOnOverLines) {
  // Only February is left adding up. January and March through September do not, which gives eight
  // marks; July was already failing.
  for (size_t i = 0; i < 9; ++i)
    m_year.months[i].bAddsUp = i == 1;
  const test::Trace trace = Draw();
  const std::vector<std::pair<std::string, int>> expected = {
      {"Missing: February", -2070},
      {"* Does not add up: January, March, April, May,", -2120},
      {"June, July, August, September", -2170},
      {"Amounts in \xC2\xA3 as the invoices print them; the year adds them up.", -2220},
  };
  std::vector<std::pair<std::string, int>> notes;
  // The y and height filters keep the body-sized note lines and leave out the bold year row at
  // -1978.
  for (const TraceRecord& r : test::Texts(trace))
    if (r.y < -2000 && r.nFontHeight == 40)
      notes.emplace_back(r.strText, r.y);
  // The list of months wraps after a comma and continues 50 lower. Each extra line pushes the
  // closing note and the box edge down by one row.
  EXPECT_EQ(notes, expected);
  EXPECT_TRUE(test::HasLine(trace, 1880, -2290, 100, -2290));
  EXPECT_EQ(test::TextsEqual(trace, "*").size(), 8u);
}

TEST(StatementCommand, FormatsOfTheSampleYearFolder) {
  const SampleYearFolder folder;
  const auto json = RunCommand(Cli("statement --json " + folder.Bills()));
  // Missing or failing months are reported in the output but do not change the exit status.
  EXPECT_EQ(json.exitCode, 0) << json.err; // findings are data
  const Json parsed = Json::parse(json.out);
  EXPECT_EQ(parsed["years"][0]["missing"], Json::array({2}));
  EXPECT_EQ(parsed["years"][0]["months"][4]["addsUp"], false);

  const auto csv = RunCommand(Cli("statement --csv " + folder.Bills()));
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_NE(csv.out.find("\r\n2013,2,false,"), std::string::npos);
  EXPECT_NE(csv.out.find("\r\n2013,total,"), std::string::npos);

  const auto text = RunCommand(Cli("statement " + folder.Bills()));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("\nFebruary  missing\n"), std::string::npos) << text.out;
}

// Each form is written once to standard output and once into a file. The file must match standard
// output exactly, and standard output must be empty when -o is given.
TEST(StatementCommand, TextFormsIntoFilesAsOnStandardOutput) {
  const test::TempDir dir;
  const std::string bills = kExamples + "/Jan13.mbf " + kExamples + "/Mar13.mbf";
  const struct {
    const char* name;
    const char* options; // on standard output
    const char* file;    // the same into this file
  } cases[] = {
      {"table", "", "statement.txt"},
      {"json by option", "--json", "--json -o statement.out"},
      {"json by name", "--json", "-o statement.json"},
      {"csv by name", "--csv", "-o statement.CSV"},
      // An option and a name of another form are refused (ExitStatuses).
      {"the option with its own name", "--csv", "--csv -o statement.csv"},
  };
  for (const auto& c : cases) {
    const auto out = RunCommand(Cli("statement " + std::string(c.options) + " " + bills));
    ASSERT_EQ(out.exitCode, 0) << c.name << out.err;
    // A file spec without "-o " has it added. The last word is replaced by a quoted path in the
    // temporary folder, and the words before it are kept as options.
    std::string file = c.file;
    if (file.find("-o ") == std::string::npos)
      file = "-o " + file;
    const std::string path = dir.Path(file.substr(file.rfind(' ') + 1));
    const auto written = RunCommand(Cli("statement " + bills + " " + file.substr(0, file.rfind(' ') + 1) +
                                        ShellQuote(path)));
    ASSERT_EQ(written.exitCode, 0) << c.name << written.err;
    EXPECT_EQ(written.out, "") << c.name;
    EXPECT_EQ(test::ReadFile(path), out.out) << c.name;
  }
}

TEST(StatementCommand, ExitStatuses) {
  const test::TempDir dir;
  const struct {
    const char* name;
    std::string args;
    int exitCode;
    const char* err; // a part of standard error
  } cases[] = {
      {"one bill cannot be opened, the others are stated",
       "statement " + kExamples + "/Jan13.mbf " + dir.Path("Feb13.mbf") + " " + kExamples + "/Mar13.mbf", 1,
       "Feb13"},
      {"json and csv", "statement --json --csv " + kExamples + "/Jan13.mbf", 2, "excludes"},
      {"json into pages", "statement --json " + kExamples + "/Jan13.mbf -o " + dir.Path("s.pdf"), 2, "--json"},
      {"png to standard output", "statement --format png " + kExamples + "/Jan13.mbf", 2, "-o FILE.png"},
      {"csv into a json name", "statement --csv " + kExamples + "/Jan13.mbf -o " + dir.Path("s.json"), 2,
       "s.json: the name says json, --csv writes csv"},
      {"json into a csv name", "statement --json " + kExamples + "/Jan13.mbf -o " + dir.Path("s.CSV"), 2,
       "s.CSV: the name says csv, --json writes json"},
      {"no bill", "statement", 2, "BILL"},
      {"both files of one month", "statement " + kExamples + "/Jan13.mbf " + kExamples + "/Jan13.iuf", 0, ""},
      {"one month from two folders, the first stays",
       "statement " + kExamples + "/Jan13.mbf " + dir.Path("Jan13.mbf"), 0,
       "Jan13.mbf: January 2013 is stated already from "},
  };
  // This bill has only a header line for January 2013. The last case uses it as a second January
  // from another folder.
  test::WriteFile(dir.Path("Jan13.mbf"), "Forums bill produced by the admin program Fri Feb 01 06:00:00 2013\n");
  for (const auto& c : cases) {
    const auto result = RunCommand(Cli(c.args));
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << c.name << "\n" << result.err;
    // When one bill cannot be opened, the others are still stated, and the absent month shows as
    // missing.
    if (c.exitCode == 1) {
      EXPECT_NE(result.out.find("January "), std::string::npos) << c.name;
      EXPECT_NE(result.out.find("March "), std::string::npos) << c.name;
      EXPECT_NE(result.out.find("February  missing"), std::string::npos) << c.name;
    }
    if (c.exitCode == 0 && !*c.err) {
      EXPECT_EQ(result.err, "") << c.name;
    }
    // Refused commands create neither of the named output files.
    if (c.exitCode == 2) {
      EXPECT_FALSE(std::filesystem::exists(dir.Path("s.json"))) << c.name;
      EXPECT_FALSE(std::filesystem::exists(dir.Path("s.CSV"))) << c.name;
    }
  }
}

TEST(StatementCommand, PdfPageATraceAndTwoYears) {
  // "command -v" fails if any of the three poppler tools is missing, and the test is then skipped.
  if (RunCommand("command -v pdftotext pdfdetach pdfinfo").exitCode != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  const SampleYearFolder folder;
  const test::TempDir dir;
  const std::string pdf = dir.Path("statement.pdf");
  const auto run = RunCommand(Cli("statement " + folder.Bills() + " -o " + ShellQuote(pdf)));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // When writing a file, standard output carries only the file's path.
  EXPECT_EQ(run.out, pdf + "\n");

  const auto json = RunCommand(Cli("statement --json " + folder.Bills()));
  const Json year = Json::parse(json.out)["years"][0];
  const std::string text = RunCommand("pdftotext -layout " + ShellQuote(pdf) + " -").out;
  EXPECT_NE(text.find("Statement for 2013"), std::string::npos) << text;
  // The JSON total may dump as "261.25", "5" or "1.5". It is padded to two decimals to match how
  // the page prints it.
  std::string total = year["total"]["total"].dump();
  if (total.find('.') == std::string::npos)
    total += ".00";
  else if (total.size() - total.find('.') == 2)
    total += "0";
  EXPECT_NE(text.find(total), std::string::npos) << total << "\n" << text;
  EXPECT_NE(text.find("Missing: February"), std::string::npos) << text;
  EXPECT_NE(text.find("does not add up"), std::string::npos) << text;
  EXPECT_NE(RunCommand("pdfinfo " + ShellQuote(pdf)).out.find("Statement for 2013"), std::string::npos);
  EXPECT_EQ(RunCommand("pdfdetach -list " + ShellQuote(pdf)).out, "1 embedded files\n1: statement-2013.json\n");
  // -saveall writes into the working folder, so the command first changes into the temporary
  // folder.
  RunCommand("cd " + ShellQuote(dir.Get().string()) + " && pdfdetach -saveall statement.pdf");
  EXPECT_EQ(Json::parse(test::ReadFile(dir.Path("statement-2013.json"))), year);

  // The page's trace is the one the page routine draws.
  const auto trace = RunCommand(Cli("statement " + folder.Bills() + " --format trace -o -"));
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  EXPECT_EQ(test::TextsEqual(ParseTrace(trace.out), "Statement for 2013").size(), 1u);

  // Two years: a page and an attached file each, in order of year.
  test::WriteFile(dir.Path("Jan14.mbf"), "Forums bill produced by the admin program Sat Feb 01 06:00:00 2014\n");
  const std::string both = dir.Path("both.pdf");
  // 2014 is given before the 2013 bills on the command line. The pages and attachments still come
  // out in year order.
  const auto two = RunCommand(Cli("statement " + ShellQuote(dir.Path("Jan14.mbf")) + " " + folder.Bills() +
                                  " -o " + ShellQuote(both)));
  ASSERT_EQ(two.exitCode, 0) << two.err;
  EXPECT_TRUE(std::regex_search(RunCommand("pdfinfo " + ShellQuote(both)).out, std::regex("\nPages: +2\n")));
  EXPECT_EQ(RunCommand("pdfdetach -list " + ShellQuote(both)).out,
            "2 embedded files\n1: statement-2013.json\n2: statement-2014.json\n");
  const std::string bothText = RunCommand("pdftotext " + ShellQuote(both) + " -").out;
  EXPECT_LT(bothText.find("Statement for 2013"), bothText.find("Statement for 2014"));
}

} // namespace
} // namespace wyn
