// SPDX-License-Identifier: MIT
// The year graph: one stacked bar per month of the bill's calendar year,
// each read afresh from that month's files in the bill folder of the
// settings.
#pragma once

#include <string>
#include <vector>

#include "reports/report_context.h"

namespace wyn {

// The twelve months the graph reads, January first: the bill folder of the
// settings followed by the month's abbreviation and the two digits of the
// bill's year ("/home/j/bills/Jan13"); the files are BASE.mbf and BASE.iuf.
std::vector<std::string> YearGraphMonthBases(const CBill& bill, const CBillSettings& settings);

// Draws the graph of ctx.bill's year on one landscape page. The months are
// read one at a time while drawing.
void DrawYearGraph(CDC& dc, const ReportContext& ctx);

} // namespace wyn
