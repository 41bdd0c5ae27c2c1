// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <gtest/gtest.h>

#include "platform/crt.h"
#include "settings/bill_settings.h"

namespace wyn {
namespace {

struct TotalsCase {
  const char* name;
  bool bInternet;             // settings' internet flag
  CTime start;                // internet start date
  int billYear, billMonth;
  float usage, internetCharges, surcharge, vattable, nonVattable, fileVat;
  bool bHasInternetTotal;
  // expected
  float connection, expectSurcharge, subtotal, vat, total;
};

CTime Day(int y, int m, int d) { return CTime::FromLocal(y, m, d, 0, 0, 0); }

BillTotals Compute(const TotalsCase& c) {
  CBillSettings settings;
  settings.m_bZanIPEnable = c.bInternet ? 1 : 0;
  settings.m_timeZanIPStart = c.start;
  CBill bill;
  bill.m_pSettings = &settings;
  bill.m_timeMonth = Day(c.billYear, c.billMonth, 1);
  bill.m_fUsageCharge = c.usage;
  bill.m_fInternetCharges = c.internetCharges;
  bill.m_fSurcharge = c.surcharge;
  bill.m_fVattableCharges = c.vattable;
  bill.m_fNonVattableCharges = c.nonVattable;
  bill.m_fVat = c.fileVat;
  bill.m_bHasInternetTotal = c.bHasInternetTotal;
  BillTotals t;
  bill.ComputeTotals(t);
  return t;
}

class Totals : public testing::TestWithParam<TotalsCase> {};

TEST_P(Totals, Money) {
  const TotalsCase& c = GetParam();
  const BillTotals t = Compute(c);
  EXPECT_EQ(t.fConnectionCharges, c.connection);
  EXPECT_EQ(t.fSurcharge, c.expectSurcharge);
  EXPECT_EQ(t.fSubtotal, c.subtotal);
  EXPECT_EQ(t.fVat, c.vat);
  EXPECT_EQ(t.fTotal, c.total);
  EXPECT_EQ(t.fVattableCharges, c.vattable);
  EXPECT_EQ(t.fNonVattableCharges, c.nonVattable);
}

const CTime kStart = Day(1995, 10, 6);

// Expected values are the single-precision results of the rules' order of
// operations; the comments give the amounts as printed with "%.2f".
INSTANTIATE_TEST_SUITE_P(
    Cases, Totals,
    testing::Values(
        // Bill month after the start month, usage 9.00: surcharge 6.00, VAT
        // 2.625 is a whole number of half pennies, so 2.62; total 17.62.
        TotalsCase{"MinimumAfterStartMonth", true, kStart, 2013, 7, 9.0f, 0, 0, 0, 0, 0, false,
                   9.0f, 6.0f, 15.0f, 15.0f * 0.175f - 0.005f,
                   (15.0f * 0.175f - 0.005f) + 15.0f},
        // Start 10 June, June bill: minimum 21 x 15 / 30 = 10.50.
        TotalsCase{"ProRatedFirstMonth", true, Day(2013, 6, 10), 2013, 6, 2.0f, 0, 0, 0, 0, 0,
                   false, 2.0f, 8.5f, 10.5f, 10.5f * 0.175f,
                   10.5f * 0.175f + 10.5f},
        // Usage 20.00: no top-up; VAT 3.5 is whole, so 3.495 (printed 3.49).
        TotalsCase{"AboveMinimum", true, kStart, 2013, 7, 20.0f, 0, 0, 0, 0, 0, false, 20.0f,
                   0.0f, 20.0f, 3.5f - 0.005f, (3.5f - 0.005f) + 20.0f},
        // Subtotal 12.34 (no minimum before the start month): VAT 2.1595 stays.
        TotalsCase{"VatNotHalfPenny", true, Day(2013, 8, 1), 2013, 7, 12.34f, 0, 0, 0, 0, 0,
                   false, 12.34f, 0, 12.34f, 12.34f * 0.175f, 12.34f * 0.175f + 12.34f},
        // Below the minimum the computed surcharge replaces the file's.
        TotalsCase{"SurchargeReplacesFiles", true, kStart, 2013, 7, 12.34f, 0, 9.99f, 0, 0, 0,
                   false, 12.34f, 15.0f - 12.34f, 12.34f + (15.0f - 12.34f),
                   (12.34f + (15.0f - 12.34f)) * 0.175f - 0.005f,
                   ((12.34f + (15.0f - 12.34f)) * 0.175f - 0.005f) + (12.34f + (15.0f - 12.34f))},
        // Connection charges that reach the minimum need no top-up: the text
        // bill's surcharge, made for its usage alone, is not charged.
        TotalsCase{"MinimumReachedDropsFilesSurcharge", true, kStart, 2013, 8, 5.0f, 10.0f, 10.0f, 0, 0,
                   0, false, 15.0f, 0.0f, 15.0f, 15.0f * 0.175f - 0.005f,
                   (15.0f * 0.175f - 0.005f) + 15.0f},
        TotalsCase{"AboveMinimumDropsFilesSurcharge", true, kStart, 2013, 7, 20.0f, 0, 3.0f, 0, 0, 0,
                   false, 20.0f, 0.0f, 20.0f, 3.5f - 0.005f, (3.5f - 0.005f) + 20.0f},
        // Internet charges 4.00 and usage 3.00: connection 7.00, surcharge 8.00.
        TotalsCase{"InternetChargesCount", true, kStart, 2013, 7, 3.0f, 4.0f, 0, 1.0f, 2.0f, 0,
                   false, 7.0f, 8.0f, 16.0f, 16.0f * 0.175f - 0.005f,
                   ((16.0f * 0.175f - 0.005f) + 16.0f) + 2.0f},
        // Start day 1 of the bill month: exactly 15.00.
        TotalsCase{"StartOnFirstDay", true, Day(2013, 7, 1), 2013, 7, 0, 0, 0, 0, 0, 0, false,
                   0, 15.0f, 15.0f, 15.0f * 0.175f - 0.005f,
                   (15.0f * 0.175f - 0.005f) + 15.0f},
        // Start after the bill month: no minimum, internet charges left out.
        TotalsCase{"StartInLaterMonth", true, Day(2013, 8, 1), 2013, 7, 3.0f, 4.0f, 1.5f, 0, 0, 0,
                   false, 3.0f, 1.5f, 4.5f, 4.5f * 0.175f, 4.5f * 0.175f + 4.5f},
        TotalsCase{"StartInLaterYear", true, Day(2014, 1, 1), 2013, 12, 3.0f, 4.0f, 1.5f, 0, 0,
                   0, false, 3.0f, 1.5f, 4.5f, 4.5f * 0.175f, 4.5f * 0.175f + 4.5f},
        // Start date 0 (refused in the settings): the full minimum applies.
        TotalsCase{"StartAtEpoch", true, CTime(0), 1996, 1, 1.0f, 0, 0, 0, 0, 0, false, 1.0f,
                   14.0f, 15.0f, 15.0f * 0.175f - 0.005f,
                   (15.0f * 0.175f - 0.005f) + 15.0f},
        // VAT 0 stays 0.
        TotalsCase{"ZeroVat", true, Day(2013, 8, 1), 2013, 7, 0, 0, 0, 0, 0, 0, false, 0, 0, 0,
                   0, 0},
        // File mode: an internet total line, or internet use off, takes the
        // file's amounts unchanged.
        TotalsCase{"FileModeInternetTotal", true, kStart, 2013, 7, 1.85f, 9.0f, 13.15f, 5.0f,
                   0.5f, 3.5f, true, 1.85f, 13.15f, (1.85f + 5.0f) + 13.15f, 3.5f,
                   (((1.85f + 5.0f) + 13.15f) + 3.5f) + 0.5f},
        TotalsCase{"FileModeInternetOff", false, kStart, 2013, 7, 1.85f, 9.0f, 13.15f, 5.0f, 0,
                   3.5f, false, 1.85f, 13.15f, (1.85f + 5.0f) + 13.15f, 3.5f,
                   ((1.85f + 5.0f) + 13.15f) + 3.5f}),
    [](const testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

TEST(TotalsPrinted, WorkedExamplesAsTheInvoicePrintsThem) {
  const auto printed = [](float v) { return FormatC("%.2f", static_cast<double>(v)); };
  TotalsCase a{};
  a.bInternet = true;
  a.start = kStart;
  a.billYear = 2013;
  a.billMonth = 7;
  a.usage = 9.0f;
  BillTotals t = Compute(a);
  EXPECT_EQ(printed(t.fVat), "2.62");
  EXPECT_EQ(printed(t.fTotal), "17.62");
  a.usage = 20.0f;
  EXPECT_EQ(printed(Compute(a).fVat), "3.49");
  a.usage = 12.34f;
  a.start = Day(2013, 8, 1);
  EXPECT_EQ(printed(Compute(a).fVat), "2.16");
}

TEST(TotalsMinutes, KindsAndRounding) {
  CBillSettings settings;
  CBill bill;
  bill.m_pSettings = &settings;
  bill.m_timeMonth = Day(2013, 7, 1);
  const auto add = [&](int kind, int64_t span) {
    CBillLine line;
    line.m_nKind = kind;
    line.m_span = CTimeSpan(span);
    bill.m_pLines->push_back(std::move(line));
  };
  add(kindCheap, 61);
  add(kindCheap, 59);
  add(kindPeak, 150);
  add(kindInternet, 61);
  add(kindInternet, 60);
  add(kindItem, 6000);
  add(7, 6000);
  BillTotals t;
  bill.ComputeTotals(t);
  EXPECT_EQ(t.nCheapMinutes, 2);
  EXPECT_EQ(t.nPeakMinutes, 2);
  EXPECT_EQ(t.nInternetMinutes, 3);

  // With an internet total, kind 5 lines add nothing and the total adds its
  // whole span.
  add(kindInternetTotal, 125);
  bill.m_bHasInternetTotal = true;
  bill.ComputeTotals(t);
  EXPECT_EQ(t.nInternetMinutes, 2);
}

} // namespace
} // namespace wyn
