// SPDX-License-Identifier: MIT
#include "reports/totals_page.h"

#include <array>
#include <cmath>
#include <string>

#include "bill/bill.h"
#include "bill/tariff.h"
#include "platform/crt.h"
#include "reports/letterhead.h"

namespace wyn {

namespace {

std::string Amount(float f) { return FormatC("%.2f", static_cast<double>(f)); }

// A text line of the charges: its nominal line, label and amount.
struct ChargeRow {
  int nLine;
  const char* szLabel;
  float BillTotals::*pAmount;
};

// Left-aligned labels under "Description".
constexpr std::array<ChargeRow, 3> kChargeRows = {{
    {1100, "Connection Charges:", &BillTotals::fConnectionCharges},
    {1200, "Connection Surcharge (to attain monthly minimum):", &BillTotals::fSurcharge},
    {1300, "Vattable Charges:", &BillTotals::fVattableCharges},
}};

// The subtotal is the VAT base, yet the rows read VAT first, as the
// statement has always been laid out. The labels end left of the amounts
// column.
constexpr std::array<ChargeRow, 3> kSumRows = {{
    {1400, kVatLabel, &BillTotals::fVat},
    {1500, "Subtotal:", &BillTotals::fSubtotal},
    {1600, "Non-Vattable Charges:", &BillTotals::fNonVattableCharges},
}};

// In the heading face, below the last rule.
constexpr ChargeRow kTotalRow = {1700, "Total:", &BillTotals::fTotal};

} // namespace

void DrawTotalsPage(CDC& dc, const ReportContext& ctx, std::string_view strTitlePrefix) {
  const auto& k = kTotalsLayout;
  const CBill& bill = ctx.bill;
  const int L = ctx.rectDraw.left;
  const int T = ctx.rectDraw.top;
  const int R = ctx.rectDraw.right;
  const int xLeft = L + k.nBoxInset;
  const int xRight = R - k.nBoxInset;
  const int xText = L + k.nTextInset;
  const int xAmount = R - k.nAmountRight;
  const int xSumLabel = R - k.nSumLabelRight;
  const int xAmountColumn = R - k.nAmountColumn;
  // The title, the divider and the letterhead are placed from half the right
  // edge, which is the page's middle only when the left edge is 0.
  const int xMiddle = R / 2;

  CSelectionGuard guard(dc);
  CPen pen(PS_SOLID, kRulePenWidth, RGB(0, 0, 0));
  guard.Select(&pen);
  BillTotals totals;
  bill.ComputeTotals(totals);

  // Single-line texts are centred on their nominal line: the top of the cell
  // is half a cell above it.
  int h = 0;
  const auto text = [&](int x, int nLine, const std::string& s) { dc.TextOut(x, T - nLine + h / 2, s); };

  DrawBox(dc, CRect{xLeft, T - k.nBoxTop, xRight, T - k.nBoxBottom});
  DrawRule(dc, xLeft, xRight, T - k.nTitleRule);

  guard.Select(ctx.fonts.pTitle);
  h = TextHeight(dc);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  text(xMiddle, k.nTitleLine, std::string(strTitlePrefix) + bill.GetMonthYearText());

  guard.Select(ctx.fonts.pBody);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  h = TextHeight(dc);

  DrawRule(dc, xLeft, xRight, T - k.nAddressRule);
  DrawVerticalRule(dc, xMiddle, T - k.nTitleRule, T - k.nAddressRule);

  const int yFirst = T - k.nTitleRule - static_cast<int>(std::trunc(h * kAddressBlock.fFirstLineDrop));
  const int yStep = static_cast<int>(std::trunc(h * -kAddressBlock.fLineStep));
  int y = yFirst;
  for (int i = 0; i < kAddressBlock.nAddressLines; ++i) {
    dc.TextOut(xText, y, bill.GetAddressLine(i));
    y += yStep;
  }
  dc.TextOut(xText, y, "Nickname: " + bill.GetNickname());

  y = yFirst;
  for (const std::string& line : Letterhead()) {
    dc.TextOut(L + k.nLetterheadGap + xMiddle, y, line);
    y += yStep;
  }

  DrawRule(dc, xLeft, xRight, T - k.nDownloadRule);
  text(xText, k.nDownloadLine, "Downloaded from ZAN on " + bill.GetForumsDownloaded());
  DrawRule(dc, xLeft, xRight, T - k.nHeadingRule);

  guard.Select(ctx.fonts.pHeading);
  h = TextHeight(dc);
  text(xText, k.nHeadingLine, "Description ");
  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  text(xAmount, k.nHeadingLine, "Cost(\xA3)");

  DrawRule(dc, xLeft, xRight, T - k.nChargesRule);
  DrawVerticalRule(dc, xAmountColumn, T - k.nDownloadRule, T - k.nBoxBottom);

  guard.Select(ctx.fonts.pBody);
  h = TextHeight(dc);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  for (const ChargeRow& row : kChargeRows)
    text(xText, row.nLine, row.szLabel);

  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  for (const ChargeRow& row : kChargeRows)
    text(xAmount, row.nLine, Amount(totals.*row.pAmount));

  for (const int nRule : k.nSumRules)
    DrawRule(dc, xAmountColumn, xRight, T - nRule);

  for (const ChargeRow& row : kSumRows) {
    text(xSumLabel, row.nLine, row.szLabel);
    text(xAmount, row.nLine, Amount(totals.*row.pAmount));
  }

  guard.Select(ctx.fonts.pHeading);
  h = TextHeight(dc);
  text(xSumLabel, kTotalRow.nLine, kTotalRow.szLabel);
  text(xAmount, kTotalRow.nLine, Amount(totals.*kTotalRow.pAmount));

  dc.SetTextAlign(TA_LEFT | TA_TOP);
}

} // namespace wyn
