// SPDX-License-Identifier: MIT
#include "reports/graph_frame.h"

#include <algorithm>

#include "platform/crt.h"
#include "reports/report_context.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

constexpr int kSwissFamily = 32; // FF_SWISS | DEFAULT_PITCH
// Text running upward, for the vertical axis title: 90 degrees.
constexpr int kEscapementUpward = 900;

CFont ArialFont(int nHeight, int nWeight, int nEscapement) {
  LOGFONT lf;
  lf.lfHeight = nHeight;
  lf.lfWeight = nWeight;
  lf.lfEscapement = nEscapement;
  lf.lfPitchAndFamily = kSwissFamily;
  lf.lfFaceName = "Arial";
  CFont font;
  font.CreateFontIndirect(lf);
  return font;
}

// Every text of the chart is drawn without painting its cell, so that labels
// never blank out the grid or a neighbour's text.
void TransparentText(CDC* pDC, int x, int y, const std::string& text) {
  pDC->SetBkMode(TRANSPARENT);
  pDC->TextOut(x, y, text);
  pDC->SetBkMode(OPAQUE);
}

// A segment's height is computed in single precision, divided first, as the
// chart has always drawn it. Minutes from a damaged month file can be
// absurdly large; the height is kept within ten kilometres of page so that
// the conversion and the sums of the three segments stay defined.
int SegmentHeight(int nMinutes, int64_t step, int ystep) {
  const float h = static_cast<float>(nMinutes) / static_cast<float>(step) *
                  static_cast<float>(ystep);
  constexpr int kLimit = 100000000;
  if (h >= static_cast<float>(kLimit))
    return kLimit;
  if (h <= -static_cast<float>(kLimit))
    return -kLimit;
  return static_cast<int>(h);
}

} // namespace

GraphGeometry ComputeGraphGeometry(const CRect& rect, int nColumns) {
  const auto& k = kGraphLayout;
  GraphGeometry g;
  g.colw = (rect.right - 2 * k.nAxisMargin) / nColumns;
  g.ystep = (rect.bottom + 2 * k.nAxisMargin) / -k.nGridLines;
  g.x0 = rect.left + k.nAxisMargin;
  g.y0 = rect.bottom + k.nAxisMargin;
  g.ytop = g.y0 + k.nGridLines * g.ystep;
  g.xend = g.x0 + nColumns * g.colw;
  return g;
}

int64_t GraphScaleStep(int64_t nMax) {
  const int64_t n = kGraphLayout.nGridLines;
  return nMax <= n ? 1 : (nMax - n - 1) / n + 2;
}

void DrawGraphFrame(CDC* pDC, const CRect& rect, const GraphColumns& columns,
                    const ColumnLabelFn& label, const std::string& strAxisTitle,
                    const std::string& strTitleSuffix, const CBillSettings& settings,
                    const ColumnMarkerFn& marker) {
  const auto& k = kGraphLayout;
  const int N = columns.count;
  if (N < 1 || N > static_cast<int>(columns.cheap.size()))
    return;
  const bool bInternet = settings.m_bZanIPEnable != 0;

  const auto& heights = kGraphFontHeights;
  CFont fontLabel = ArialFont(heights.nLabel, FW_NORMAL, 0);
  CFont fontTitle = ArialFont(heights.nTitle, FW_BOLD, 0);
  CFont fontAxisTitle = ArialFont(heights.nAxisTitle, FW_NORMAL, 0);
  CFont fontVerticalTitle = ArialFont(heights.nAxisTitle, FW_NORMAL, kEscapementUpward);
  CPen penAxis(PS_SOLID, kRulePenWidth, RGB(0, 0, 0));
  const CBrush brushCheap(settings.m_clrCheap);
  const CBrush brushPeak(settings.m_clrPeak);
  const CBrush brushInternet(settings.m_clrZanIP);

  const GraphGeometry g = ComputeGraphGeometry(rect, N);
  // A damaged month file can give negative minutes (a negative span, a
  // month total that wrapped). Stacked as they are, they would reach below
  // the axis, off the page, and drag the segments above them along; they are
  // scaled and drawn as no minutes instead.
  const auto minutes = [](int n) { return std::max(n, 0); };
  // Sums in 64 bits: minutes from a damaged file must not overflow them.
  int64_t nMax = 0;
  for (int i = 0; i < N; ++i) {
    int64_t total = static_cast<int64_t>(minutes(columns.cheap[i])) + minutes(columns.peak[i]);
    if (bInternet)
      total += minutes(columns.internet[i]);
    nMax = std::max(nMax, total);
  }
  const int64_t step = GraphScaleStep(nMax);

  CSelectionGuard guard(*pDC);
  guard.Select(&fontLabel);
  guard.Select(&penAxis);
  pDC->SetTextAlign(TA_CENTER | TA_TOP);

  // Axis pass: vertical axis, ticks, right border, column labels, markers.
  for (int n = 0; n <= N; ++n) {
    const int x = g.x0 + n * g.colw;
    if (n == 0 || n == N) {
      pDC->MoveTo(x, g.y0);
      pDC->LineTo(x, g.ytop);
    } else {
      pDC->MoveTo(x, rect.bottom + k.nTickEnd);
      pDC->LineTo(x, g.y0);
    }
    if (n > 0)
      TransparentText(pDC, x - g.colw / 2, rect.bottom + k.nTickEnd, label ? label(n) : std::string());
    if (n < N && marker) {
      marker(pDC, n, x, g.colw, g.y0, g.ytop);
      pDC->SelectObject(&penAxis);
    }
  }

  pDC->SelectObject(&fontAxisTitle);
  TransparentText(pDC, rect.right / 2, rect.bottom + k.nAxisTitle, strAxisTitle);

  pDC->SelectObject(&fontTitle);
  TransparentText(pDC, rect.right / 2, rect.top - k.nTitleDrop,
                  "Graph of Connections for " + strTitleSuffix);

  // Grid pass: the horizontal axis, four inner lines and the top line, each
  // with its number vertically centred on it.
  pDC->SelectObject(&fontLabel);
  pDC->SelectObject(&penAxis);
  TEXTMETRIC tm;
  pDC->GetTextMetrics(&tm);
  pDC->SetTextAlign(TA_RIGHT | TA_TOP);
  for (int i = 0; i <= k.nGridLines; ++i) {
    const int y = g.y0 + i * g.ystep;
    DrawRule(*pDC, rect.left + k.nTickEnd, g.xend, y);
    TransparentText(pDC, rect.left + k.nScaleRight, y + tm.tmHeight / 2,
                    FormatC("%lld", static_cast<long long>(i * step)));
  }

  pDC->SelectObject(&fontVerticalTitle);
  pDC->SetTextAlign(TA_CENTER | TA_TOP);
  TransparentText(pDC, rect.left + k.nScaleTitle, rect.bottom / 2, "Time (Mins)");

  // Bars last, so that they cover the grid and any marker inside them.
  for (int i = 0; i < N; ++i) {
    const int left = i == 0 ? g.x0 + k.nFirstBarGap : g.x0 + i * g.colw;
    const int right = g.x0 + (i + 1) * g.colw;
    const int hc = SegmentHeight(minutes(columns.cheap[i]), step, g.ystep);
    const int hp = SegmentHeight(minutes(columns.peak[i]), step, g.ystep);
    const int hn = SegmentHeight(minutes(columns.internet[i]), step, g.ystep);
    const auto fill = [&](int yFrom, int h, const CBrush& brush) {
      if (h != 0)
        pDC->FillRect(CRect{left, yFrom + h, right, yFrom}, &brush);
    };
    fill(g.y0, hc, brushCheap);
    fill(g.y0 + hc, hp, brushPeak);
    if (bInternet)
      fill(g.y0 + hc + hp, hn, brushInternet);
  }
}

} // namespace wyn
