// SPDX-License-Identifier: MIT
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
#include "cli/qt_module.h"
#endif

namespace wyn {

int RunPrint(const PrintOptions& options) {
  const int nKind = ReportKindFromName(options.strReport);
  if (nKind < 0) {
    SayError("unknown report " + options.strReport);
    return kExitUsage;
  }

  const std::unique_ptr<CWynPrintDoc> doc = OpenDocumentOrSay(options.strSettingsPath, options.strBillPath);
  if (!doc)
    return kExitFailure;

#ifndef WYN_HAVE_QT
  std::cerr << "wynprint-cli: this wynprint-cli was built without the Qt drawing back end "
               "(WYN_BUILD_GUI off), so it cannot print\n";
  return 1;
#else
  WarnAboutReport(*doc, nKind, options.strSettingsPath);
  // Printing draws with Qt, loaded only now.
  const QtModule* pQt = LoadQtModule();
  if (!pQt)
    return 1;
  return pQt->pPrintReport(options, *doc, *FindReportKind(nKind));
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
