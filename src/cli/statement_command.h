// SPDX-License-Identifier: MIT
// The statement command of wynprint-cli: a year of bills at a glance, month
// by month, as a text table, JSON, CSV or a page per year.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace wyn {

struct StatementOptions {
  std::vector<std::string> billPaths;
  std::string strSettingsPath;
  bool bJson = false;
  bool bCsv = false;
  std::string strOutPath;  // empty or "-": standard output
  std::string strFormat;   // pdf, png, svg or trace; empty: from strOutPath
  std::string strPaper = "a4";
  int nDpi = 150;
};

// States every bill's month in its year. A bill that cannot be opened is
// said on stderr and the others are still stated. Pages (pdf, png, svg,
// trace) are one a year; a PDF carries each year's JSON as
// statement-YEAR.json. Returns 0 when the statement was written, 1 when a
// bill, the settings or the output failed, 2 when the options contradict
// each other.
int RunStatement(const StatementOptions& options);

// Adds "statement" to app; it runs at the end of app's parse with the
// global --settings value (settingsPath, read then) and ends the parse with
// CLI::RuntimeError carrying its exit code.
void AddStatementCommand(CLI::App& app, const std::string& settingsPath);

} // namespace wyn
