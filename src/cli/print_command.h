// SPDX-License-Identifier: MIT
// The print command of wynprint-cli: runs one report of a bill as a print
// job on the current printer through CUPS, as the desktop program's Print
// menu does, without a window; copies and job options as lp takes them.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace wyn {

struct PrintOptions {
  std::string strBillPath;
  std::string strReport;       // invoice, receipt, connections, month, year
  std::string strPrinter;      // CUPS destination, when bPrinterGiven
  bool bPrinterGiven = false;  // else the default destination
  std::string strSettingsPath; // empty: the default profile
  std::string strCopies = "1"; // as lp -n takes it: a plain decimal number
  std::vector<std::string> jobOptions; // NAME=VALUE words, as lp -o takes them
};

// Adds "print" to app. The command runs at the end of app's parse with the
// global --settings value (settingsPath, read then) and ends the parse with
// CLI::RuntimeError carrying its exit code.
void AddPrintCommand(CLI::App& app, const std::string& settingsPath);

// Prints as options say on the CUPS destination strPrinter names, or on the
// default one. On success prints the printer, the CUPS job id and the page
// count on stdout and returns 0; a missing or unknown printer (with the
// render command that writes the report to a PDF file instead), a refused
// or failed job (with the queue, the report and the reasons of CUPS and of
// the queue) or an unopenable bill are reported on stderr and return 1; a
// copy count, a job option or a destination name that cannot be right
// returns 2, before any job.
int RunPrint(const PrintOptions& options);

} // namespace wyn
