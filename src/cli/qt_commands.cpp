// SPDX-License-Identifier: MIT
// The Qt part of wynprint-cli, loaded by the commands that draw with Qt (see
// qt_module.h).
#include "cli/qt_module.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include <QGuiApplication>

#include "document/wynprint_doc.h"
#include "draw/qt/printer_target.h"
#include "draw/qt/qt_file_target.h"
#include "platform/cp1252.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

namespace wyn {

namespace {

bool g_bStarting = false;

// What the toolkit says while it starts (a runtime folder not set, and the
// like) is not the user's business; its later warnings go to standard error,
// except the notice about the runtime folder, which drawing never needs.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (g_bStarting || type == QtDebugMsg || type == QtInfoMsg)
    return;
  if (message.startsWith(QLatin1String("QStandardPaths: ")))
    return;
  std::cerr << message.toStdString() << "\n";
}

std::unique_ptr<QGuiApplication>& Application() {
  static std::unique_ptr<QGuiApplication> app;
  return app;
}

// Drawing needs fonts and a paint engine, not a screen.
void StartQt() {
  if (Application())
    return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(FilterQtMessages);
  static int argc = 1;
  static char arg0[] = "wynprint-cli";
  static char* argv[] = {arg0, nullptr};
  g_bStarting = true;
  Application() = std::make_unique<QGuiApplication>(argc, argv);
  g_bStarting = false;
}

void StopQt() { Application().reset(); }

std::unique_ptr<CFileTarget> CreateFileTarget(const std::string& strPath, PageFormat format, PaperSize paper,
                                              int nDpi) {
  return std::make_unique<CQtFileTarget>(strPath, format, paper, nDpi);
}

// A word for the shell: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word) {
  const bool bPlain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                              "0123456789_-./=+,:@%") == std::string::npos;
  if (bPlain)
    return word;
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that writes the same report into a PDF file instead.
std::string RenderInstead(const PrintOptions& options, const ReportKindInfo& kind) {
  std::string command = "wynprint-cli ";
  if (!options.strSettingsPath.empty())
    command += "--settings " + ShellWord(options.strSettingsPath) + " ";
  return command + "render " + ShellWord(options.strBillPath) + " --report " + kind.szName +
         " -o " + ShellWord(ReportFileName(options.strBillPath, kind, ".pdf"));
}

int PrintReport(const PrintOptions& options, const CWynPrintDoc& doc, const ReportKindInfo& kind) {
  std::optional<PrinterDestination> printer;
  if (!options.strPrinter.empty()) {
    printer = FindPrinterDestination(options.strPrinter);
    if (!printer) {
      std::cerr << "wynprint-cli: no printer named " << options.strPrinter << ": "
                << MissingPrinterReason(options.strPrinter) << "\n"
                << "wynprint-cli: to get the report as a PDF file instead: "
                << RenderInstead(options, kind) << "\n";
      return 1;
    }
  } else {
    printer = DefaultPrinterDestination();
    if (!printer) {
      std::cerr << "wynprint-cli: no printer: " << MissingPrinterReason({}) << "\n"
                << "wynprint-cli: to get the report as a PDF file instead: "
                << RenderInstead(options, kind) << "\n";
      return 1;
    }
  }

  // Drawing the pages needs fonts and a paint engine, never a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartQt();
  // The application goes after the job's printer target, on every way out.
  struct QtStopper {
    ~QtStopper() { StopQt(); }
  } stopQt;

  CWynPrintView view(&doc);
  CQtPrinterTarget target(printer);
  target.SetDocumentTitle(Cp1252ToUtf8(ReportTitle(kind, *doc.m_pBill)));
  const PrintJobResult result = view.PrintReport(kind.nKind, target);
  switch (result.outcome) {
  case PrintOutcome::notPrepared:
    std::cerr << "wynprint-cli: " << printer->strName << ": the printer cannot be used";
    if (!target.GetLastError().empty())
      std::cerr << " (" << target.GetLastError() << ")";
    std::cerr << "\n";
    return 1;
  case PrintOutcome::refused:
  case PrintOutcome::aborted:
    std::cerr << "wynprint-cli: " << result.strMessage << "\n";
    if (!target.GetLastError().empty())
      std::cerr << "wynprint-cli: " << printer->strName << ": " << target.GetLastError() << "\n";
    return 1;
  case PrintOutcome::completed:
    break;
  }
  if (result.bRangeExhausted)
    std::cerr << "wynprint-cli: warning: the list stops after page " << result.nPages << "; "
              << result.nLinesLeftOver << " lines of the bill are not printed\n";
  if (result.nPages == 0) {
    std::cout << "nothing printed on " << printer->strName << ": the report has no page\n";
    return 0;
  }
  std::cout << printer->strName << "-" << target.GetJobId() << ": " << result.nPages
            << (result.nPages == 1 ? " page\n" : " pages\n");
  return 0;
}

} // namespace

} // namespace wyn

extern "C" const wyn::QtModule* WynQtModule() {
  static const wyn::QtModule module = {wyn::StartQt, wyn::StopQt, wyn::CreateFileTarget, wyn::PrintReport};
  return &module;
}
