// SPDX-License-Identifier: MIT
// The rows of the on-screen summary of a bill, as the view paints them.
#pragma once

#include <string>
#include <vector>

namespace wyn {

class CBill;
class CBillSettings;

struct SummaryRow {
  int nLine;              // text top at y = -nLine * font height
  std::string strLabel;   // drawn at x = one widest character
  std::string strText;    // drawn at x = eight widest characters
};

// Month, forums download and (when the internet service is on) internet
// download rows; pBill may be null when no bill is open.
std::vector<SummaryRow> SummaryRows(const CBill* pBill, const CBillSettings& settings);

} // namespace wyn
