// SPDX-License-Identifier: MIT
// The connections list: every line of the bill, one row each, over as many
// portrait pages as the print job asks for.
#pragma once

#include <array>
#include <string>

#include "reports/report_context.h"

namespace wyn {

class CBillLine;
class CTimeSpan;

// The page's frame and columns, in 0.1 mm: x inward from the left edge
// (L + x) or the right edge (R - x) of the drawing rectangle, y down from its
// top (T - y).
constexpr struct {
  int nFrameInset;    // the frame: 5 mm inside the drawing rectangle
  int nTitleRule;     // under the title
  int nTitleBottom;   // the title's cell ends here
  int nColumnTitles;  // top of the column titles' cells
  int nCostRight;     // the amounts end at R - 90
} kConnectionsLayout = {50, 200, 150, 250, 90};

// A column: its title and the left edge of its title and its texts.
struct ConnectionsColumn {
  const char* szTitle;
  int nOffset; // L + nOffset
};

// Date, Time, Duration (or an itemised charge's text), Rate and Cost. The
// amounts under "Cost" are right-aligned at kConnectionsLayout.nCostRight
// instead of starting at the title.
constexpr std::array<ConnectionsColumn, 5> kConnectionsColumns = {{
    {"Date", 90},
    {"Time", 440},
    {"Duration", 690},
    {"Rate", 1190},
    {"Cost", 1790},
}};
enum ConnectionsColumnIndex { colDate, colTime, colDuration, colRate, colCost };

// Rows step down by this many body cell heights; the first row starts two
// steps below the column titles.
constexpr double kConnectionsRowStep = 1.2;

// Where a page of the list ended.
struct ConnectionsPage {
  int nNextLine = 0;  // the first line of the bill the next page starts from
  int nLinesLeft = 0; // rows of this page left empty
};

// Draws the frame, the title, "Page N" and the column titles of page
// ctx.nPage. Restores the selected pen and font.
void DrawConnectionsHeader(CDC& dc, const ReportContext& ctx);

// Draws page ctx.nPage: the header, then rows from line nFirstLine of the
// bill until the page is full or the bill ends. Internet connections take no
// row when the internet service is off. Restores the selected font.
ConnectionsPage DrawConnectionsPage(CDC& dc, const ReportContext& ctx, int nFirstLine);

// Texts of a row as the list prints them (Windows-1252), for any output that
// shows the list's rows.
// The rate label of a line kind: "Cheap", "Peak", "Internet", "Internet
// Total", or null for kinds that show none.
const char* ConnectionRateLabel(int nKind);
// "10m" for whole minutes, else "10m  1s".
std::string ConnectionDurationText(const CTimeSpan& span);

} // namespace wyn
