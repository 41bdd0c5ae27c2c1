// SPDX-License-Identifier: MIT
#include "cli/print_command.h"

#include <charconv>
#include <iostream>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "document/wynprint_doc.h"
#include "draw/cairo/cups_printer_target.h"
#include "platform/cp1252.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

namespace wyn {

namespace {

// A word for the shell: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& word) {
  // Plain means only letters, digits and punctuation the shell leaves alone. An empty word is
  // never plain, so it comes out as ''.
  const bool bPlain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                              "0123456789_-./=+,:@%") == std::string::npos;
  if (bPlain)
    return word;
  std::string quoted = "'";
  // Inside single quotes everything is literal except a quote. Each quote closes the quoting, adds
  // an escaped quote and reopens, so it's becomes 'it'\''s'.
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command that writes the same report into a PDF file instead.
std::string RenderInstead(const PrintOptions& options, const ReportKindInfo& kind) {
  std::string command = "wynprint-cli ";
  // --settings goes before the subcommand name, and only when a settings path was given.
  if (!options.strSettingsPath.empty())
    command += "--settings " + ShellWord(options.strSettingsPath) + " ";
  // The output name comes from ReportFileName with the bill path, the report kind and ".pdf".
  return command + "render " + ShellWord(options.strBillPath) + " --report " + kind.szName + " -o " +
         ShellWord(ReportFileName(options.strBillPath, kind, ".pdf"));
}

// The printer the options name, or the default one; nothing, after saying
// why, when there is none.
std::optional<PrinterDestination> ChoosePrinter(const PrintOptions& options, const ReportKindInfo& kind) {
  // With -d only the named destination is looked up. A name that is not found does not fall back
  // to the default.
  std::optional<PrinterDestination> printer =
      options.bPrinterGiven ? FindPrinterDestination(options.strPrinter) : DefaultPrinterDestination();
  if (printer)
    return printer;
  // MissingPrinterReason gets an empty name for the default case and the given name otherwise.
  if (!options.bPrinterGiven)
    std::cerr << "wynprint-cli: no printer: " << MissingPrinterReason({}) << "\n";
  else
    std::cerr << "wynprint-cli: no printer named " << options.strPrinter << ": "
              << MissingPrinterReason(options.strPrinter) << "\n";
  // Both cases end by offering the render command that writes the same report as a PDF.
  std::cerr << "wynprint-cli: to get the report as a PDF file instead: " << RenderInstead(options, kind) << "\n";
  return std::nullopt;
}

// The copies as lp -n takes them: plain decimal digits ("010" is ten), 1 to
// 999; nothing for anything else ("0", "-3", "0x10", "abc", "2.5").
std::optional<int> CopiesFromText(const std::string& text) {
  constexpr int kMaxCopies = 999;
  int nCopies = 0;
  // from_chars alone would read "-3" as minus three and stop early on "2.5". Checking for digits
  // only first refuses both, and leading zeros still pass, so "010" is 10.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), nCopies);
  // A string of digits too long for int gives an error from from_chars, so twenty nines is refused
  // rather than wrapped.
  if (error != std::errc() || end != text.data() + text.size() || nCopies < 1 || nCopies > kMaxCopies)
    return std::nullopt;
  return nCopies;
}

} // namespace

// Every option is checked before the bill is opened, so a usage error returns kExitUsage without
// touching the files or a printer.
int RunPrint(const PrintOptions& options) {
  const ReportKindInfo* pKind = FindReportKind(ReportKindFromName(options.strReport));
  if (!pKind) {
    SayError("unknown report " + options.strReport);
    return kExitUsage;
  }
  PrintJobOptions jobOptions;
  const std::optional<int> copies = CopiesFromText(options.strCopies);
  if (!copies) {
    SayError("-n " + options.strCopies + ": the number of copies is a whole number from 1 to 999, in decimal");
    return kExitUsage;
  }
  jobOptions.nCopies = *copies;
  // One -o may hold several NAME=VALUE pairs; the first one Add refuses ends the command.
  for (const std::string& option : options.jobOptions)
    if (!jobOptions.Add(option)) {
      SayError("-o " + option + ": a job option is NAME=VALUE, several apart by spaces (as lp -o takes them)");
      return kExitUsage;
    }
  // bPrinterGiven comes from the option's count, which tells -d "" apart from no -d; an empty name
  // is refused rather than looked up.
  if (options.bPrinterGiven && options.strPrinter.empty()) {
    SayError("-d: the destination's name is empty (lpstat -e lists the destinations)");
    return kExitUsage;
  }

  const std::unique_ptr<CWynPrintDoc> doc = OpenDocumentOrSay(options.strSettingsPath, options.strBillPath);
  // A null document ends with kExitFailure and no further message from this function.
  if (!doc)
    return kExitFailure;
  WarnAboutReport(*doc, pKind->nKind, options.strSettingsPath);
  // The printer is chosen only after the document is open and its warnings are out, so those
  // warnings come first.
  const std::optional<PrinterDestination> printer = ChoosePrinter(options, *pKind);
  if (!printer)
    return kExitFailure;

  CWynPrintView view(doc.get());
  CCupsPrinterTarget target(printer);
  target.SetDocumentTitle(Cp1252ToUtf8(ReportTitle(*pKind, *doc->m_pBill)));
  target.SetJobOptions(std::move(jobOptions));
  const PrintJobResult result = view.PrintReport(pKind->nKind, target);
  // Only completed goes on. notPrepared adds the target's last error when it has one. refused and
  // aborted give the view's message, then the target's description when it is not empty.
  switch (result.outcome) {
  case PrintOutcome::notPrepared:
    std::cerr << "wynprint-cli: " << printer->strName << ": the printer cannot be used";
    if (!target.GetLastError().empty())
      std::cerr << " (" << target.GetLastError() << ")";
    std::cerr << "\n";
    return kExitFailure;
  case PrintOutcome::refused:
  case PrintOutcome::aborted:
    std::cerr << "wynprint-cli: " << result.strMessage << "\n";
    if (const std::string strWhy = target.DescribeFailure(); !strWhy.empty())
      std::cerr << "wynprint-cli: " << strWhy << "\n";
    return kExitFailure;
  case PrintOutcome::completed:
    break;
  }
  // A completed job can still be cut short: the warning names the last page and the lines left
  // over, and the exit stays success.
  if (result.bRangeExhausted)
    SayWarning("the list stops after page " + std::to_string(result.nPages) + "; " +
               std::to_string(result.nLinesLeftOver) + " lines of the bill are not printed");
  // A report with no page is still success, and there is no job id to show.
  if (result.nPages == 0) {
    std::cout << "nothing printed on " << printer->strName << ": the report has no page\n";
    return kExitSuccess;
  }
  // For example "office-42: 3 pages", the destination and the job id joined by a dash.
  std::cout << printer->strName << "-" << target.GetJobId() << ": " << result.nPages
            << (result.nPages == 1 ? " page\n" : " pages\n");
  return kExitSuccess;
}

void AddPrintCommand(CLI::App& app, const std::string& settingsPath) {
  // Shared so that the callback, which outlives this function, keeps the options CLI11 fills in.
  auto options = std::make_shared<PrintOptions>();
  CLI::App* print = app.add_subcommand(
      "print", "print one report of a bill on the current printer (the default CUPS destination) "
               "or the one --printer names");
  print->add_option("BILL", options->strBillPath, "the bill text (.mbf) or archive (.iuf)")->required();
  // IsMember with ignore_case accepts a report name in any case.
  print->add_option("--report", options->strReport, "the report to print")
      ->required()
      ->check(CLI::IsMember(ReportKindNames(), CLI::ignore_case));
  CLI::Option* pPrinter =
      print->add_option("-d,--printer", options->strPrinter,
                        "the CUPS destination to print on instead of the default (as lp -d takes it)")
          ->option_text("NAME");
  // The copies stay text so that CopiesFromText can refuse what lp -n would.
  print->add_option("-n,--copies", options->strCopies, "the number of copies, 1 to 999 (as lp -n takes it)")
      ->option_text("COPIES");
  print->add_option("-o,--option", options->jobOptions,
                    "job options for CUPS, as lp -o takes them (sides=two-sided-long-edge, "
                    "media=Letter, several apart by spaces); again for more")
      ->option_text("NAME=VALUE")
      ->allow_extra_args(false);
  // settingsPath is captured by reference and read only when the callback runs after parsing, so
  // the value given on the command line is in place.
  print->callback([options, pPrinter, &settingsPath] {
    options->strSettingsPath = settingsPath;
    options->bPrinterGiven = pPrinter->count() > 0;
    // The exit code leaves as a CLI::RuntimeError, thrown even for kExitSuccess.
    throw CLI::RuntimeError(RunPrint(*options));
  });
}

} // namespace wyn
