// SPDX-License-Identifier: MIT
#include "view/report_warnings.h"

#include "document/wynprint_doc.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "reports/year_graph.h"
#include "settings/bill_settings.h"
#include "view/report_kinds.h"

namespace wyn {

// Gives at most one warning, only for the year graph with both a bill and settings; one readable
// .mbf or .iuf among the twelve months silences it. The message names the January and December
// files and says whether the folder came from the settings' Path or from the bill.
std::vector<std::string> ReportWarnings(const CWynPrintDoc& doc, int nKind, const std::string& strSettingsPath) {
  if (nKind != reportYearGraph || !doc.m_pBill || !doc.m_pSettings)
    return {};
  const CBillSettings& settings = *doc.m_pSettings;
  const std::vector<std::string> bases = YearGraphMonthBases(*doc.m_pBill, settings);
  for (const std::string& base : bases)
    if (ProbeReadable(base + ".mbf") || ProbeReadable(base + ".iuf"))
      return {};
  // The text after the last '/'; with no slash, npos + 1 wraps to 0 and the whole base is kept.
  const auto name = [](const std::string& base) { return base.substr(base.find_last_of('/') + 1); };
  const std::string& folder = settings.m_strPath;
  // The profile named is strSettingsPath, or the default location when that is empty.
  const std::string profile = strSettingsPath.empty() ? CProfile::DefaultPath("ZAN", "Billing") : strSettingsPath;
  const std::string where = settings.m_bPathSet
                                ? "the bill folder of the settings (Path in section [File] of " + profile + ")"
                                : "the folder of the bill (" + profile + " gives no Path in section [File])";
  return {"the year graph found none of the year's months (" + name(bases.front()) + ".mbf to " +
          name(bases.back()) + ".iuf) in " + (folder.empty() ? std::string("./") : folder) + ", " + where +
          "; its bars are empty"};
}

} // namespace wyn
