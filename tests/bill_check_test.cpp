// SPDX-License-Identifier: MIT
// The bill check: one fixture bill per finding with the figures it must
// show, the monthly totals' examples that add up, and the rules of the
// amounts checked on bills held in memory.
#include "bill/bill_check.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "document/month_check.h"
#include "platform/file.h"
#include "settings/bill_settings.h"
#include "test_util.h"
#include "worked_example.h"

namespace wyn {
namespace {

// A finding as the table prints it: kind, where, and both figures as
// "name value".
struct Row {
  // Kind comes from CheckKindName and where is copied from strWhere. The first and second figures
  // are each built as name, a space and value, so "stated 1.95" is name "stated" with value
  // "1.95".
  std::string kind, where, first, second;
  // The defaulted comparison compares all four strings in order, which lets EXPECT_EQ compare
  // whole vectors of rows.
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this overload through argument-dependent lookup, so a failed comparison prints
// each row as its four fields instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.kind << " | " << r.where << " | " << r.first << " | " << r.second << "}";
}

// Findings keeps check.findings in its original order but leaves out every entry with bNote set.
// Expectations built on it therefore see only real findings, and the notes written in computed
// mode are checked by index in their own test.
std::vector<Row> Findings(const BillCheck& check) {
  std::vector<Row> rows;
  for (const CheckFinding& f : check.findings)
    if (!f.bNote)
      rows.push_back({CheckKindName(f.nKind), f.strWhere, f.first.strName + " " + f.first.strValue,
                      f.second.strName + " " + f.second.strValue});
  return rows;
}

// bInternet becomes 1 or 0 in m_bZanIPEnable, and the adds-up cases expect bComputedMode to equal
// it. The start date defaults to midnight on 6 October 1995, the same value as kStart.
CBillSettings Settings(bool bInternet, CTime start = CTime::FromLocal(1995, 10, 6, 0, 0, 0)) {
  CBillSettings settings;
  settings.m_bZanIPEnable = bInternet ? 1 : 0;
  settings.m_timeZanIPStart = start;
  return settings;
}

// ---- One fixture per finding ---------------------------------------------

struct FixtureCase {
  const char* name;
  const char* file; // under tests/data/check
  std::vector<Row> findings;
};

class CheckFixture : public testing::TestWithParam<FixtureCase> {};

// Every fixture is checked in file mode, so the bill's own stated amounts are the reference.
TEST_P(CheckFixture, FindsWhatIsWrongWithItsFigures) {
  const FixtureCase& c = GetParam();
  const CBillSettings settings = Settings(false); // file mode: the bill's own amounts
  const MonthCheck month = CheckMonth(std::string(WYN_TEST_DATA "/check/") + c.file, settings);
  // ASSERT ends the test when the file could not be checked, so none of the later expectations
  // read an unchecked result.
  ASSERT_TRUE(month.IsChecked());
  EXPECT_TRUE(month.check.bAmountsStated);
  EXPECT_FALSE(month.check.bComputedMode);
  EXPECT_EQ(Findings(month.check), c.findings);
  // Each fixture lists at least one finding, so no fixture may add up.
  EXPECT_FALSE(month.check.AddsUp());
}

// The fixtures are the worked example of the text bill with one fault each;
// its amounts otherwise add up (usage 1.85, subtotal 20.00, VAT 3.50).
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CheckFixture,
    testing::Values(
        FixtureCase{"UsageCharge", "usage_charge_Jul13.mbf",
                    {{"usage-charge", "Usage Charge", "stated 1.95", "lines 1.85"}}},
        FixtureCase{"Vat", "vat_Jul13.mbf",
                    {{"vat", "VAT", "stated 3.60", "17.5% of 20.00 = 3.50"}}},
        // "12346.25" reads as 2346.25, which the invoice then adds.
        FixtureCase{"MisreadAmount",
                    "misread_amount_Jul13.mbf",
                    {{"misread-amount", "non-vattable Charges", "written 12346.25", "read 2346.25"},
                     {"total", "Total", "invoice 2369.75", "stated amounts 12369.75"}}},
        FixtureCase{"DuplicateStart", "duplicate_start_Jul13.mbf",
                    {{"duplicate-start", "Mon  1 Jul 2013 10:30", "first 15m 0.75",
                      "again 15m 0.75"}}},
        FixtureCase{"Overlap", "overlap_Jul13.mbf",
                    {{"overlap", "Mon  1 Jul 2013 10:40", "starts 10:40", "previous ends 10:45"}}},
        FixtureCase{"OtherYear", "other_year_Jul13.mbf",
                    {{"other-year", "Fri  6 Jul 2012 20:05", "year 2012", "bill 2013"}}},
        // The archive beside it holds a connection of 30 June.
        FixtureCase{"OtherMonth", "other_month_Jul13.mbf",
                    {{"other-month", "Sun 30 Jun 2013 23:50", "month 2013-06", "bill 2013-07"}}},
        FixtureCase{"NegativeCost", "negative_cost_Jul13.mbf",
                    {{"negative-cost", "Thu  4 Jul 2013 11:00", "cost -0.25", "duration 5m"}}},
        FixtureCase{"CostWithoutDuration", "cost_without_duration_Jul13.mbf",
                    {{"cost-without-duration", "Thu  4 Jul 2013 11:00", "duration 0m",
                      "cost 0.25"}}},
        // The archive beside it: the same connection at 1.30, and one more.
        FixtureCase{"ArchiveDiffers", "archive_differs_Jul13.mbf",
                    {{"archive-differs", "Wed  3 Jul 2013 21:10", "text 45m 1.20",
                      "archive 45m 1.30"},
                     {"archive-differs", "Fri  5 Jul 2013 22:00", "text none",
                      "archive 10m 0.17"}}},
        // "Ångström" written in UTF-8 prints as "Ã…ngstrÃ¶m" (Windows-1252 here).
        FixtureCase{"Utf8Text", "utf8_text_Jul13.mbf",
                    {{"utf8-text", "Sat  6 Jul 2013 20:05", "prints \xC3\x85ngstr\xC3\xB6m",
                      "meant \xC5ngstr\xF6m"}}}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return info.param.name; });

// ---- Bills that add up -----------------------------------------------------

struct AddsUpCase {
  // Name doubles as the GoogleTest parameter name printed by the instantiation's lambda, so it
  // must be a valid identifier and unique within the suite.
  const char* name;
  const char* path;
  bool bInternet;
  CTime start;
  // This is compared as a string with strInvoiceTotal, so it must be written exactly as the check
  // formats it, with two decimals.
  const char* invoiceTotal;
};

class CheckAddsUp : public testing::TestWithParam<AddsUpCase> {};

TEST_P(CheckAddsUp, WithNoFinding) {
  const AddsUpCase& c = GetParam();
  const CBillSettings settings = Settings(c.bInternet, c.start);
  const MonthCheck month = CheckMonth(c.path, settings);
  ASSERT_TRUE(month.IsChecked());
  // An empty row list still allows notes, because Findings drops them. In computed mode, a bill
  // VAT that differs from the invoice's therefore passes here.
  EXPECT_EQ(Findings(month.check), std::vector<Row>{});
  EXPECT_TRUE(month.check.AddsUp());
  // The same worked example gives 23.50 in file mode but 23.49 in computed mode, because the
  // invoice lowers 17.5% of 20.00 plus rounding to the penny differently from the bill's stated
  // VAT.
  EXPECT_EQ(month.check.strInvoiceTotal, c.invoiceTotal);
  EXPECT_EQ(month.check.bComputedMode, c.bInternet);
}

// This is the default start for most adds-up cases. Only the pro-rated and VAT cases in computed
// mode pass their own dates.
const CTime kStart = CTime::FromLocal(1995, 10, 6, 0, 0, 0);

// The text bill's worked example, and the monthly totals' examples written as
// text bills whose VAT is 17.5% rounded to the penny. In computed mode the
// invoice's own VAT (2.625 lowered to 2.62) differs from the bill's, which
// is no finding; in file mode 2.63 is within half a penny of 2.625.
INSTANTIATE_TEST_SUITE_P(
    Examples, CheckAddsUp,
    testing::Values(
        AddsUpCase{"WorkedExampleFileMode", WYN_TEST_DATA "/worked_example_Jul13.mbf", false,
                   kStart, "23.50"},
        AddsUpCase{"WorkedExampleComputedMode", WYN_TEST_DATA "/worked_example_Jul13.mbf", true,
                   kStart, "23.49"},
        AddsUpCase{"MinimumAfterStartMonth", WYN_TEST_DATA "/check/minimum_after_start_Jul13.mbf",
                   true, kStart, "17.62"},
        AddsUpCase{"MinimumAfterStartMonthFileMode",
                   WYN_TEST_DATA "/check/minimum_after_start_Jul13.mbf", false, kStart, "17.63"},
        AddsUpCase{"ProRatedFirstMonth", WYN_TEST_DATA "/check/prorated_first_month_Jun13.mbf",
                   true, CTime::FromLocal(2013, 6, 10, 0, 0, 0), "12.34"},
        AddsUpCase{"ProRatedFirstMonthFileMode",
                   WYN_TEST_DATA "/check/prorated_first_month_Jun13.mbf", false, kStart, "12.34"},
        AddsUpCase{"AboveMinimum", WYN_TEST_DATA "/check/above_minimum_Jul13.mbf", true, kStart,
                   "23.49"},
        AddsUpCase{"AboveMinimumFileMode", WYN_TEST_DATA "/check/above_minimum_Jul13.mbf", false,
                   kStart, "23.50"},
        AddsUpCase{"VatNotHalfPenny", WYN_TEST_DATA "/check/vat_not_half_penny_Jul13.mbf", true,
                   CTime::FromLocal(2013, 8, 1, 0, 0, 0), "14.50"},
        AddsUpCase{"VatNotHalfPennyFileMode", WYN_TEST_DATA "/check/vat_not_half_penny_Jul13.mbf",
                   false, kStart, "14.50"}),
    [](const testing::TestParamInfo<AddsUpCase>& info) { return info.param.name; });

// ---- Amounts, on bills in memory ------------------------------------------

struct MemoryBill {
  // Settings is declared and initialised before bill, so its address is valid when the constructor
  // body stores it in bill.m_pSettings. Because bill points into this same object, each test uses
  // a MemoryBill where it is built.
  CBillSettings settings;
  CBill bill;
  std::string text;
  // The parser fills these notes while reading, and CheckBill reads them back. They are what let
  // the check report lines that were dropped, ended the reading or were misread.
  TextBillNotes notes;
  BillCheck check;

  // The defaults are file mode and July 2013. Only the text cases dated in February pass a
  // different month.
  MemoryBill(std::string bytes, bool bInternet = false, int nMonth = 7)
      : settings(Settings(bInternet)), text(std::move(bytes)) {
    bill.m_pSettings = &settings;
    // The bill month is the first day of nMonth 2013. A line in another month stops the parse, and
    // the parse-stopping cases then report reading-ended.
    bill.m_timeMonth = CTime::FromLocal(2013, nMonth, 1, 0, 0, 0);
    CTextReader reader(text);
    // Passing &notes is the only difference from the plain parse in CheckText, which checks that
    // collecting notes leaves the parsed bill unchanged.
    bill.ParseBillText(reader, &notes);
    // The check gets the parse notes and a null second member.
    check = CheckBill(bill, BillCheckInput{&notes, nullptr});
  }
};

// Amounts builds one peak dialup line costing exactly the usage charge, then Usage Charge,
// Surcharge and VAT lines. The usage charge therefore always matches, and only the VAT can be
// wrong. With usage 9.00 and surcharge 6.00, the subtotal is 15.00 and 17.5% of it is 2.625.
std::string Amounts(const char* usage, const char* surcharge, const char* vat) {
  return std::string("Mon 01 Jul 13 10:30    15 dialup   peak  ") + usage + "\n" +
         "  Usage Charge          " + usage + "\n" + "  Surcharge             " + surcharge +
         "\n" + "  VAT                   " + vat + "\n";
}

struct VatCase {
  const char* name;
  const char* usage;
  const char* surcharge;
  const char* vat;
  // This is true when the stated VAT should produce exactly one finding, of kind "vat".
  bool bFinding;
};

class CheckVat : public testing::TestWithParam<VatCase> {};

// 17.5% of the subtotal may differ from the stated VAT by half a penny, the
// rounding to the penny, and no more.
TEST_P(CheckVat, AllowsHalfAPenny) {
  const VatCase& c = GetParam();
  const MemoryBill m(Amounts(c.usage, c.surcharge, c.vat));
  const auto rows = Findings(m.check);
  // One row is expected for a wrong VAT and none otherwise. No other finding may appear, since the
  // usage line always matches its charge.
  EXPECT_EQ(rows.size(), c.bFinding ? 1u : 0u);
  // The guard stops rows[0] from being read on an empty vector after the size expectation has
  // already failed.
  if (c.bFinding && !rows.empty()) {
    EXPECT_EQ(rows[0].kind, "vat");
  }
}

// For 2.625, both 2.62 and 2.63 lie 0.005 away and pass, while 2.61 and 2.64 lie 0.015 away and
// fail. For 28.78, 17.5% is 5.0365: 5.04 is 0.0035 off and passes, while 5.03 is 0.0065 off and
// fails. With a zero subtotal, only a VAT of 0.00 passes.
INSTANTIATE_TEST_SUITE_P(
    HalfPenny, CheckVat,
    testing::Values(VatCase{"Exact2625Down", "9.00", "6.00", "2.62", false},
                    VatCase{"Exact2625Up", "9.00", "6.00", "2.63", false},
                    VatCase{"Exact2625PennyLow", "9.00", "6.00", "2.61", true},
                    VatCase{"Exact2625PennyHigh", "9.00", "6.00", "2.64", true},
                    VatCase{"Rounded50365", "28.78", "0.00", "5.04", false},
                    VatCase{"Truncated50365", "28.78", "0.00", "5.03", true},
                    VatCase{"NoSubtotal", "0.00", "0.00", "0.00", false},
                    VatCase{"NoSubtotalButVat", "0.00", "0.00", "0.01", true}),
    [](const testing::TestParamInfo<VatCase>& info) { return info.param.name; });

// In computed mode, the invoice takes its own VAT, 2.625 lowered to 2.62. The bill's 2.70 then
// becomes a note, not a finding, so the bill still adds up.
TEST(BillCheck, ComputedModeShowsTheBillsVatAndTotalAsNotes) {
  // Usage 9.00 and surcharge 6.00: the invoice's VAT is 2.62, the bill's 2.70.
  const MemoryBill m(Amounts("9.00", "6.00", "2.70"), true);
  EXPECT_TRUE(m.check.bComputedMode);
  EXPECT_TRUE(m.check.AddsUp());
  // Exactly two entries are expected, both notes: the VAT first, then the total.
  ASSERT_EQ(m.check.findings.size(), 2u);
  const CheckFinding& vat = m.check.findings[0];
  EXPECT_TRUE(vat.bNote);
  EXPECT_EQ(vat.nKind, checkVat);
  EXPECT_EQ(vat.first.strValue, "2.70");
  EXPECT_EQ(vat.second.strValue, "2.62");
  const CheckFinding& total = m.check.findings[1];
  EXPECT_TRUE(total.bNote);
  // The invoice total is 15.00 plus 2.62, which is 17.62. The bill's total is 15.00 plus 2.70,
  // which is 17.70.
  EXPECT_EQ(total.first.strValue, "17.62");
  EXPECT_EQ(total.second.strValue, "17.70");

  // A wrong usage charge is a finding in either mode.
  const MemoryBill wrong(Amounts("9.00", "6.00", "2.62") + "  Usage Charge          9.10\n", true);
  EXPECT_FALSE(wrong.check.AddsUp());
  EXPECT_EQ(Findings(wrong.check),
            (std::vector<Row>{{"usage-charge", "Usage Charge", "stated 9.10", "lines 9.00"}}));
}

TEST(BillCheck, UsageChargeCountsEachLineRoundedToThePenny) {
  // 0.125 and 0.125 round to 0.13 each (half away from zero): 0.26, not 0.25.
  const std::string lines = "Mon 01 Jul 13 10:30    15 dialup   peak      0.125\n"
                            "Tue 02 Jul 13 10:30    15 dialup   cheap     0.125\n"
                            "Wed 03 Jul 13 10:30    15 forums   ZAN conferencing peak 0.10\n"
                            "Wed 03 Jul 13 21:10    45 modem    ZAN internet 1.20\n"
                            "Mon 01 Jul 13 00:00 Monthly subscription charge                        5.00 *\n";
  const MemoryBill good(lines + "  Usage Charge      0.36\n  VAT   0.06\n");
  EXPECT_EQ(Findings(good.check), std::vector<Row>{});
  // Only the stated usage charge changes, so the single finding is the usage charge: 0.35 against
  // the 0.36 from the lines.
  const MemoryBill bad(lines + "  Usage Charge      0.35\n  VAT   0.06\n");
  EXPECT_EQ(Findings(bad.check),
            (std::vector<Row>{{"usage-charge", "Usage Charge", "stated 0.35", "lines 0.36"}}));
}

// The check must read each figure the same way the parser does, so it reports the difference
// between what was written and what was read.
TEST(BillCheck, ReadsTheAmountsTheParserReads) {
  // Not right-aligned: the parser reads ".50    " as 0.50, the bill says 3.50.
  const MemoryBill spaces(Amounts("20.00", "0.00", "3.50    "));
  // With VAT read as 0.50, the invoice is 20.00 plus 0.50, which is 20.50. Adding the written
  // amounts gives 23.50.
  EXPECT_EQ(Findings(spaces.check),
            (std::vector<Row>{{"misread-amount", "VAT", "written 3.50", "read 0.50"},
                              {"total", "Total", "invoice 20.50", "stated amounts 23.50"}}));

  // Amounts after the first line of another month are not read, by the
  // parser nor by the check: nothing is stated, so nothing is compared, and
  // the check says why.
  const MemoryBill stopped("Mon 01 Jul 13 10:30    15 dialup   peak      0.75\n"
                           "Thu 01 Aug 13 00:05     5 dialup   cheap     0.05\n"
                           "  Usage Charge          9.99\n");
  // The Usage Charge line comes after the August line and is never read. So nothing is stated, and
  // no amount comparison is made.
  EXPECT_FALSE(stopped.check.bAmountsStated);
  EXPECT_EQ(Findings(stopped.check),
            (std::vector<Row>{{"reading-ended", "line 2",
                               "ended on Thu 01 Aug 13 00:05     5 dialup   cheap     0.05",
                               "unread 1 line from line 3"},
                              {"amounts-missing", "Amounts", "stated none", "lines read 2"}}));

  // A later amount of the same field replaces the earlier one, as in the bill.
  const MemoryBill twice(Amounts("1.00", "14.00", "2.62") + "  Usage Charge     99999.00\n"
                                                            "  Usage Charge          1.00\n");
  // The last Usage Charge, 1.00, wins, so 99999.00 leaves no trace. The subtotal is 1.00 plus
  // 14.00, which is 15.00, and the VAT of 2.62 is within half a penny of 2.625.
  EXPECT_EQ(Findings(twice.check), std::vector<Row>{});
}

// ---- What the text bill says beyond what the bill holds ----------------------

using test::kWorkedAmounts;
using test::WorkedExample;

struct TextCase {
  const char* name;
  std::string text;
  std::vector<Row> findings;
  // The month defaults to July. Only the impossible-date case sets February, so that the 29
  // February line belongs to the bill month.
  int nMonth = 7;
};

class CheckText : public testing::TestWithParam<TextCase> {};

// Nothing the text bill says goes unreported because the parser left it out
// or read it as something else; the bill itself comes out as before.
TEST_P(CheckText, ReportsWhatWasNotReadAsWritten) {
  const TextCase& c = GetParam();
  // Each case is parsed in file mode for its own month, 2013.
  const MemoryBill m(c.text, false, c.nMonth);
  EXPECT_EQ(Findings(m.check), c.findings);
  // A case adds up exactly when it lists no finding, so every listed finding must also make AddsUp
  // false.
  EXPECT_EQ(m.check.AddsUp(), c.findings.empty());

  // The plain bill gets no settings and no notes. Comparing it with the noted bill shows that
  // collecting notes does not change line count, times, kinds, usage charge or VAT.
  CBill plain;
  plain.m_timeMonth = m.bill.m_timeMonth;
  CTextReader reader(c.text);
  plain.ParseBillText(reader);
  ASSERT_EQ(plain.GetLineCount(), m.bill.GetLineCount());
  for (int i = 0; i < plain.GetLineCount(); ++i) {
    EXPECT_EQ(plain.GetLine(i)->m_time, m.bill.GetLine(i)->m_time);
    EXPECT_EQ(plain.GetLine(i)->m_nKind, m.bill.GetLine(i)->m_nKind);
  }
  EXPECT_EQ(plain.m_fUsageCharge, m.bill.m_fUsageCharge);
  EXPECT_EQ(plain.m_fVat, m.bill.m_fVat);
}

const std::string kLine10 = "line 10";

// Worked numbers for the amount cases: 0x1p4 reads as 16.00, so the lines total 1.85 plus 16.00,
// which is 17.85. 5abc reads as 5.00, giving 6.85. A summary 1,85 reads as 1.00, so the VAT base
// is 1.00 plus 5.00 plus 13.15, which is 19.15, and 17.5% of that is 3.35125. 99999999999 minutes
// saturates to 2147483647; adding the example's 27 gives 2147483674, which as a 32-bit int prints
// as 2147483674 minus 4294967296, or -2147483622. Two lines of 1100000000 minutes plus 27 gives
// 2200000027, which prints as -2094967269.
INSTANTIATE_TEST_SUITE_P(
    Lines, CheckText,
    testing::Values(
        // The next month's first line after the amounts ends nothing that counts.
        TextCase{"NextMonthAfterTheAmounts", WorkedExample(""), {}},
        // A June line among July's: the amounts after it are never read.
        TextCase{"OtherMonthBeforeTheAmounts",
                 WorkedExample("Sat 01 Jun 13 10:30    15 dialup   peak      0.75\n"),
                 {{"reading-ended", kLine10,
                   "ended on Sat 01 Jun 13 10:30    15 dialup   peak      0.75",
                   "unread 5 lines from line 11"},
                  {"amounts-missing", "Amounts", "stated none", "lines read 10"}}},
        TextCase{"BadMonthNameBeforeALine",
                 WorkedExample("Tue 02 Jly 13 10:30    15 dialup   peak      0.75\n"
                               "Tue 02 Jul 13 11:30    15 dialup   peak      0.75\n",
                               ""),
                 {{"reading-ended", kLine10,
                   "ended on Tue 02 Jly 13 10:30    15 dialup   peak      0.75",
                   "unread 1 line from line 11"},
                  {"amounts-missing", "Amounts", "stated none", "lines read 10"}}},
        TextCase{"NoAmounts", WorkedExample("", ""),
                 {{"amounts-missing", "Amounts", "stated none", "lines read 10"}}},
        TextCase{"DayBeyond31",
                 WorkedExample("Tue 32 Jul 13 10:30    15 dialup   peak      0.75\n"),
                 {{"dropped-line", kLine10, "line Tue 32 Jul 13 10:30    15 dialup   peak      0.75",
                   "dropped no such time"}}},
        TextCase{"Hour25", WorkedExample("Mon 01 Jul 13 25:30    15 dialup   peak      0.75\n"),
                 {{"dropped-line", kLine10, "line Mon 01 Jul 13 25:30    15 dialup   peak      0.75",
                   "dropped no such time"}}},
        TextCase{"Minute99", WorkedExample("Mon 01 Jul 13 10:99    15 dialup   peak      0.75\n"),
                 {{"dropped-line", kLine10, "line Mon 01 Jul 13 10:99    15 dialup   peak      0.75",
                   "dropped no such time"}}},
        TextCase{"ItemWithoutATime",
                 WorkedExample("Mon 01 Jul 13 24:00 Late fee                                          "
                               "  1.00 *\n"),
                 {{"dropped-line", kLine10,
                   "line Mon 01 Jul 13 24:00 Late fee                                            "
                   "1.00 *",
                   "dropped no such time"}}},
        TextCase{"NoWeekday", WorkedExample("Tues 02 Jul 13 10:30    15 dialup   peak      0.75\n"),
                 {{"dropped-line", kLine10, "line Tues 02 Jul 13 10:30    15 dialup   peak      0.75",
                   "dropped no weekday"}}},
        TextCase{"UnknownRate", WorkedExample("Tue 02 Jul 13 10:30    15 dialup   offpeak   0.75\n"),
                 {{"dropped-line", kLine10, "line Tue 02 Jul 13 10:30    15 dialup   offpeak   0.75",
                   "dropped unknown rate"}}},
        // 29 February 2013 is read as 1 March.
        TextCase{"ImpossibleDate",
                 "Fri 29 Feb 13 10:30    15 dialup   peak      0.75\n"
                 "  Usage Charge       0.75\n  VAT                0.13\n",
                 {{"impossible-date", "line 1", "day 29",
                   "line Fri 29 Feb 13 10:30    15 dialup   peak      0.75"}},
                 2},
        // Read as 16.00, which the usage charge then misses.
        TextCase{"HexFloatAmount", WorkedExample("Tue 02 Jul 13 11:30    15 dialup   peak   0x1p4\n"),
                 {{"usage-charge", "Usage Charge", "stated 1.85", "lines 17.85"},
                  {"amount-not-plain", kLine10, "written 0x1p4", "read 16.00"}}},
        TextCase{"CommaAmount", WorkedExample("Tue 02 Jul 13 11:30    15 dialup   peak   0,75\n"),
                 {{"amount-not-plain", kLine10, "written 0,75", "read 0.00"}}},
        TextCase{"WordAmount", WorkedExample("Tue 02 Jul 13 11:30    15 forums   ZAN conferencing "
                                             "peak 5abc\n"),
                 {{"usage-charge", "Usage Charge", "stated 1.85", "lines 6.85"},
                  {"amount-not-plain", kLine10, "written 5abc", "read 5.00"}}},
        TextCase{"CurrencyAmount",
                 WorkedExample("Tue 02 Jul 13 11:30    15 modem    ZAN internet $0.75\n"),
                 {{"dropped-line", kLine10, "line Tue 02 Jul 13 11:30    15 modem    ZAN internet $0.75",
                   "dropped unknown ZAN line"}}},
        TextCase{"CurrencyItemAmount",
                 WorkedExample("Tue 02 Jul 13 00:00 Late fee                                          "
                               "$0.75 *\n"),
                 {{"amount-not-plain", kLine10, "written $0.75", "read 0.00"}}},
        TextCase{"ItemAmountTooWide",
                 WorkedExample("Tue 02 Jul 13 00:00 Late fee                                      "
                               "12345.00 *\n"),
                 {{"misread-amount", kLine10, "written 12345.00", "read 2345.00"}}},
        TextCase{"SummaryAmountWithComma",
                 WorkedExample("", "  Usage Charge                            1,85\n"
                                   "  Other vattable charges                  5.00\n"
                                   "  non-vattable Charges                    0.00\n"
                                   "  Surcharge                              13.15\n"
                                   "  VAT                                     3.50\n"),
                 {{"amount-not-plain", "Usage Charge", "written 1,85", "read 1.00"},
                  {"usage-charge", "Usage Charge", "stated 1.00", "lines 1.85"},
                  {"vat", "VAT", "stated 3.50", "17.5% of 19.15 = 3.35125"}}},
        TextCase{"NanCost", WorkedExample("Tue 02 Jul 13 11:30    15 dialup   peak   nan\n"),
                 {{"amount-not-plain", kLine10, "written nan", "read nan"},
                  {"not-finite", "Tue  2 Jul 2013 11:30", "cost nan", "duration 15m"}}},
        TextCase{"InfiniteAmount",
                 WorkedExample("", "  Usage Charge                            1.85\n"
                                   "  Other vattable charges                  5.00\n"
                                   "  non-vattable Charges                     inf\n"
                                   "  Surcharge                              13.15\n"
                                   "  VAT                                     3.50\n"),
                 {{"not-finite", "non-vattable Charges", "written inf", "read inf"},
                  {"amount-not-plain", "non-vattable Charges", "written inf", "read inf"},
                  {"total", "Total", "invoice inf", "stated amounts 23.50"},
                  {"not-finite", "Total", "invoice inf", "stated amounts see above"}}},
        TextCase{"DurationBeyondInt",
                 WorkedExample("Tue 02 Jul 13 11:30 99999999999 isdn     peak   0.00\n"),
                 {{"minutes-overflow", "Peak minutes", "total 2147483674", "prints -2147483622"},
                  {"duration-saturates", kLine10, "written 99999999999", "read 2147483647"}}},
        // 2 x 1,100,000,000 minutes and the example's 27: the peak minutes
        // print as a negative figure.
        TextCase{"MinutesBeyondInt",
                 WorkedExample("Tue 02 Jul 13 11:30 1100000000 isdn     peak   0.00\n"
                               "Tue 02 Jul 13 12:30 1100000000 cable    peak   0.00\n"),
                 {{"minutes-overflow", "Peak minutes", "total 2200000027", "prints -2094967269"}}}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(BillCheck, NotesCountTheLinesOfTheFileNotItsPieces) {
  // A line of 200 characters is read as two pieces; the line after it is 3.
  const MemoryBill m(std::string(199, 'x') + "\n" + "\n" +
                     "Tue 32 Jul 13 10:30    15 dialup   peak      0.75\n" + kWorkedAmounts);
  const auto rows = Findings(m.check);
  // find_if is used because other findings may come before the dropped line in the list.
  const auto dropped = std::find_if(rows.begin(), rows.end(),
                                    [](const Row& r) { return r.kind == "dropped-line"; });
  ASSERT_NE(dropped, rows.end());
  EXPECT_EQ(dropped->where, "line 3");
  // nLines counts lines of the file, not pieces read.
  EXPECT_EQ(m.notes.nLines, 8);
}

// The address line and the nickname are written in UTF-8 and each gives a utf8-text finding. The
// Windows-1252 street line gives none. The nickname figures keep their trailing newline.
TEST(BillCheck, HeaderTextsInUtf8) {
  // Windows-1252 text ("Caf\xE9") is what bills hold: no finding.
  const MemoryBill m("J\xC3\xB6rg Smith  | Account 1234\n"
                     "Caf\xE9 Street  | Page 1\n"
                     "ZAN Nickname: J\xC3\xB6rg\n" +
                     Amounts("0.00", "0.00", "0.00"));
  EXPECT_EQ(Findings(m.check),
            (std::vector<Row>{{"utf8-text", "Address line 1", "prints J\xC3\xB6rg Smith",
                               "meant J\xF6rg Smith"},
                              {"utf8-text", "Nickname", "prints J\xC3\xB6rg\n", "meant J\xF6rg\n"}}));
}

// The bill is built directly in computed-mode settings, without any parse notes. Each line costs
// 0.10, and its span is given in seconds, so 600 prints as 10m.
TEST(BillCheck, OverlapsAndDuplicatesAreTheirOwnFindings) {
  // The same start twice is a duplicate, not an overlap; another modem
  // (description) may overlap; an archive-like line with seconds shows them.
  CBillSettings settings = Settings(true);
  CBill bill;
  bill.m_pSettings = &settings;
  bill.m_timeMonth = CTime::FromLocal(2013, 7, 1, 0, 0, 0);
  // The lambda writes into the bill through its line container. The order of the calls is the
  // order of the lines the check sees.
  const auto add = [&bill](int kind, int d, int h, int mi, int s, int64_t span, const char* text) {
    CBillLine line;
    line.m_nKind = kind;
    line.m_time = CTime::FromLocal(2013, 7, d, h, mi, s);
    line.m_span = CTimeSpan(span);
    line.m_strText = text;
    line.m_fCost = 0.10f;
    bill.m_pLines->push_back(std::move(line));
  };
  add(kindCheap, 1, 20, 0, 0, 600, "dialup");
  add(kindCheap, 1, 20, 0, 0, 600, "dialup");      // duplicate
  // This line starts at 20:05, inside the dialup line's 20:00 to 20:10, but its description
  // differs. It produces no overlap finding, which shows overlaps are judged only between lines
  // with the same description.
  add(kindCheap, 1, 20, 5, 0, 600, "isdn");        // another modem
  // The line starts at 23:50 and lasts 1200 seconds, so it ends at 00:10 on 2 July. That end date
  // is why the previous end in the finding prints with its full date.
  add(kindInternet, 1, 23, 50, 0, 1200, "modem");  // ends 00:10 the next day
  // This line starts at 23:55:30, inside the 23:50 line. The non-zero seconds make both figures
  // print seconds, while the where field still shows only minutes.
  add(kindInternet, 1, 23, 55, 30, 60, "modem");   // overlaps it
  // An empty input carries no notes, so only findings about the lines themselves can appear.
  const BillCheck check = CheckBill(bill, BillCheckInput{});
  EXPECT_EQ(Findings(check),
            (std::vector<Row>{{"duplicate-start", "Mon  1 Jul 2013 20:00", "first 10m 0.10",
                               "again 10m 0.10"},
                              {"overlap", "Mon  1 Jul 2013 23:55", "starts 23:55:30",
                               "previous ends Tue  2 Jul 2013 00:10:00"}}));
  // The duplicate and the overlap carry line positions 1 and 4 among the five lines added.
  EXPECT_EQ(check.findings[0].nLine, 1);
  EXPECT_EQ(check.findings[1].nLine, 4);
}

} // namespace
} // namespace wyn
