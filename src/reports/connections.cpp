// The connections list: every line of the bill, one row each, over as many
// portrait pages as the print loop asks for.
#include "view/wynprint_view.h"

#include <array>
#include <optional>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "document/wynprint_doc.h"
#include "platform/crt.h"

namespace wyn {

namespace {

struct ColumnTitle {
  const char* text;
  int nOffset; // from the left edge
};

// Title positions step 350, 250, 500 and 600 from L + 90; the amounts under
// "Cost" are right-aligned at the right edge instead.
const std::array<ColumnTitle, 5> kColumnTitles = {{
    {"Date", 90},
    {"Time", 440},
    {"Duration", 690},
    {"Rate", 1190},
    {"Cost", 1790},
}};

int TextHeight(CDC* pDC) {
  TEXTMETRIC tm;
  pDC->GetTextMetrics(&tm);
  return tm.tmHeight;
}

const char* RateLabel(int nKind) {
  switch (nKind) {
  case kindCheap:
    return "Cheap";
  case kindPeak:
    return "Peak";
  case kindInternet:
    return "Internet";
  case kindInternetTotal:
    return "Internet Total";
  default:
    return nullptr;
  }
}

std::string DurationText(const CTimeSpan& span) {
  const long s = static_cast<long>(span.GetTotalSeconds());
  const long m = s / 60;
  const long r = s - 60 * m;
  return r == 0 ? FormatC("%lim", m) : FormatC("%lim  %is", m, static_cast<int>(r));
}

// Draws one row with its top at y.
void DrawRow(CDC* pDC, const CBillLine& line, int L, int R, int y) {
  // A start time the zone cannot break down leaves the date and time columns
  // empty; the rest of the row still shows what the line holds.
  std::optional<LocalTime> lt;
  try {
    lt = line.m_time.GetLocalTime();
  } catch (const CTimeError&) {
  }

  int x = L + 90;
  if (line.m_nKind == kindInternetTotal) {
    if (lt)
      pDC->TextOut(x, y, FormatC("       %s %2i    ", kMonthAbbreviations[lt->nMonth],
                                 ExpandYear(lt->nYear)));
    x += 350;
  } else {
    if (lt) {
      pDC->TextOut(x, y, FormatC("%s %2i %s %i", kWeekdayAbbreviations[lt->nDayOfWeek], lt->nDay,
                                 kMonthAbbreviations[lt->nMonth], ExpandYear(lt->nYear)));
    }
    x += 350;
    if (lt)
      pDC->TextOut(x, y, FormatC("%02i:%02i", lt->nHour, lt->nMinute));
  }

  if (line.m_nKind == kindItem) {
    pDC->TextOut(x + 250, y, line.GetText());
  } else {
    pDC->TextOut(x + 250, y, DurationText(line.m_span));
    if (const char* rate = RateLabel(line.m_nKind))
      pDC->TextOut(L + 1190, y, rate);
  }

  pDC->SetTextAlign(TA_RIGHT | TA_TOP);
  pDC->TextOut(R - 90, y, FormatC("%.2f", static_cast<double>(line.m_fCost)));
  pDC->SetTextAlign(TA_LEFT | TA_TOP);
}

} // namespace

void CWynPrintView::PrintConnectionsHeader(CDC* pDC, CPrintInfo* pInfo) {
  const CBill* pBill = m_pDoc ? m_pDoc->m_pBill.get() : nullptr;
  if (!pBill || !pInfo)
    return;
  const int L = pInfo->m_rectDraw.left;
  const int T = pInfo->m_rectDraw.top;
  const int R = pInfo->m_rectDraw.right;
  const int B = pInfo->m_rectDraw.bottom;

  CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
  CPen* pOldPen = pDC->SelectObject(&pen);
  pDC->MoveTo(L + 50, T - 50);
  pDC->LineTo(R - 50, T - 50);
  pDC->LineTo(R - 50, B + 50);
  pDC->LineTo(L + 50, B + 50);
  pDC->LineTo(L + 50, T - 50);
  pDC->MoveTo(L + 50, T - 200);
  pDC->LineTo(R - 50, T - 200);
  pDC->SelectObject(pOldPen);

  // The title's cell ends on T - 150.
  CFont* pOldFont = pDC->SelectObject(&m_fontTitle);
  pDC->SetTextAlign(TA_CENTER | TA_TOP);
  int h = TextHeight(pDC);
  pDC->TextOut(R / 2, T - 150 + h, "Connection Charges for " + pBill->GetMonthYearText());

  pDC->SelectObject(&m_fontSmall);
  h = TextHeight(pDC);
  pDC->SetTextAlign(TA_RIGHT | TA_TOP);
  pDC->TextOut(R - 50 - h / 2, T - 50 - h / 2, FormatC("Page %i", m_nCurrentPage));

  pDC->SelectObject(&m_fontHeading);
  pDC->SetTextAlign(TA_LEFT | TA_TOP);
  for (const ColumnTitle& title : kColumnTitles)
    pDC->TextOut(L + title.nOffset, T - 250, title.text);

  pDC->SelectObject(pOldFont);
}

void CWynPrintView::PrintConnections(CDC* pDC, CPrintInfo* pInfo) {
  const CBill* pBill = m_pDoc ? m_pDoc->m_pBill.get() : nullptr;
  if (!pBill || !pInfo)
    return;
  const int L = pInfo->m_rectDraw.left;
  const int T = pInfo->m_rectDraw.top;
  const int R = pInfo->m_rectDraw.right;
  const int B = pInfo->m_rectDraw.bottom;
  const bool bInternet = m_pDoc->m_pSettings && m_pDoc->m_pSettings->m_bZanIPEnable != 0;

  PrintConnectionsHeader(pDC, pInfo);

  CFont* pOldFont = pDC->SelectObject(&m_fontBody);
  pDC->SetTextAlign(TA_LEFT | TA_TOP);
  const int h = TextHeight(pDC);
  const int g = static_cast<int>(h * 1.2);
  const int yStep = static_cast<int>(h * -1.2);
  int y = T - 250 - 2 * g;
  // A font too small to give a pitch leaves no room for rows.
  m_nLinesLeft = g > 0 ? (y - (B + 50)) / g - 1 : 0;

  const int nCount = pBill->GetLineCount();
  while (m_nLinesLeft > 0 && m_nNextLine >= 0 && m_nNextLine < nCount) {
    const CBillLine* pLine = pBill->GetLine(m_nNextLine);
    // Internet connections are left out, taking no row, for a subscriber
    // without the internet service.
    if (pLine && !(pLine->m_nKind == kindInternet && !bInternet)) {
      DrawRow(pDC, *pLine, L, R, y);
      --m_nLinesLeft;
      y += yStep;
    }
    ++m_nNextLine;
  }

  pDC->SelectObject(pOldFont);
}

} // namespace wyn
