// SPDX-License-Identifier: MIT
// wynprint-cli: the core of WYN Print from the command line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "cli/archive_commands.h"
#include "cli/cli_common.h"
#include "cli/check_command.h"
#include "cli/export_command.h"
#include "cli/print_command.h"
#include "cli/render_command.h"
#include "cli/standard_output.h"
#include "cli/statement_command.h"
#include "bill/tariff.h"
#include "document/bill_json.h"
#include "document/wynprint_doc.h"
#include "platform/cp1252.h"
#include "platform/file.h"
#include "platform/crt.h"
#include "platform/sanitizer.h"
#include "view/summary.h"

namespace {

using namespace wyn;

int RunSummary(const std::string& settingsPath, const std::string& path) {
  auto doc = OpenDocumentOrSay(settingsPath, path);
  if (!doc)
    return kExitFailure;
  int nLine = 0;
  for (const SummaryRow& row : SummaryRows(doc->m_pBill.get(), *doc->m_pSettings)) {
    for (; nLine + 1 < row.nLine; ++nLine)
      std::cout << "\n";
    nLine = row.nLine;
    std::string label = Cp1252ToUtf8(row.strLabel);
    label.resize(std::max<size_t>(label.size() + 1, 13), ' ');
    std::cout << label << Cp1252ToUtf8(row.strText) << "\n";
  }
  KeepUntilExit(std::move(doc));
  return 0;
}

int RunTotals(const std::string& settingsPath, const std::string& path) {
  auto doc = OpenDocumentOrSay(settingsPath, path);
  if (!doc)
    return kExitFailure;
  const CBill* bill = doc->m_pBill.get();
  BillTotals t;
  bill->ComputeTotals(t);
  const auto money = [](const char* label, float value) {
    std::cout << FormatC("%-50s %10.2f\n", label, static_cast<double>(value));
  };
  std::cout << Cp1252ToUtf8(bill->GetMonthYearText()) << "\n";
  std::cout << FormatC("Minutes: %i cheap, %i peak, %i internet\n", t.nCheapMinutes,
                       t.nPeakMinutes, t.nInternetMinutes);
  money("Connection Charges:", t.fConnectionCharges);
  money("Connection Surcharge (to attain monthly minimum):", t.fSurcharge);
  money("Vattable Charges:", t.fVattableCharges);
  money(kVatLabel, t.fVat);
  money("Subtotal:", t.fSubtotal);
  money("Non-Vattable Charges:", t.fNonVattableCharges);
  money("Total:", t.fTotal);
  KeepUntilExit(std::move(doc));
  return 0;
}

int RunDump(const std::string& settingsPath, const std::string& path) {
  auto doc = OpenDocumentOrSay(settingsPath, path);
  if (!doc)
    return kExitFailure;
  std::cout << BillJsonText(path, doc->GetOpenResult(), *doc->m_pBill);
  KeepUntilExit(std::move(doc));
  return 0;
}

int RunSettings(const std::string& settingsPath) {
  const auto settings = LoadSettingsOrSay(settingsPath);
  if (!settings)
    return kExitFailure;
  std::cout << SettingsJson(*settings).dump(2) << "\n";
  return 0;
}

// The number of single-character edits between a and b.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The first word that is not an option, when it names no command: what the
// person meant as one.
std::optional<std::string> UnknownCommand(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--settings") {
      ++i;
      continue;
    }
    if (!word.empty() && word[0] == '-')
      continue;
    for (const CLI::App* pCommand : app.get_subcommands({}))
      if (pCommand->get_name() == word)
        return std::nullopt;
    return word;
  }
  return std::nullopt;
}

// Says an unknown command, with the nearest command's name when it is near.
void SayUnknownCommand(const CLI::App& app, const std::string& word) {
  std::string best;
  size_t nBest = 3; // more edits than this is no longer a slip of the keyboard
  for (const CLI::App* pCommand : app.get_subcommands({})) {
    const size_t n = EditDistance(word, pCommand->get_name());
    if (n < nBest) {
      nBest = n;
      best = pCommand->get_name();
    }
  }
  std::string text = "'" + word + "' is not a command";
  if (!best.empty())
    text += "; did you mean '" + best + "'?";
  SayError(text + " (see wynprint-cli --help)");
}

// Ends the process with nCode once what it printed is out. The system frees
// at once what the program and its libraries would free one by one at exit
// (the fonts, the bill, the parsed options). A build with
// a leak checker, which runs at exit, exits as usual.
[[noreturn]] void EndProcess(int nCode) {
  // Text that never reached standard output is a failure, whatever the
  // command thought of its work.
  if (const int nError = FlushStandardOutput()) {
    SayError(std::string("standard output: ") + std::strerror(nError));
    if (nCode == kExitSuccess)
      nCode = kExitFailure;
  }
  std::cerr.flush();
  std::fflush(nullptr);
#ifdef WYN_ADDRESS_SANITIZED // whose leak check runs at exit
  std::exit(nCode);
#else
  _exit(nCode);
#endif
}

int RunTool(int argc, char** argv) {
  TakeOverStandardOutput();
  // No output of a command may replace a file it reads: a bill, the
  // settings, a table.
  ProtectInputFiles();
  CLI::App app{"WYN Print from the command line: read a month's bill (Jul13.mbf and "
               "Jul13.iuf) and show what the program would print.",
               "wynprint-cli"};
  app.set_version_flag("-V,--version", "wynprint-cli 2.1");
  app.require_subcommand(1);
  // Options of the whole tool may stand before or after a command's own.
  app.fallthrough();
  std::string settingsPath;
  app.add_option("--settings", settingsPath,
                 "read the settings from this INI file instead of $XDG_CONFIG_HOME/ZAN/billing.ini")
      ->option_text("FILE");

  std::string billPath;
  CLI::App* summary = app.add_subcommand("summary", "print the summary rows of a bill");
  summary->add_option("BILL", billPath, "the bill text (.mbf) or archive (.iuf)")->required();
  CLI::App* totals = app.add_subcommand("totals", "print the month's totals as the invoice has them");
  totals->add_option("BILL", billPath, "the bill text (.mbf) or archive (.iuf)")->required();
  CLI::App* dump = app.add_subcommand("dump", "print the opened bill as JSON");
  dump->add_option("BILL", billPath, "the bill text (.mbf) or archive (.iuf)")->required();
  CLI::App* settingsCommand = app.add_subcommand("settings", "print the loaded settings as JSON");

  wyn::AddArchiveCommands(app);
  wyn::AddRenderCommand(app, settingsPath);
  wyn::AddReportsCommand(app);
  wyn::AddPrintCommand(app, settingsPath);
  wyn::AddCheckCommand(app, settingsPath);
  wyn::AddExportCommand(app, settingsPath);
  wyn::AddStatementCommand(app, settingsPath);

  try {
    app.parse(argc, argv);
  } catch (const CLI::RuntimeError& e) {
    // A command ran from its callback and ended the parse with its status.
    return e.get_exit_code();
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (const auto word = UnknownCommand(app, argc, argv))
      SayUnknownCommand(app, *word);
    else
      app.exit(e);
    return kExitUsage;
  }

  try {
    if (*summary)
      return RunSummary(settingsPath, billPath);
    if (*totals)
      return RunTotals(settingsPath, billPath);
    if (*dump)
      return RunDump(settingsPath, billPath);
    if (*settingsCommand)
      return RunSettings(settingsPath);
  } catch (const std::exception& e) {
    SayError(e.what());
    return kExitFailure;
  }
  return kExitFailure;
}

} // namespace

int main(int argc, char** argv) { EndProcess(RunTool(argc, argv)); }
