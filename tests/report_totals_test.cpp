// SPDX-License-Identifier: MIT
// The invoice and receipt page (CWynPrintView::PrintTotalsPage).
#include <gtest/gtest.h>

#include "reports/letterhead.h"
#include "report_trace.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::Lines;
using test::OneText;
using test::Texts;
using test::Trace;

// Portrait printable area: 1980 wide, 2870 high.
const CRect kPortrait{0, 0, 1980, -2870};

class TotalsPage : public testing::Test {
protected:
  TotalsPage() : m_doc(2013, 7), m_view(&m_doc.Doc()) {
    CBill& bill = m_doc.Bill();
    bill.m_strAddress = {"Mr J Smith", "12 Acacia Avenue", "Little Snoring", "Norfolk",
                         "NR21 0ZZ"};
    bill.m_strNickname = "jsmith123";
    bill.m_strForumsDownloaded = "Thu Aug 01 06:00:00 2013";
    bill.m_fUsageCharge = 1.85f;
    bill.m_fSurcharge = 13.15f;
    bill.m_fVattableCharges = 5.0f;
    bill.m_fVat = 3.5f;
    bill.m_fNonVattableCharges = 0.25f;
  }

  // Defaults to the invoice title and the portrait area; the view reads the page rectangle from
  // m_rectDraw.
  Trace Draw(const std::string& strPrefix = "Invoice for ", const CRect& rect = kPortrait) {
    CRecordingDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    CPrintInfo info;
    info.m_rectDraw = rect;
    m_view.PrintTotalsPage(&dc, &info, strPrefix);
    return ParseTrace(dc.GetTrace());
  }

  test::ReportDocument m_doc;
  CWynPrintView m_view;
};

// The defaulted == lets whole lists of segments be compared in order, and operator<< lets gtest
// print a mismatched segment readably.
struct Segment {
  int x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Segment& s) {
  return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

std::vector<Segment> Segments(const Trace& trace) {
  std::vector<Segment> out;
  for (const TraceRecord& r : Lines(trace))
    out.push_back({r.x1, r.y1, r.x2, r.y2});
  return out;
}

// Everything is inset 200 from both edges, so the rules run from 200 to 1780. The divider is at R
// / 2 = 990, and the cost column and the short summary rules start at R - 600 = 1380. The list is
// compared in order, so drawing order is part of what is checked.
TEST_F(TotalsPage, RuledBoxAndRulesHangFromTheTop) {
  const Trace trace = Draw();
  const int R = 1980;
  const std::vector<Segment> expected = {
      // outer box
      {200, -200, R - 200, -200},
      {R - 200, -200, R - 200, -1750},
      {R - 200, -1750, 200, -1750},
      {200, -1750, 200, -200},
      // under the title row
      {200, -400, R - 200, -400},
      // name and address block and its divider
      {200, -850, R - 200, -850},
      {R / 2, -400, R / 2, -850},
      // download line, table heading
      {200, -950, R - 200, -950},
      {200, -1050, R - 200, -1050},
      // charges, cost column
      {200, -1350, R - 200, -1350},
      {R - 600, -950, R - 600, -1750},
      // short rules of the summary rows
      {R - 600, -1450, R - 200, -1450},
      {R - 600, -1550, R - 200, -1550},
      {R - 600, -1650, R - 200, -1650},
  };
  EXPECT_EQ(Segments(trace), expected);
  for (const TraceRecord& line : Lines(trace)) {
    EXPECT_EQ(line.strStyle, "solid");
    EXPECT_EQ(line.nPenWidth, 3);
    EXPECT_EQ(line.r + line.g + line.b, 0);
  }
}

TEST_F(TotalsPage, TitleAndBodyTextsSitOnTheirLines) {
  const Trace trace = Draw();

  // 990 is half of 1980. The title's top is half its 60-unit cell above the line at -300.
  const TraceRecord title = OneText(trace, "Invoice for July 2013");
  EXPECT_EQ(title.x, 990);
  EXPECT_EQ(title.y, -270); // centred on -300 with a cell of 60
  EXPECT_EQ(title.strAlign, "center");
  EXPECT_EQ(title.strFace, "Courier New");
  EXPECT_EQ(title.nFontHeight, 60);
  EXPECT_EQ(title.nWeight, 700);

  // Texts in the body are placed 40 inside the box edge at 200, hence x 240. Each text is centred
  // in its band: for the 40-high download line, -900 + 20 = -880; for the 45-high heading, -1000 +
  // 22 = -978.
  const TraceRecord download = OneText(trace, "Downloaded from ZAN on Thu Aug 01 06:00:00 2013");
  EXPECT_EQ(download.x, 240);
  EXPECT_EQ(download.y, -880);
  EXPECT_EQ(download.nFontHeight, 40);
  EXPECT_EQ(download.strAlign, "left");

  const TraceRecord description = OneText(trace, "Description ");
  EXPECT_EQ(description.x, 240);
  EXPECT_EQ(description.y, -978);
  EXPECT_EQ(description.nFontHeight, 45);
  EXPECT_EQ(description.nWeight, 700);
  // The heading text ends with a pound sign encoded as UTF-8.
  const TraceRecord cost = OneText(trace, "Cost(\xC2\xA3)");
  EXPECT_EQ(cost.x, 1680);
  EXPECT_EQ(cost.y, -978);
  EXPECT_EQ(cost.strAlign, "right");
  EXPECT_EQ(cost.nFontHeight, 45);

  // The summary labels are right-aligned at 1340, which is 40 before the cost column at 1380. All
  // amounts are right-aligned at 1680.
  const struct {
    const char* text;
    int x, y;
    const char* align;
    int height;
  } rows[] = {
      {"Connection Charges:", 240, -1080, "left", 40},
      {"Connection Surcharge (to attain monthly minimum):", 240, -1180, "left", 40},
      {"Vattable Charges:", 240, -1280, "left", 40},
      {"1.85", 1680, -1080, "right", 40},
      {"13.15", 1680, -1180, "right", 40},
      {"5.00", 1680, -1280, "right", 40},
      {"VAT @ 17.5%:", 1340, -1380, "right", 40},
      {"3.50", 1680, -1380, "right", 40},
      {"Subtotal:", 1340, -1480, "right", 40},
      {"20.00", 1680, -1480, "right", 40},
      {"Non-Vattable Charges:", 1340, -1580, "right", 40},
      {"0.25", 1680, -1580, "right", 40},
      {"Total:", 1340, -1678, "right", 45},
      {"23.75", 1680, -1678, "right", 45},
  };
  for (const auto& row : rows) {
    const TraceRecord r = OneText(trace, row.text);
    EXPECT_EQ(r.x, row.x) << row.text;
    EXPECT_EQ(r.y, row.y) << row.text;
    EXPECT_EQ(r.strAlign, row.align) << row.text;
    EXPECT_EQ(r.nFontHeight, row.height) << row.text;
  }
  // Unlike the graph, this page draws its text in opaque mode.
  for (const TraceRecord& text : Texts(trace))
    EXPECT_EQ(text.strBkMode, "opaque") << text.strText;
}

// The subscriber block starts at x 240 and the letterhead at x 1030, both with tops at -420, and
// each moves 44 down per line.
TEST_F(TotalsPage, SubscriberBlockAndLetterheadStepBy44) {
  m_doc.Bill().m_strAddress = {"Ms A Jones", "", "Flat 2", "", ""};
  const Trace trace = Draw();

  std::vector<std::pair<std::string, int>> left, right;
  for (const TraceRecord& r : Texts(trace)) {
    // Skips the title and the table, keeping only the band between the rules at -400 and -850.
    if (r.y > -400 || r.y < -850)
      continue;
    ASSERT_EQ(r.nFontHeight, 40) << r.strText;
    ASSERT_EQ(r.strAlign, "left") << r.strText;
    if (r.x == 240)
      left.emplace_back(r.strText, r.y);
    else if (r.x == 1030)
      right.emplace_back(r.strText, r.y);
    else
      ADD_FAILURE() << "text at x " << r.x << ": " << r.strText;
  }
  // Empty address lines keep their places; the nickname is the sixth line.
  const std::vector<std::pair<std::string, int>> expectedLeft = {
      {"Ms A Jones", -420}, {"", -464}, {"Flat 2", -508},
      {"", -552},           {"", -596}, {"Nickname: jsmith123", -640}};
  EXPECT_EQ(left, expectedLeft);

  ASSERT_EQ(right.size(), 10u);
  for (size_t i = 0; i < right.size(); ++i) {
    EXPECT_EQ(right[i].first, Letterhead()[i]);
    EXPECT_EQ(right[i].second, -420 - 44 * static_cast<int>(i));
  }
  EXPECT_EQ(right[4].first, " ");
  EXPECT_EQ(right[7].first, " ");
}

TEST(Letterhead, TenLinesTheFifthAndEighthBlank) {
  const auto& lines = Letterhead();
  for (size_t i = 0; i < lines.size(); ++i) {
    // The fifth and eighth lines are a single space; every other line is longer than one
    // character.
    if (i == 4 || i == 7)
      EXPECT_EQ(lines[i], " ") << i;
    else
      EXPECT_GT(lines[i].size(), 1u) << i;
  }
}

// The traces are compared record by record, so both titles must produce the same sequence of
// records. Only the title text may differ.
TEST_F(TotalsPage, InvoiceAndReceiptDifferOnlyInTheTitle) {
  const Trace invoice = Draw("Invoice for ");
  const Trace receipt = Draw("Receipt for ");
  ASSERT_EQ(invoice.size(), receipt.size());
  int nDifferent = 0;
  for (size_t i = 0; i < invoice.size(); ++i) {
    const TraceRecord& a = invoice[i];
    const TraceRecord& b = receipt[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.y1, b.y1);
    EXPECT_EQ(a.x2, b.x2);
    EXPECT_EQ(a.y2, b.y2);
    EXPECT_EQ(a.nFontHeight, b.nFontHeight);
    if (a.strText != b.strText) {
      ++nDifferent;
      EXPECT_EQ(a.strText, "Invoice for July 2013");
      EXPECT_EQ(b.strText, "Receipt for July 2013");
    }
  }
  EXPECT_EQ(nDifferent, 1);
}

// The subtotal is the three charges, without VAT: 1.00 + 0.00 - 3.50 = -2.50. The total adds VAT
// and the non-vattable charges: -2.50 - 0.44 - 10.00 = -12.94. VAT is printed above the subtotal
// even so.
TEST_F(TotalsPage, AmountsOfEverySign) {
  const struct {
    const char* name;
    float usage, surcharge, vattable, vat, nonVattable;
    const char* expected[7]; // connection, surcharge, vattable, VAT, subtotal, non-vattable, total
  } cases[] = {
      {"zero", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
       {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}},
      {"negative", 1.0f, 0.0f, -3.5f, -0.44f, -10.0f,
       {"1.00", "0.00", "-3.50", "-0.44", "-2.50", "-10.00", "-12.94"}},
      // 0.615 as a float is 0.61500001, so it prints as 0.62.
      {"single precision", 0.615f, 0.0f, 0.0f, 0.0f, 1234567.0f,
       {"0.62", "0.00", "0.00", "0.00", "0.62", "1234567.00", "1234567.62"}},
  };
  const int ys[7] = {-1080, -1180, -1280, -1380, -1480, -1580, -1678};
  for (const auto& c : cases) {
    CBill& bill = m_doc.Bill();
    bill.m_fUsageCharge = c.usage;
    bill.m_fSurcharge = c.surcharge;
    bill.m_fVattableCharges = c.vattable;
    bill.m_fVat = c.vat;
    bill.m_fNonVattableCharges = c.nonVattable;
    const Trace trace = Draw();
    std::vector<std::string> amounts;
    for (const TraceRecord& r : Texts(trace))
      if (r.x == 1680 && r.y != -978) {
        EXPECT_EQ(r.strAlign, "right") << c.name;
        amounts.push_back(r.strText);
        // ys[amounts.size() - 1] is the row of the amount just pushed, which ties each value to
        // its place as well as its order.
        EXPECT_EQ(r.y, ys[amounts.size() - 1]) << c.name;
      }
    // Printed in the order: three charges, VAT, subtotal, non-vattable, total.
    EXPECT_EQ(amounts, std::vector<std::string>(std::begin(c.expected), std::end(c.expected)))
        << c.name;
  }
}

// With the left edge at 100, the title and the divider still use half the right edge, 990. The box
// and the other texts move right by 100: the box to 300 and 1780, the address to 340 and the
// letterhead to 1130.
TEST_F(TotalsPage, HalfTheRightEdgeIsNotTheMiddleWhenTheLeftEdgeIsNot0) {
  const Trace trace = Draw("Invoice for ", CRect{100, 0, 1980, -2870});
  EXPECT_EQ(OneText(trace, "Invoice for July 2013").x, 990);
  EXPECT_TRUE(test::HasLine(trace, 990, -400, 990, -850));
  EXPECT_TRUE(test::HasLine(trace, 300, -200, 1780, -200));
  EXPECT_EQ(OneText(trace, Letterhead()[0]).x, 1130);
  EXPECT_EQ(OneText(trace, "Mr J Smith").x, 340);
}

// Everything moves down with the top edge: the top rule to -300, the title to -370 and the first
// address line to -520.
TEST_F(TotalsPage, HangsFromTheTopEdge) {
  const Trace trace = Draw("Invoice for ", CRect{0, -100, 1980, -2970});
  EXPECT_TRUE(test::HasLine(trace, 200, -300, 1780, -300));
  EXPECT_EQ(OneText(trace, "Invoice for July 2013").y, -370);
  EXPECT_EQ(OneText(trace, "Mr J Smith").y, -520);
}

// Pen and font are put back, but the alignment is left as TA_LEFT | TA_TOP, not the TA_CENTER that
// was set before.
TEST_F(TotalsPage, RestoresPenAndFontAndLeavesLeftAlignment) {
  CRecordingDC dc;
  CFont font;
  CPen pen;
  dc.SelectObject(&font);
  dc.SelectObject(&pen);
  dc.SetTextAlign(TA_CENTER);
  CPrintInfo info;
  info.m_rectDraw = kPortrait;
  m_view.PrintTotalsPage(&dc, &info, "Receipt for ");
  EXPECT_EQ(dc.SelectObject(static_cast<CFont*>(nullptr)), &font);
  EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), &pen);
  EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
}

// With m_pBill reset, the page draws nothing at all.
TEST(TotalsPageWithoutBill, DrawsNothing) {
  test::ReportDocument doc(2013, 7);
  doc.Doc().m_pBill.reset();
  CWynPrintView view(&doc.Doc());
  CRecordingDC dc;
  CPrintInfo info;
  info.m_rectDraw = kPortrait;
  view.PrintTotalsPage(&dc, &info, "Invoice for ");
  EXPECT_EQ(dc.GetTrace(), "");
}

} // namespace
} // namespace wyn
