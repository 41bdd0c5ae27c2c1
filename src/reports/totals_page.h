// SPDX-License-Identifier: MIT
// The invoice and the receipt: one ruled portrait page of the month's
// charges, hanging 175 mm from the top of the drawing rectangle.
#pragma once

#include <string_view>

#include "reports/report_context.h"

namespace wyn {

// The page's rules and text lines, in 0.1 mm: x inward from the left edge
// (L + x) or the right edge (R - x) of the drawing rectangle, y down from its
// top (T - y). A text's y is the nominal line its cell is centred on.
constexpr struct {
  int nBoxInset;      // the box and its full-width rules: L + 200 to R - 200
  int nBoxTop;        // the box's top edge
  int nTitleRule;     // under the title
  int nAddressRule;   // under the address and the letterhead
  int nDownloadRule;  // under the download line
  int nHeadingRule;   // under "Description" and "Cost"
  int nChargesRule;   // under the three charges
  int nBoxBottom;     // the box's bottom edge
  int nAmountColumn;  // left edge of the amounts column, R - 600, from the download rule down
  int nSumRules[3];   // the amounts column's rules between VAT, subtotal, non-vattable and total
  int nTextInset;     // left-aligned texts: L + 240
  int nAmountRight;   // amounts end at R - 300
  int nSumLabelRight; // labels of the sums end at R - 640, left of the amounts column
  int nLetterheadGap; // the letterhead starts this far right of the divider
  int nTitleLine;
  int nDownloadLine;
  int nHeadingLine;
} kTotalsLayout = {200, 200, 400, 850, 950, 1050, 1350, 1750, 600, {1450, 1550, 1650},
                   240, 300, 640, 40, 300, 900, 1000};

// The address block (five address lines, then the nickname) and the
// letterhead beside it: the first line's cell top drops this many body cell
// heights below the title rule, and each line steps down by fLineStep cells.
constexpr struct {
  int nAddressLines;
  double fFirstLineDrop;
  double fLineStep;
} kAddressBlock = {5, 0.5, 1.1};

// Draws the page for the month of ctx.bill, titled strTitlePrefix ("Invoice
// for " or "Receipt for ") followed by the month and year. On return the
// pen and font selected before are selected again and the alignment is
// TA_LEFT | TA_TOP.
void DrawTotalsPage(CDC& dc, const ReportContext& ctx, std::string_view strTitlePrefix);

} // namespace wyn
