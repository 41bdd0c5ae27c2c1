// The chart the month and year graphs share: one stacked bar of cheap, peak
// and internet minutes per column over a grid of five equal intervals, with
// axes, ticks, labels, axis titles and a title, on one landscape page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "view/dc.h"

namespace wyn {

class CBillSettings;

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
  int colw = 0;  // (right - 500) / N
  int ystep = 0; // (bottom + 500) / -5, one grid interval
  int x0 = 0;    // left + 250: the vertical axis
  int y0 = 0;    // bottom + 250: the horizontal axis
  int ytop = 0;  // y0 + 5 * ystep: the top grid line
  int xend = 0;  // x0 + N * colw: the right border
};

// nColumns must be at least 1.
GraphGeometry ComputeGraphGeometry(const CRect& rect, int nColumns);

// Minutes per grid interval for the largest column total nMax: 1 up to 5,
// else nMax / 5 rounded up, so that 5 steps always reach nMax.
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
