// SPDX-License-Identifier: MIT
#include "cli/print_command.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "document/wynprint_doc.h"
#include "view/wynprint_view.h"

#ifdef WYN_HAVE_QT
#include <QGuiApplication>

#include "draw/qt/printer_target.h"
#endif

namespace wyn {

int RunPrint(const PrintOptions& options) {
  const int nKind = ReportKindFromName(options.strReport);
  if (nKind < 0) {
    std::cerr << "wynprint-cli: unknown report " << options.strReport << "\n";
    return 1;
  }

  std::unique_ptr<CWynPrintDoc> doc;
  try {
    doc = std::make_unique<CWynPrintDoc>(options.strSettingsPath);
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: Failed to create empty document.\n"
              << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  if (!doc->OnOpenDocument(options.strBillPath)) {
    const OpenResult& result = doc->GetOpenResult();
    if (result.bBadName)
      std::cerr << "wynprint-cli: " << options.strBillPath
                << ": the file name must end in a month abbreviation, two digits of the year and "
                   "a four-character extension, for example Jul13.mbf\n";
    else
      std::cerr << "wynprint-cli: neither " << result.strTextPath << " nor "
                << result.strArchivePath << " can be opened\n";
    return 1;
  }

#ifndef WYN_HAVE_QT
  std::cerr << "wynprint-cli: this wynprint-cli was built without the Qt drawing back end "
               "(WYN_BUILD_GUI off), so it cannot print\n";
  return 1;
#else
  const std::optional<PrinterDestination> printer = DefaultPrinterDestination();
  if (!printer) {
    std::cerr << "wynprint-cli: no printer: CUPS has no default destination (see lpstat -d; "
                 "set one with lpoptions -d or the PRINTER variable)\n";
    return 1;
  }

  // Drawing the pages needs fonts and a paint engine, never a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "wynprint-cli";
  static char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);

  CWynPrintView view(doc.get());
  CQtPrinterTarget target(printer);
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
      "print", "print one report of a bill on the current printer (the default CUPS destination)");
  print->add_option("BILL", options->strBillPath, "the bill text (.mbf) or archive (.iuf)")
      ->required();
  print->add_option("--report", options->strReport, "the report to print")
      ->required()
      ->check(CLI::IsMember(ReportKindNames()));
  print->callback([options, &settingsPath] {
    options->strSettingsPath = settingsPath;
    throw CLI::RuntimeError(RunPrint(*options));
  });
}

} // namespace wyn
