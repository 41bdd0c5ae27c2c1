// The invoice and the receipt: one ruled portrait page of the month's
// charges, hanging 175 mm from the top of the drawing rectangle.
#include "view/wynprint_view.h"

#include <cmath>

#include "bill/bill.h"
#include "document/wynprint_doc.h"
#include "platform/crt.h"
#include "reports/letterhead.h"

namespace wyn {

namespace {

int TextHeight(CDC* pDC) {
  TEXTMETRIC tm;
  pDC->GetTextMetrics(&tm);
  return tm.tmHeight;
}

std::string Amount(float f) { return FormatC("%.2f", static_cast<double>(f)); }

void Rule(CDC* pDC, int x1, int x2, int y) {
  pDC->MoveTo(x1, y);
  pDC->LineTo(x2, y);
}

} // namespace

void CWynPrintView::PrintTotalsPage(CDC* pDC, CPrintInfo* pInfo, std::string strTitlePrefix) {
  const CBill* pBill = m_pDoc ? m_pDoc->m_pBill.get() : nullptr;
  if (!pBill || !pInfo)
    return;
  const int L = pInfo->m_rectDraw.left;
  const int T = pInfo->m_rectDraw.top;
  const int R = pInfo->m_rectDraw.right;

  CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
  CPen* pOldPen = pDC->SelectObject(&pen);
  BillTotals totals;
  pBill->ComputeTotals(totals);

  // Single-line texts are centred on their nominal line: the top of the cell
  // is half a cell above it.
  int h = 0;
  const auto text = [&](int x, int nominal, const std::string& s) {
    pDC->TextOut(x, nominal + h / 2, s);
  };

  pDC->MoveTo(L + 200, T - 200);
  pDC->LineTo(R - 200, T - 200);
  pDC->LineTo(R - 200, T - 1750);
  pDC->LineTo(L + 200, T - 1750);
  pDC->LineTo(L + 200, T - 200);
  Rule(pDC, L + 200, R - 200, T - 400);

  CFont* pOldFont = pDC->SelectObject(&m_fontTitle);
  h = TextHeight(pDC);
  pDC->SetTextAlign(TA_CENTER | TA_TOP);
  text(R / 2, T - 300, strTitlePrefix + pBill->GetMonthYearText());

  pDC->SelectObject(&m_fontBody);
  pDC->SetTextAlign(TA_LEFT | TA_TOP);
  h = TextHeight(pDC);

  // The title, the divider and the letterhead are placed from half the right
  // edge, which is the page's middle only when the left edge is 0.
  Rule(pDC, L + 200, R - 200, T - 850);
  pDC->MoveTo(R / 2, T - 400);
  pDC->LineTo(R / 2, T - 850);

  const int yFirst = T - 400 - static_cast<int>(std::trunc(h * 0.5));
  const int yStep = static_cast<int>(std::trunc(h * -1.1));
  int y = yFirst;
  for (int i = 0; i < 5; ++i) {
    pDC->TextOut(L + 240, y, pBill->GetAddressLine(i));
    y += yStep;
  }
  pDC->TextOut(L + 240, y, "Nickname: " + pBill->GetNickname());

  y = yFirst;
  for (const std::string& line : Letterhead()) {
    pDC->TextOut(L + 40 + R / 2, y, line);
    y += yStep;
  }

  Rule(pDC, L + 200, R - 200, T - 950);
  text(L + 240, T - 900, "Downloaded from ZAN on " + pBill->GetForumsDownloaded());
  Rule(pDC, L + 200, R - 200, T - 1050);

  pDC->SelectObject(&m_fontHeading);
  h = TextHeight(pDC);
  text(L + 240, T - 1000, "Description ");
  pDC->SetTextAlign(TA_RIGHT | TA_TOP);
  text(R - 300, T - 1000, "Cost(\xA3)");

  Rule(pDC, L + 200, R - 200, T - 1350);
  pDC->MoveTo(R - 600, T - 950);
  pDC->LineTo(R - 600, T - 1750);

  pDC->SelectObject(&m_fontBody);
  h = TextHeight(pDC);
  pDC->SetTextAlign(TA_LEFT | TA_TOP);
  text(L + 240, T - 1100, "Connection Charges:");
  text(L + 240, T - 1200, "Connection Surcharge (to attain monthly minimum):");
  text(L + 240, T - 1300, "Vattable Charges:");

  pDC->SetTextAlign(TA_RIGHT | TA_TOP);
  text(R - 300, T - 1100, Amount(totals.fConnectionCharges));
  text(R - 300, T - 1200, Amount(totals.fSurcharge));
  text(R - 300, T - 1300, Amount(totals.fVattableCharges));

  Rule(pDC, R - 600, R - 200, T - 1450);
  Rule(pDC, R - 600, R - 200, T - 1550);
  Rule(pDC, R - 600, R - 200, T - 1650);

  // The subtotal is the VAT base, yet the rows read VAT first, as the
  // statement has always been laid out.
  text(R - 640, T - 1400, "VAT @ 17.5%:");
  text(R - 300, T - 1400, Amount(totals.fVat));
  text(R - 640, T - 1500, "Subtotal:");
  text(R - 300, T - 1500, Amount(totals.fSubtotal));
  text(R - 640, T - 1600, "Non-Vattable Charges:");
  text(R - 300, T - 1600, Amount(totals.fNonVattableCharges));

  pDC->SelectObject(&m_fontHeading);
  h = TextHeight(pDC);
  text(R - 640, T - 1700, "Total:");
  text(R - 300, T - 1700, Amount(totals.fTotal));

  pDC->SetTextAlign(TA_LEFT | TA_TOP);
  pDC->SelectObject(pOldPen);
  pDC->SelectObject(pOldFont);
}

} // namespace wyn
