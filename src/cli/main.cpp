// SPDX-License-Identifier: MIT
// wynprint-cli: the core of WYN Print from the command line.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/archive_commands.h"
#include "cli/print_command.h"
#include "cli/render_command.h"
#include "document/bill_json.h"
#include "document/wynprint_doc.h"
#include "platform/cp1252.h"
#include "platform/crt.h"
#include "platform/profile.h"
#include "view/summary.h"

namespace {

using namespace wyn;

constexpr const char* kNameHint =
    "the file name gives no bill month: it must end in a month abbreviation, two digits of "
    "the year and a four-character extension, for example Jul13.mbf (years 50 to 69 stand "
    "for 1950 to 1969, which are too early)";

// Settings for a command; prints the failure and returns null when they
// cannot be loaded.
std::unique_ptr<CBillSettings> LoadSettings(const std::string& path) {
  auto settings = std::make_unique<CBillSettings>();
  try {
    settings->Load(path);
  } catch (const std::exception&) {
    std::cerr << "wynprint-cli: Failed to create empty document.\n"
              << "wynprint-cli: the settings in "
              << (path.empty() ? CProfile::DefaultPath("ZAN", "Billing") : path)
              << " give no valid date for Last in section [Auto] (dd/mm/yyyy)\n";
    return nullptr;
  }
  return settings;
}

// Opens the month of path; prints why and returns null when it cannot.
std::unique_ptr<CBill> OpenBill(const std::string& path, const CBillSettings& settings,
                                OpenResult& result) {
  auto bill = OpenBillPair(path, settings, result);
  if (!bill) {
    if (result.bBadName)
      std::cerr << "wynprint-cli: " << path << ": " << kNameHint << "\n";
    else
      std::cerr << "wynprint-cli: neither " << result.strTextPath << " nor "
                << result.strArchivePath << " can be opened\n";
    return nullptr;
  }
  if (result.archiveCause != ArchiveCause::none)
    std::cerr << "wynprint-cli: warning: " << result.strArchivePath
              << ": damaged archive skipped (" << ArchiveCauseName(result.archiveCause) << ")\n";
  return bill;
}

int RunSummary(const std::string& path, const CBillSettings& settings) {
  OpenResult result;
  const auto bill = OpenBill(path, settings, result);
  if (!bill)
    return 1;
  int nLine = 0;
  for (const SummaryRow& row : SummaryRows(bill.get(), settings)) {
    for (; nLine + 1 < row.nLine; ++nLine)
      std::cout << "\n";
    nLine = row.nLine;
    std::string label = Cp1252ToUtf8(row.strLabel);
    label.resize(std::max<size_t>(label.size() + 1, 13), ' ');
    std::cout << label << Cp1252ToUtf8(row.strText) << "\n";
  }
  return 0;
}

int RunTotals(const std::string& path, const CBillSettings& settings) {
  OpenResult result;
  const auto bill = OpenBill(path, settings, result);
  if (!bill)
    return 1;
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
  money("VAT @ 17.5%:", t.fVat);
  money("Subtotal:", t.fSubtotal);
  money("Non-Vattable Charges:", t.fNonVattableCharges);
  money("Total:", t.fTotal);
  return 0;
}

int RunDump(const std::string& path, const CBillSettings& settings) {
  OpenResult result;
  const auto bill = OpenBill(path, settings, result);
  if (!bill)
    return 1;
  std::cout << BillJson(path, result, *bill).dump(2) << "\n";
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app{"WYN Print from the command line: read a month's bill (Jul13.mbf and "
               "Jul13.iuf) and show what the program would print.",
               "wynprint-cli"};
  app.set_version_flag("--version", "wynprint-cli 2.1");
  app.require_subcommand(1);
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

  CLI11_PARSE(app, argc, argv);

  try {
    const auto settings = LoadSettings(settingsPath);
    if (!settings)
      return 1;
    if (*summary)
      return RunSummary(billPath, *settings);
    if (*totals)
      return RunTotals(billPath, *settings);
    if (*dump)
      return RunDump(billPath, *settings);
    if (*settingsCommand) {
      std::cout << SettingsJson(*settings).dump(2) << "\n";
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  return 1;
}
