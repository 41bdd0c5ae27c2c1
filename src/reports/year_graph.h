// SPDX-License-Identifier: MIT
// The year graph: one stacked bar per month of the bill's calendar year,
// each read afresh from that month's files in the bill folder of the
// settings.
#pragma once

#include "reports/report_context.h"

namespace wyn {

// Draws the graph of ctx.bill's year on one landscape page. The months are
// read one at a time while drawing.
void DrawYearGraph(CDC& dc, const ReportContext& ctx);

} // namespace wyn
