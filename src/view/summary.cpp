// SPDX-License-Identifier: MIT
#include "view/summary.h"

#include "bill/bill.h"
#include "settings/bill_settings.h"

namespace wyn {

std::vector<SummaryRow> SummaryRows(const CBill* pBill, const CBillSettings& settings) {
  if (!pBill)
    return {{1, "Bill:", "No bill open"}};
  // An empty download text becomes "Not Downloaded", so a bill with no forums download still shows
  // "Forums Bill: Not Downloaded" and not a bare prefix.
  const auto orNotDownloaded = [](const std::string& text) {
    return text.empty() ? std::string("Not Downloaded") : text;
  };
  std::vector<SummaryRow> rows;
  rows.push_back({1, "Bill:", pBill->GetMonthYearText()});
  rows.push_back({3, "Downloaded:", "Forums Bill: " + orNotDownloaded(pBill->GetForumsDownloaded())});
  if (settings.m_bZanIPEnable != 0)
    rows.push_back({4, "", "Internet Bill: " + orNotDownloaded(pBill->GetInternetDownloaded())});
  return rows;
}

} // namespace wyn
