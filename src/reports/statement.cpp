// SPDX-License-Identifier: MIT
#include "reports/statement.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "bill/calendar.h"
#include "platform/crt.h"

namespace wyn {

namespace {

// Two decimals after promotion to double; 12.5 prints as "12.50".
std::string Amount(float f) { return FormatC("%.2f", static_cast<double>(f)); }

} // namespace

// The notes are built first because the box's bottom edge depends on how many there are; then come
// the rules, the title, the headings, the twelve month rows, the year rows and the notes.
void DrawStatementPage(CDC& dc, const ReportFonts& fonts, const CRect& rectDraw, const StatementYear& year) {
  const auto& k = kStatementLayout;
  const int L = rectDraw.left;
  const int T = rectDraw.top;
  const int R = rectDraw.right;
  const int xLeft = L + k.nBoxInset;
  const int xRight = R - k.nBoxInset;
  const int xText = L + k.nTextInset;
  const int xMark = L + k.nMarkInset;
  const int xCheck = R - kStatementCheckColumn.nRightInset;

  // Declared before the pen, so it is destroyed after it and has put the old pen back before the
  // pen goes.
  CSelectionGuard guard(dc);
  CPen pen(PS_SOLID, kRulePenWidth, RGB(0, 0, 0));
  guard.Select(&pen);

  // Every text is centred on its nominal line: the top of the cell is half
  // a cell above it.
  int h = 0;
  // Call this for every font change, so that text() centres with the new cell height.
  const auto select = [&](CFont* pFont) {
    guard.Select(pFont);
    h = TextHeight(dc);
  };
  const auto text = [&](unsigned align, int x, int nLine, const std::string& s) {
    dc.SetTextAlign(align | TA_TOP);
    // With h = 40 and nLine = 560, the cell's top is T - 540, and its middle lies on T - 560.
    dc.TextOut(x, T - nLine + h / 2, s);
  };
  // Month index i lands i row steps below nFirstRow; in the minutes band index 11 gives 560 + 11 *
  // 50 = 1110, above the year rule at 1140.
  const auto rowLine = [&](const StatementTableBand& band, size_t nMonthIndex) {
    return band.nFirstRow + static_cast<int>(nMonthIndex) * k.nRowStep;
  };
  // Each column gets two right-aligned heading lines, and an empty string is not drawn.
  const auto headings = [&](const StatementTableBand& band, const auto& columns) {
    for (const StatementColumn& column : columns)
      for (int i = 0; i < 2; ++i)
        if (*column.szHeading[i])
          text(TA_RIGHT, R - column.nRightInset, band.nHeadingLines[i], column.szHeading[i]);
  };
  const auto rules = [&](const StatementTableBand& band) {
    DrawRule(dc, xLeft, xRight, T - band.nHeadingRule);
    DrawRule(dc, xLeft, xRight, T - band.nYearRule);
    DrawRule(dc, xLeft, xRight, T - band.nEndRule);
  };

  // The notes under the tables: the missing months, the months that do not
  // add up, and what the amounts are; a long list of months goes on over
  // lines of its own.
  std::vector<std::string> notes;
  // Splits months into lines of nNoteMonths; only the first line carries the prefix, and every
  // line but the last ends with a comma. Six months give two lines of four and two; an empty list
  // adds no note.
  const auto noteOfMonths = [&](const std::string& strPrefix, const std::vector<int>& months) {
    const size_t nPerLine = static_cast<size_t>(k.nNoteMonths);
    for (size_t i = 0; i < months.size(); i += nPerLine) {
      const size_t nEnd = std::min(months.size(), i + nPerLine);
      const std::vector<int> line(months.begin() + static_cast<std::ptrdiff_t>(i),
                                  months.begin() + static_cast<std::ptrdiff_t>(nEnd));
      notes.push_back((i == 0 ? strPrefix : std::string()) + MonthListText(line) +
                      (nEnd < months.size() ? "," : ""));
    }
  };
  noteOfMonths("Missing: ", year.Missing());
  noteOfMonths("* Does not add up: ", year.NotAddingUp());
  notes.push_back("Amounts in \xA3 as the invoices print them; the year adds them up.");
  // notes always holds at least the amounts note, so size() - 1 cannot wrap. Three notes give 2090
  // + 2 * 50 = 2190, and the box ends at T - 2240.
  const int nLastNote = k.nFirstNote + static_cast<int>(notes.size() - 1) * k.nRowStep;

  DrawBox(dc, CRect{xLeft, T - k.nBoxTop, xRight, T - nLastNote - k.nBoxBelowNotes});
  DrawRule(dc, xLeft, xRight, T - k.nTitleRule);
  rules(kStatementMinutesBand);
  rules(kStatementChargesBand);

  // The title sits on half the right edge, as the invoice's does.
  select(fonts.pTitle);
  // R / 2 is the page's middle only when the left edge is 0.
  text(TA_CENTER, R / 2, k.nTitleLine, StatementTitle(year.nYear));

  select(fonts.pHeading);
  for (const StatementTableBand* pBand : {&kStatementMinutesBand, &kStatementChargesBand})
    text(TA_LEFT, xText, pBand->nHeadingLines[1], "Month");
  headings(kStatementMinutesBand, kStatementMinuteColumns);
  text(TA_LEFT, xCheck, kStatementMinutesBand.nHeadingLines[1], kStatementCheckColumn.szHeading[1]);
  headings(kStatementChargesBand, kStatementAmountColumns);

  select(fonts.pBody);
  for (size_t i = 0; i < year.months.size(); ++i) {
    const StatementMonth& m = year.months[i];
    const std::string name = kMonthNames.at(static_cast<size_t>(m.nMonth));
    const int yMinutes = rowLine(kStatementMinutesBand, i);
    const int yCharges = rowLine(kStatementChargesBand, i);
    text(TA_LEFT, xText, yMinutes, name);
    text(TA_LEFT, xText, yCharges, name);
    text(TA_LEFT, xCheck, yMinutes, MonthCheckText(m));
    // A missing month still shows its name and check text, and its minute columns stay blank.
    if (!m.bPresent) {
      // In place of the first amount, where the eye looks for it.
      text(TA_RIGHT, R - kStatementAmountColumns[0].nRightInset, yCharges, "missing");
      continue;
    }
    if (!m.bAddsUp)
      text(TA_LEFT, xMark, yCharges, "*");
    // Column c of kStatementMinutes is drawn in kStatementMinuteColumns[c], so the two arrays must
    // keep the same order, with no more than three minute entries.
    for (size_t c = 0; c < kStatementMinutes.size(); ++c)
      text(TA_RIGHT, R - kStatementMinuteColumns[c].nRightInset, yMinutes,
           std::to_string(m.totals.*kStatementMinutes[c].pMinutes));
    for (size_t c = 0; c < kStatementAmounts.size(); ++c)
      text(TA_RIGHT, R - kStatementAmountColumns[c].nRightInset, yCharges,
           Amount(m.totals.*kStatementAmounts[c].pAmount));
  }

  select(fonts.pHeading);
  const std::string strYear = std::to_string(year.nYear);
  text(TA_LEFT, xText, kStatementMinutesBand.nYearLine, strYear);
  text(TA_LEFT, xText, kStatementChargesBand.nYearLine, strYear);
  // year.nMinutes follows the same column order as the month rows above.
  for (size_t c = 0; c < kStatementMinutes.size(); ++c)
    text(TA_RIGHT, R - kStatementMinuteColumns[c].nRightInset, kStatementMinutesBand.nYearLine,
         std::to_string(year.nMinutes[c]));
  text(TA_LEFT, xCheck, kStatementMinutesBand.nYearLine, YearCheckText(year));
  for (size_t c = 0; c < kStatementAmounts.size(); ++c)
    text(TA_RIGHT, R - kStatementAmountColumns[c].nRightInset, kStatementChargesBand.nYearLine,
         year.sums[c].Text());

  select(fonts.pBody);
  // The notes start at nFirstNote and step like the rows, matching nLastNote.
  int nLine = k.nFirstNote;
  for (const std::string& note : notes) {
    text(TA_LEFT, xText, nLine, note);
    nLine += k.nRowStep;
  }

  // Callers get the alignment that the header promises.
  dc.SetTextAlign(TA_LEFT | TA_TOP);
}

} // namespace wyn
