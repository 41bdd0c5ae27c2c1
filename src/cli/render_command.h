// SPDX-License-Identifier: MIT
// The render command of wynprint-cli: prints reports of bills into PDF, PNG
// or SVG files (through the Qt back end) or into drawing traces. One report
// of one bill goes to one path (RenderReport); a batch is a list of those.
#pragma once

#include <future>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace wyn {

class CWynPrintDoc;
struct ReportKindInfo;

struct RenderOptions {
  std::vector<std::string> billPaths; // the bills' texts (.mbf) or archives (.iuf)
  std::vector<std::string> reports;   // invoice, receipt, connections, month, year, or all
  // .pdf, .png, .svg, .trace, or "-" for a trace on stdout; a folder when
  // there is more than one output, when it ends in "/" or names a folder.
  std::string strOutPath;
  std::string strFormat = "pdf"; // of the files written into a folder: pdf, png, svg, trace
  std::string strPaper = "a4";
  int nDpi = 150;                // PNG pages only
  bool bAttachment = true;       // PDF files carry the bill as BASE.json
  std::string strSettingsPath;   // empty: the default profile
};

// The output format of a file name: "pdf", "png", "svg", "trace" (also for
// "-"), or empty for any other name.
std::string RenderFormatOfPath(const std::string& strPath);

// One output of a batch: a report of a bill and the path it goes to.
struct RenderOutput {
  const ReportKindInfo* pKind;
  std::string strPath;
};

// The outputs of one bill as options say: one path as given, or the files
// BASE-KIND.EXT in the folder -o names. strBillPath is the bill as given.
std::vector<RenderOutput> PlanRenderOutputs(const RenderOptions& options,
                                            const std::string& strBillPath);

// Renders one report of the opened doc (a bill is open) to strOutPath in the
// format its name gives ("-": a trace on stdout), titled with the report's
// title and, for a PDF, carrying the text attachment gives (when valid: it
// may be in the making meanwhile) as BASE.json.
// Prints the files written on stdout (unless the trace itself goes there)
// and why it failed on stderr. Returns true when the job completed (also
// with no page). Rendering to PDF, PNG or SVG needs a QGuiApplication.
bool RenderReport(CWynPrintDoc& doc, const ReportKindInfo& kind, const std::string& strOutPath,
                  const RenderOptions& options, const std::shared_future<std::string>& attachment);

// Adds "render" to app. The command runs at the end of app's parse with the
// global --settings value (settingsPath, read then) and ends the parse with
// CLI::RuntimeError carrying its exit code, as the archive commands do.
void AddRenderCommand(CLI::App& app, const std::string& settingsPath);

// Adds "reports": the names that render and print take, one a line.
void AddReportsCommand(CLI::App& app);

// Renders as options say, every report of every bill. A bill that cannot be
// opened is reported on stderr and the others are still rendered. Returns
// the exit code: 0 when every job completed (also with no page), 1 otherwise.
int RunRender(const RenderOptions& options);

} // namespace wyn
