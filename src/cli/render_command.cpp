#include "cli/render_command.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "document/open_messages.h"
#include "platform/file.h"
#include "document/wynprint_doc.h"
#include "draw/paper.h"
#include "draw/print_target.h"
#include "view/print_loop.h"
#include "view/wynprint_view.h"

#ifdef WYN_HAVE_QT
#include <QGuiApplication>

#include "draw/qt/qt_file_target.h"
#endif

namespace wyn {

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

PaperSize Paper(const std::string& strPaper) { return PaperFromName(strPaper).value_or(kPaperA4); }

// Reports the end of a job; returns the exit code. A device that failed
// says why in strDeviceError ("FILE: REASON"), which then stands alone: the
// person asked for a file, not a print job.
int ReportOutcome(const PrintJobResult& result, const std::string& strOut,
                  const std::string& strDeviceError) {
  switch (result.outcome) {
  case PrintOutcome::notPrepared:
    SayError("nothing to print");
    return kExitFailure;
  case PrintOutcome::refused:
  case PrintOutcome::aborted:
    SayError(strDeviceError.empty() ? result.strMessage : strDeviceError);
    return kExitFailure;
  case PrintOutcome::completed:
    break;
  }
  if (result.nPages == 0)
    SayError("the report has no page (the bill has no lines to list); " +
             (strOut == "-" ? std::string("the trace is empty") : strOut + " not written"));
  if (result.bRangeExhausted)
    SayWarning("the list stops after page " + std::to_string(result.nPages) + "; " +
               std::to_string(result.nLinesLeftOver) + " lines of the bill are not printed");
  return kExitSuccess;
}

// The numbered pages "OUT-N.EXT" in OUT's folder that this job did not
// write: left over from an older, longer job.
std::vector<std::string> StalePages(const std::string& strOut, const std::vector<std::string>& written) {
  namespace fs = std::filesystem;
  std::vector<std::string> stale;
  const fs::path out(strOut);
  const std::string stem = out.stem().string() + "-";
  const std::string ext = out.extension().string();
  std::error_code ec;
  const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string number = name.substr(stem.size(), name.size() - stem.size() - ext.size());
    if (number.find_first_not_of("0123456789") != std::string::npos || number[0] == '0')
      continue;
    const std::string path = (out.has_parent_path() ? (out.parent_path() / name).string() : name);
    if (std::find(written.begin(), written.end(), path) == written.end())
      stale.push_back(path);
  }
  std::sort(stale.begin(), stale.end());
  return stale;
}

int RenderTrace(const RenderOptions& options, CWynPrintView& view, int nKind) {
  const PageExtent printable = Paper(options.strPaper).printable;
  if (options.strOutPath == "-") {
    CRecordingPrintTarget target(std::cout, printable);
    const PrintJobResult result = view.PrintReport(nKind, target);
    std::cout.flush();
    return ReportOutcome(result, options.strOutPath, {});
  }
  // The trace goes to a temporary file beside the output and takes its name
  // only when complete, so a failure leaves the previous file as it was.
  std::unique_ptr<CAtomicFile> file;
  try {
    file = std::make_unique<CAtomicFile>(options.strOutPath);
  } catch (const std::system_error& e) {
    SayError(options.strOutPath + ": " + e.code().message());
    return kExitFailure;
  }
  CRecordingPrintTarget target(printable);
  const PrintJobResult result = view.PrintReport(nKind, target);
  const int code = ReportOutcome(result, options.strOutPath, {});
  if (code != kExitSuccess || result.nPages == 0)
    return code;
  try {
    const std::string trace = target.GetTrace();
    file->Write(trace.data(), trace.size());
    file->Commit(true);
  } catch (const std::system_error& e) {
    SayError(options.strOutPath + ": " + e.code().message());
    return kExitFailure;
  }
  std::cout << options.strOutPath << "\n";
  return code;
}

#ifdef WYN_HAVE_QT
// Qt's own diagnostics go to standard error as usual, except the notice that
// no runtime folder is set, which rendering to files never needs.
void FilterQtMessages(QtMsgType /*type*/, const QMessageLogContext& /*context*/, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: ")))
    return;
  std::cerr << message.toStdString() << "\n";
}

int RenderPages(const RenderOptions& options, PageFormat format, CWynPrintView& view, int nKind) {
  // Rendering needs fonts and a paint engine, not a screen.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(FilterQtMessages);
  static int argc = 1;
  static char arg0[] = "wynprint-cli";
  static char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);

  CQtFileTarget target(options.strOutPath, format, Paper(options.strPaper), options.nDpi);
  const PrintJobResult result = view.PrintReport(nKind, target);
  const int code = ReportOutcome(result, options.strOutPath, target.GetError());
  if (code != kExitSuccess)
    return code;
  for (const std::string& file : target.GetFilesWritten())
    std::cout << file << "\n";
  if (format != PageFormat::pdf && result.nPages > 0)
    for (const std::string& stale : StalePages(options.strOutPath, target.GetFilesWritten()))
      SayWarning(stale + " is left from an older rendering; this one has " +
                 std::to_string(result.nPages) + (result.nPages == 1 ? " page" : " pages"));
  return code;
}
#endif

} // namespace

int RunRender(const RenderOptions& options) {
  const int nKind = ReportKindFromName(options.strReport);
  if (nKind < 0) {
    std::cerr << "wynprint-cli: unknown report " << options.strReport << "\n";
    return 1;
  }
  const bool bTrace = options.strOutPath == "-" || EndsWith(options.strOutPath, ".trace");
#ifdef WYN_HAVE_QT
  PageFormat format = PageFormat::pdf;
  if (!bTrace && !PageFormatFromPath(options.strOutPath, &format)) {
    std::cerr << "wynprint-cli: " << options.strOutPath
              << ": the output must end in .pdf, .png, .svg or .trace (or be - for a trace on "
                 "standard output)\n";
    return 1;
  }
#else
  if (!bTrace) {
    std::cerr << "wynprint-cli: " << options.strOutPath
              << ": this wynprint-cli was built without the Qt drawing back end (WYN_BUILD_GUI "
                 "off), so it renders traces only (.trace or -)\n";
    return 1;
  }
#endif

  const std::unique_ptr<CWynPrintDoc> doc = OpenDocumentOrSay(options.strSettingsPath, options.strBillPath);
  if (!doc)
    return kExitFailure;
  CWynPrintView view(doc.get());
  if (bTrace)
    return RenderTrace(options, view, nKind);
#ifdef WYN_HAVE_QT
  return RenderPages(options, format, view, nKind);
#else
  return 1;
#endif
}

void AddReportsCommand(CLI::App& app) {
  CLI::App* reports = app.add_subcommand(
      "reports", "list the reports that render and print take, one name a line");
  reports->callback([] {
    for (const ReportKindInfo& kind : ReportKinds())
      std::cout << kind.szName << "\n";
    throw CLI::RuntimeError(0);
  });
}

void AddRenderCommand(CLI::App& app, const std::string& settingsPath) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand(
      "render", "print one report of a bill into a PDF, PNG or SVG file, or into a drawing trace");
  render->add_option("BILL", options->strBillPath, "the bill text (.mbf) or archive (.iuf)")->required();
  render->add_option("--report", options->strReport, "the report to print")
      ->required()
      ->check(CLI::IsMember(ReportKindNames(), CLI::ignore_case));
  render->add_option("-o,--output", options->strOutPath,
                     "OUT.pdf, OUT.png (pages OUT-1.png, OUT-2.png, ...), OUT.svg (pages OUT-1.svg, "
                     "...), OUT.trace, or - for the trace on standard output")
      ->required()
      ->option_text("OUT");
  render->add_option("--paper", options->strPaper,
                     "a4 (printable 198 x 287 mm) or letter (printable 8 x 10.5 in)")
      ->check(CLI::IsMember({kPaperA4.szName, kPaperLetter.szName}, CLI::ignore_case))
      ->capture_default_str();
  render->add_option("--dpi", options->nDpi, "resolution of PNG pages")
      ->check(CLI::Range(30, 600))
      ->capture_default_str();
  render->callback([options, &settingsPath] {
    options->strSettingsPath = settingsPath;
    throw CLI::RuntimeError(RunRender(*options));
  });
}

} // namespace wyn
