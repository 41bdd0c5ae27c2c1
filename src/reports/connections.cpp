// SPDX-License-Identifier: MIT
#include "reports/connections.h"

#include <optional>

#include "bill/bill.h"
#include "bill/line_text.h"
#include "platform/crt.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

int ColumnX(int L, ConnectionsColumnIndex column) { return L + kConnectionsColumns[column].nOffset; }

// Draws one row with its top at y.
void DrawRow(CDC& dc, const CBillLine& line, int L, int R, int y) {
  // A start time the zone cannot break down leaves the date and time columns
  // empty; the rest of the row still shows what the line holds.
  std::optional<LocalTime> lt;
  try {
    lt = line.m_time.GetLocalTime();
  } catch (const CTimeError&) {
  }

  if (line.m_nKind == kindInternetTotal) {
    // The month's internet total shows its month and year, placed as a
    // date would be.
    if (lt)
      dc.TextOut(ColumnX(L, colDate), y, MonthTotalDateText(*lt));
  } else if (lt) {
    dc.TextOut(ColumnX(L, colDate), y, LineDateText(*lt));
    dc.TextOut(ColumnX(L, colTime), y, LineTimeText(*lt));
  }

  if (line.m_nKind == kindItem) {
    dc.TextOut(ColumnX(L, colDuration), y, line.GetText());
  } else {
    dc.TextOut(ColumnX(L, colDuration), y, ConnectionDurationText(line.m_span));
    if (const char* rate = ConnectionRateLabel(line.m_nKind))
      dc.TextOut(ColumnX(L, colRate), y, rate);
  }

  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  dc.TextOut(R - kConnectionsLayout.nCostRight, y, LineCostText(line.m_fCost));
  dc.SetTextAlign(TA_LEFT | TA_TOP);
}

} // namespace

const char* ConnectionRateLabel(int nKind) {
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

std::string ConnectionDurationText(const CTimeSpan& span) { return LineDurationText(span); }

void DrawConnectionsHeader(CDC& dc, const ReportContext& ctx) {
  const auto& k = kConnectionsLayout;
  const int L = ctx.rectDraw.left;
  const int T = ctx.rectDraw.top;
  const int R = ctx.rectDraw.right;
  const int B = ctx.rectDraw.bottom;
  const CRect frame{L + k.nFrameInset, T - k.nFrameInset, R - k.nFrameInset, B + k.nFrameInset};

  CSelectionGuard guard(dc);
  CPen pen(PS_SOLID, kRulePenWidth, RGB(0, 0, 0));
  guard.Select(&pen);
  DrawBox(dc, frame);
  DrawRule(dc, frame.left, frame.right, T - k.nTitleRule);

  guard.Select(ctx.fonts.pTitle);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  int h = TextHeight(dc);
  // The title is centred on half the right edge, the page's middle when the
  // left edge is 0.
  dc.TextOut(R / 2, T - k.nTitleBottom + h, "Connection Charges for " + ctx.bill.GetMonthYearText());

  // The page number sits half a cell inside the frame's top-right corner.
  guard.Select(ctx.fonts.pSmall);
  h = TextHeight(dc);
  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  dc.TextOut(frame.right - h / 2, frame.top - h / 2, FormatC("Page %i", ctx.nPage));

  guard.Select(ctx.fonts.pHeading);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  for (const ConnectionsColumn& column : kConnectionsColumns)
    dc.TextOut(L + column.nOffset, T - k.nColumnTitles, column.szTitle);
}

ConnectionsPage DrawConnectionsPage(CDC& dc, const ReportContext& ctx, int nFirstLine) {
  const CBill& bill = ctx.bill;
  const int L = ctx.rectDraw.left;
  const int T = ctx.rectDraw.top;
  const int R = ctx.rectDraw.right;
  const int B = ctx.rectDraw.bottom;
  const bool bInternet = ctx.settings.m_bZanIPEnable != 0;

  DrawConnectionsHeader(dc, ctx);

  CSelectionGuard guard(dc);
  guard.Select(ctx.fonts.pBody);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  const int h = TextHeight(dc);
  const int g = static_cast<int>(h * kConnectionsRowStep);
  const int yStep = static_cast<int>(h * -kConnectionsRowStep);
  int y = T - kConnectionsLayout.nColumnTitles - 2 * g;

  ConnectionsPage page;
  page.nNextLine = nFirstLine;
  // A font too small to give a pitch leaves no room for rows.
  page.nLinesLeft = g > 0 ? (y - (B + kConnectionsLayout.nFrameInset)) / g - 1 : 0;

  const int nCount = bill.GetLineCount();
  while (page.nLinesLeft > 0 && page.nNextLine >= 0 && page.nNextLine < nCount) {
    const CBillLine* pLine = bill.GetLine(page.nNextLine);
    // Internet connections are left out, taking no row, for a subscriber
    // without the internet service.
    if (pLine && !(pLine->m_nKind == kindInternet && !bInternet)) {
      DrawRow(dc, *pLine, L, R, y);
      --page.nLinesLeft;
      y += yStep;
    }
    ++page.nNextLine;
  }
  return page;
}

} // namespace wyn
