// SPDX-License-Identifier: MIT
// The render command of wynprint-cli: prints one report of a bill into a
// PDF, PNG or SVG file (through the Qt back end) or into a drawing trace.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace wyn {

struct RenderOptions {
  std::string strBillPath;
  std::string strReport;   // invoice, receipt, connections, month, year
  std::string strOutPath;  // .pdf, .png, .svg, .trace, or "-" for a trace on stdout
  std::string strPaper = "a4";
  int nDpi = 150;          // PNG pages only
  std::string strSettingsPath; // empty: the default profile
};

// Adds "render" to app. The command runs at the end of app's parse with the
// global --settings value (settingsPath, read then) and ends the parse with
// CLI::RuntimeError carrying its exit code, as the archive commands do.
void AddRenderCommand(CLI::App& app, const std::string& settingsPath);

// Adds "reports": the names that render and print take, one a line.
void AddReportsCommand(CLI::App& app);

// Renders as options say. Prints the files written, one a line, on stdout
// (unless the trace itself goes there) and errors on stderr. Returns the
// exit code: 0 when the job completed (also with no page), 1 otherwise.
int RunRender(const RenderOptions& options);

} // namespace wyn
