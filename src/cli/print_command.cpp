#include "cli/print_command.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "document/wynprint_doc.h"
#include "platform/cp1252.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

#ifdef WYN_HAVE_QT
#include "cli/qt_start.h"
#include "draw/qt/printer_target.h"
#endif

namespace wyn {

#ifdef WYN_HAVE_QT
namespace {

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

} // namespace
#endif

int RunPrint(const PrintOptions& options) {
  const int nKind = ReportKindFromName(options.strReport);
  if (nKind < 0) {
    std::cerr << "wynprint-cli: unknown report " << options.strReport << "\n";
    return 1;
  }

  const std::unique_ptr<CWynPrintDoc> doc = OpenDocumentOrSay(options.strSettingsPath, options.strBillPath);
  if (!doc)
    return 1;

#ifndef WYN_HAVE_QT
  std::cerr << "wynprint-cli: this wynprint-cli was built without the Qt drawing back end "
               "(WYN_BUILD_GUI off), so it cannot print\n";
  return 1;
#else
  const ReportKindInfo& kind = *FindReportKind(nKind);
  std::optional<PrinterDestination> printer;
  if (!options.strPrinter.empty()) {
    printer = FindPrinterDestination(options.strPrinter);
    if (!printer) {
      SayError("no printer named " + options.strPrinter + ": " +
               MissingPrinterReason(options.strPrinter));
      SayError("to get the report as a PDF file instead: " + RenderInstead(options, kind));
      return kExitFailure;
    }
  } else {
    printer = DefaultPrinterDestination();
    if (!printer) {
      SayError("no printer: " + MissingPrinterReason({}));
      SayError("to get the report as a PDF file instead: " + RenderInstead(options, kind));
      return kExitFailure;
    }
  }

  // Drawing the pages needs fonts and a paint engine, never a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::unique_ptr<QGuiApplication> app = StartOffscreenQt();

  WarnAboutReport(*doc, nKind, options.strSettingsPath);
  CWynPrintView view(doc.get());
  CQtPrinterTarget target(printer);
  target.SetDocumentTitle(Cp1252ToUtf8(ReportTitle(kind, *doc->m_pBill)));
  const PrintJobResult result = view.PrintReport(nKind, target);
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
#endif
}

void AddPrintCommand(CLI::App& app, const std::string& settingsPath) {
  auto options = std::make_shared<PrintOptions>();
  CLI::App* print = app.add_subcommand(
      "print", "print one report of a bill on the current printer (the default CUPS destination) "
               "or the one --printer names");
  print->add_option("BILL", options->strBillPath, "the bill text (.mbf) or archive (.iuf)")
      ->required();
  print->add_option("--report", options->strReport, "the report to print")
      ->required()
      ->check(CLI::IsMember(ReportKindNames(), CLI::ignore_case));
  print->add_option("-d,--printer", options->strPrinter,
                    "the CUPS destination to print on instead of the default (as lp -d takes it)")
      ->option_text("NAME");
  print->callback([options, &settingsPath] {
    options->strSettingsPath = settingsPath;
    throw CLI::RuntimeError(RunPrint(*options));
  });
}

} // namespace wyn
