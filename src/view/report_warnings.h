// SPDX-License-Identifier: MIT
// What is likely not what the person meant about printing a report, in words
// for every front end: one text each, without a program name before it and
// without a line end. The report is printed all the same.
#pragma once

#include <string>
#include <vector>

namespace wyn {

class CWynPrintDoc;

// For the year graph (kind reportYearGraph): that it found none of the
// year's months in the bill folder, naming the folder, where that folder
// comes from and the settings file (strSettingsPath, or the default profile
// when empty). Nothing for the other kinds, without a bill, or when at least
// one month file is there.
std::vector<std::string> ReportWarnings(const CWynPrintDoc& doc, int nKind, const std::string& strSettingsPath);

} // namespace wyn
