// SPDX-License-Identifier: MIT
// The chart the month and year graphs share: one stacked bar of cheap, peak
// and internet minutes per column over a grid of five equal intervals, with
// axes, ticks, labels, axis titles and a title, on one landscape page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "draw/dc.h"

namespace wyn {

class CBillSettings;

// The chart's frame, in 0.1 mm from the edges of the drawing rectangle
// (left + x, bottom + y; the top and the right are reached by dividing the
// room between the margins).
constexpr struct {
  int nGridLines;      // equal intervals of the vertical scale
  int nAxisMargin;     // the axes stand this far in from the left and the bottom edge
  int nTickEnd;        // ticks and column labels start at bottom + 220; grid lines at left + 220
  int nScaleRight;     // the scale's numbers end at left + 205
  int nAxisTitle;      // the horizontal axis title's cell top: bottom + 125
  int nTitleDrop;      // the title's cell top: top - 125
  int nScaleTitle;     // the vertical "Time (Mins)" title: left + 62
  int nFirstBarGap;    // the first bar starts 2 units right of the axis
} kGraphLayout = {5, 250, 220, 205, 125, 125, 62, 2};

// Cell heights of the chart's Arial faces, in 0.1 mm: column and scale
// labels, the title, and the two axis titles.
constexpr struct {
  int nLabel, nTitle, nAxisTitle;
} kGraphFontHeights = {40, 60, 50};

// What a graph hands to the frame: minutes per column, column i at index i.
struct GraphColumns {
  int count = 0; // columns N, 1..31
  std::array<int, 31> cheap{};
  std::array<int, 31> peak{};
  std::array<int, 31> internet{};
};

// Page geometry of the frame for a drawing rectangle and N columns, in
// logical units (integer arithmetic truncating toward zero).
struct GraphGeometry {
  int colw = 0;  // (right - 2 * 250) / N
  int ystep = 0; // (bottom + 2 * 250) / -5, one grid interval
  int x0 = 0;    // left + 250: the vertical axis
  int y0 = 0;    // bottom + 250: the horizontal axis
  int ytop = 0;  // y0 + 5 * ystep: the top grid line
  int xend = 0;  // x0 + N * colw: the right border
};

// nColumns must be at least 1.
GraphGeometry ComputeGraphGeometry(const CRect& rect, int nColumns);

// Minutes per grid interval for the largest column total nMax: 1 up to 5,
// else nMax / 5 rounded up, so that the 5 intervals always reach nMax.
int64_t GraphScaleStep(int64_t nMax);

// Label of column number n, n = 1..N (Windows-1252 text).
using ColumnLabelFn = std::function<std::string(int n)>;

// Called once per column n = 0..N-1 during the axis pass, with x = the
// column's left boundary, the column width, y0 and ytop. It may select
// another pen and change the background mode; the frame selects its axis pen
// again after each call.
using ColumnMarkerFn =
    std::function<void(CDC* pDC, int n, int x, int colw, int y0, int ytop)>;

// Draws the whole chart on pDC inside rect (the print job's drawing
// rectangle, in MM_LOMETRIC units). The title reads "Graph of Connections
// for " followed by strTitleSuffix. Internet minutes count towards the scale
// and are drawn only when settings.m_bZanIPEnable is non-zero. The fonts,
// pen and brushes live for this call only; on return the pen and font that
// were selected before are selected again, the text alignment is TA_CENTER
// and the background mode OPAQUE. A column count outside 1..31 draws
// nothing.
void DrawGraphFrame(CDC* pDC, const CRect& rect, const GraphColumns& columns,
                    const ColumnLabelFn& label, const std::string& strAxisTitle,
                    const std::string& strTitleSuffix, const CBillSettings& settings,
                    const ColumnMarkerFn& marker = {});

} // namespace wyn
