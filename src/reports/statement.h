// SPDX-License-Identifier: MIT
// The statement of a year: one ruled portrait page with a table of the
// months' minutes and how each bill stands, a table of their charges, and
// the year's sums in bold under each.
#pragma once

#include <array>

#include "document/year_statement.h"
#include "reports/report_context.h"

namespace wyn {

// The page's rules and text lines, in 0.1 mm: x inward from the left edge
// (L + x) or the right edge (R - x) of the drawing rectangle, y down from its
// top (T - y). A text's y is the nominal line its cell is centred on.
constexpr struct {
  int nBoxInset;   // the box and its full-width rules: L + 100 to R - 100
  int nBoxTop;     // the box's top edge
  int nTitleRule;  // under the title
  int nTitleLine;
  int nTextInset;  // month names, the year and the notes start at L + 140
  int nMarkInset;  // the mark of a month that does not add up, right of its name
  int nRowStep;    // from one month's line to the next
  int nFirstNote;  // the notes under the tables, one row step apart
  int nNoteMonths; // months named on one line of a note; more go on the next
  int nBoxBelowNotes; // the box's bottom edge, this far below the last note's line
} kStatementLayout = {100, 200, 400, 300, 140, 345, 50, 2090, 4, 50};

// A table's band: two heading lines, a rule, twelve month lines from
// nFirstRow, a rule, the year's line and a rule across the box.
struct StatementTableBand {
  int nHeadingLines[2];
  int nHeadingRule;
  int nFirstRow;
  int nYearRule;
  int nYearLine;
  int nEndRule;
};
constexpr StatementTableBand kStatementMinutesBand = {{440, 490}, 530, 560, 1140, 1180, 1220};
constexpr StatementTableBand kStatementChargesBand = {{1260, 1310}, 1350, 1380, 1960, 2000, 2040};

// A right-aligned column: its right edge at R - nRightInset and its heading
// on two lines (an empty line is not drawn).
struct StatementColumn {
  int nRightInset;
  const char* szHeading[2];
};
// Cheap, peak and internet minutes (kStatementMinutes order).
constexpr std::array<StatementColumn, 3> kStatementMinuteColumns = {{
    {1440, {"Cheap", "minutes"}},
    {1180, {"Peak", "minutes"}},
    {960, {"Internet", "minutes"}},
}};
// How the bill stands: left-aligned from R - 900.
constexpr StatementColumn kStatementCheckColumn = {900, {"", "Bill check"}};
// The amounts (kStatementAmounts order). A heading of one word takes the
// second line, so that neighbours' headings stay apart; the first heading
// reaches left over the month names' column, whose first line is empty.
// The columns are wide enough for the year's sums of seven characters in
// the heading face.
constexpr std::array<StatementColumn, 7> kStatementAmountColumns = {{
    {1440, {"Connection", "charges"}},
    {1180, {"", "Surcharge"}},
    {960, {"Vattable", "charges"}},
    {730, {"Non-", "vattable"}},
    {500, {"", "Subtotal"}},
    {330, {"", "VAT"}},
    {140, {"", "Total"}},
}};

// Draws the page of year: the title "Statement for YEAR" in the title face,
// headings and the year's lines in the heading face, months in the body
// face, all from fonts; missing months say so in both tables, months that
// do not add up are marked "*" in the charges table and say so in the
// minutes table, and the notes under the tables name both (four months a
// line). The box ends under the last note. On return the pen and font selected before are selected
// again and the alignment is TA_LEFT | TA_TOP.
void DrawStatementPage(CDC& dc, const ReportFonts& fonts, const CRect& rectDraw, const StatementYear& year);

} // namespace wyn
