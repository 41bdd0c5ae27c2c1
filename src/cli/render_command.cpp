// SPDX-License-Identifier: MIT
#include "cli/render_command.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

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

// Opens the bill into doc; prints why and returns false when it cannot.
bool OpenDocument(CWynPrintDoc& doc, const std::string& path) {
  if (!doc.OnOpenDocument(path)) {
    const OpenResult& result = doc.GetOpenResult();
    if (result.bBadName)
      std::cerr << "wynprint-cli: " << path
                << ": the file name must end in a month abbreviation, two digits of the year and "
                   "a four-character extension, for example Jul13.mbf\n";
    else
      std::cerr << "wynprint-cli: neither " << result.strTextPath << " nor " << result.strArchivePath
                << " can be opened\n";
    return false;
  }
  const OpenResult& result = doc.GetOpenResult();
  if (result.archiveCause != ArchiveCause::none)
    std::cerr << "wynprint-cli: warning: " << result.strArchivePath << ": damaged archive skipped ("
              << ArchiveCauseName(result.archiveCause) << ")\n";
  return true;
}

// Reports the end of a job; returns the exit code.
int ReportOutcome(const PrintJobResult& result, const std::string& strOut,
                  const std::string& strDeviceError) {
  switch (result.outcome) {
  case PrintOutcome::notPrepared:
    std::cerr << "wynprint-cli: nothing to print\n";
    return 1;
  case PrintOutcome::refused:
    std::cerr << "wynprint-cli: " << result.strMessage << "\n";
    if (!strDeviceError.empty())
      std::cerr << "wynprint-cli: " << strDeviceError << "\n";
    return 1;
  case PrintOutcome::aborted:
    std::cerr << "wynprint-cli: " << result.strMessage << "\n";
    if (!strDeviceError.empty())
      std::cerr << "wynprint-cli: " << strDeviceError << "\n";
    return 1;
  case PrintOutcome::completed:
    break;
  }
  if (result.nPages == 0)
    std::cerr << "wynprint-cli: the report has no page (the bill has no lines to list); "
              << (strOut == "-" ? std::string("the trace is empty") : strOut + " not written")
              << "\n";
  if (result.bRangeExhausted)
    std::cerr << "wynprint-cli: warning: the list stops after page " << result.nPages << "; "
              << result.nLinesLeftOver << " lines of the bill are not printed\n";
  return 0;
}

int RenderTrace(const RenderOptions& options, CWynPrintView& view, int nKind) {
  const PageExtent printable = Paper(options.strPaper).printable;
  if (options.strOutPath == "-") {
    CRecordingPrintTarget target(std::cout, printable);
    const PrintJobResult result = view.PrintReport(nKind, target);
    std::cout.flush();
    return ReportOutcome(result, options.strOutPath, {});
  }
  std::ofstream out(options.strOutPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "wynprint-cli: Could not start print job.\n"
              << "wynprint-cli: " << options.strOutPath << ": cannot be written\n";
    return 1;
  }
  CRecordingPrintTarget target(out, printable);
  const PrintJobResult result = view.PrintReport(nKind, target);
  out.close();
  if (!out) {
    std::cerr << "wynprint-cli: " << options.strOutPath << ": write failed\n";
    return 1;
  }
  const int code = ReportOutcome(result, options.strOutPath, {});
  if (code == 0)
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
  if (code == 0)
    for (const std::string& file : target.GetFilesWritten())
      std::cout << file << "\n";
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

  std::unique_ptr<CWynPrintDoc> doc;
  try {
    doc = std::make_unique<CWynPrintDoc>(options.strSettingsPath);
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: Failed to create empty document.\n"
              << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  if (!OpenDocument(*doc, options.strBillPath))
    return 1;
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
      ->check(CLI::IsMember(ReportKindNames()));
  render->add_option("-o,--output", options->strOutPath,
                     "OUT.pdf, OUT.png (pages OUT-1.png, OUT-2.png, ...), OUT.svg (pages OUT-1.svg, "
                     "...), OUT.trace, or - for the trace on standard output")
      ->required()
      ->option_text("OUT");
  render->add_option("--paper", options->strPaper,
                     "a4 (printable 198 x 287 mm) or letter (printable 8 x 10.5 in)")
      ->check(CLI::IsMember({kPaperA4.szName, kPaperLetter.szName}))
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
