// SPDX-License-Identifier: MIT
// The month graph: one stacked bar of minutes per day of the bill's month,
// Sundays marked by a dotted line through their column.
#pragma once

#include "reports/report_context.h"

namespace wyn {

// Draws the graph of ctx.bill's month on one landscape page.
void DrawMonthGraph(CDC& dc, const ReportContext& ctx);

} // namespace wyn
