// SPDX-License-Identifier: MIT
#include "reports/month_graph.h"

#include "bill/bill.h"
#include "platform/crt.h"
#include "reports/graph_frame.h"

namespace wyn {

namespace {

// The day of the week of Sundays in LocalTime::nDayOfWeek.
constexpr int kSunday = 1;
// The Sunday lines are the thinnest dotted line the device draws.
constexpr int kSundayPenWidth = 1;

} // namespace

void DrawMonthGraph(CDC& dc, const ReportContext& ctx) {
  const CBill* pBill = &ctx.bill;

  // A month the zone cannot break down (never one a bill was opened for)
  // draws its chart without Sunday lines.
  int nYear = 0, nMonth = 0;
  try {
    const LocalTime lt = pBill->m_timeMonth.GetLocalTime();
    nYear = lt.nYear;
    nMonth = lt.nMonth;
  } catch (const CTimeError&) {
  }

  GraphColumns columns;
  columns.count = pBill->GetDaysInMonth();
  // One walk over the lines gives the same minutes as asking day by day.
  const std::array<DayMinutes, 32> days = pBill->GetAllDayMinutes();
  for (int d = 1; d <= columns.count; ++d) {
    columns.cheap[d - 1] = days[d].nCheap;
    columns.peak[d - 1] = days[d].nPeak;
    columns.internet[d - 1] = days[d].nInternet;
  }

  CPen penSunday(PS_DOT, kSundayPenWidth, RGB(0, 0, 0));
  const auto markSunday = [&](CDC* pMarkDC, int n, int x, int colw, int y0, int ytop) {
    if (nMonth == 0)
      return;
    int nDayOfWeek = 0;
    try {
      // Midnight local time; the zone decides whether summer time applies.
      nDayOfWeek = CTime::FromLocal(nYear, nMonth, n + 1, 0, 0, 0).GetLocalTime().nDayOfWeek;
    } catch (const CTimeError&) {
      return;
    }
    if (nDayOfWeek != kSunday)
      return;
    pMarkDC->SelectObject(&penSunday);
    // The gaps between the dots stay unpainted.
    pMarkDC->SetBkMode(TRANSPARENT);
    pMarkDC->MoveTo(x + colw / 2, y0);
    pMarkDC->LineTo(x + colw / 2, ytop);
    pMarkDC->SetBkMode(OPAQUE);
  };

  DrawGraphFrame(
      &dc, ctx.rectDraw, columns, [](int n) { return FormatC("%i", n); },
      "Date (dotted lines indicate Sundays)", pBill->GetMonthYearText(), ctx.settings, markSunday);
}

} // namespace wyn
