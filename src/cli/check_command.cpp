// SPDX-License-Identifier: MIT
#include "cli/check_command.h"

#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/cli_common.h"
#include "document/open_messages.h"
#include "document/bill_json.h"
#include "document/month_check.h"
#include "platform/cp1252.h"
#include "platform/crt.h"

namespace wyn {

namespace {

// UTF-8 for the terminal, control characters escaped so that a text holding
// a line break (a short nickname keeps its LF) stays on its row.
std::string CellText(const std::string& cp1252) {
  std::string out;
  for (const char c : Cp1252ToUtf8(cp1252)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (byte < 0x20 || byte == 0x7F)
      out += FormatC("\\x%02X", byte);
    else
      out += c;
  }
  return out;
}

// Pads UTF-8 text with spaces to width characters (code points); longer
// text keeps one space after it.
std::string Padded(std::string text, size_t width) {
  size_t nChars = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
      ++nChars;
  text.append(nChars < width ? width - nChars : 1, ' ');
  return text;
}

void PrintTable(const std::string& path, const MonthCheck& month) {
  const BillCheck& check = month.check;
  size_t nFindings = 0;
  for (const CheckFinding& f : check.findings)
    nFindings += f.bNote ? 0 : 1;
  std::cout << path << ": " << Cp1252ToUtf8(month.pBill->GetMonthYearText()) << ", "
            << (check.bComputedMode ? "computed" : "file") << " mode, invoice total "
            << check.strInvoiceTotal << ": "
            << (nFindings == 0 ? std::string("adds up")
                               : FormatC("does not add up (%zu finding%s)", nFindings,
                                         nFindings == 1 ? "" : "s"))
            << "\n";
  for (const CheckFinding& f : check.findings) {
    std::string kind = CheckKindName(f.nKind);
    if (f.bNote)
      kind += " (note)";
    std::cout << "  " << Padded(kind, 22) << Padded(CellText(f.strWhere), 22)
              << Padded(CellText(f.first.strName + " " + f.first.strValue), 24)
              << Padded(CellText(f.second.strName + " " + f.second.strValue), 26)
              << CellText(f.strMessage) << "\n";
  }
}

} // namespace

int RunCheck(const std::vector<std::string>& billPaths, const std::string& settingsPath, bool bJson) {
  const std::unique_ptr<CBillSettings> pSettings = LoadSettingsOrSay(settingsPath);
  if (!pSettings)
    return checkTrouble;
  const CBillSettings& settings = *pSettings;

  int nExit = checkAddsUp;
  Json all = Json::array();
  bool bFirst = true;
  for (const std::string& path : billPaths) {
    const MonthCheck month = CheckMonth(path, settings);
    std::string error;
    if (!month.pBill)
      error = OpenFailureMessage(path, month.result);
    else if (month.bTextUnreadable)
      error = month.result.strTextPath + " cannot be read";
    if (!error.empty()) {
      std::cerr << "wynprint-cli: " << error << "\n";
      nExit = checkTrouble;
      if (bJson)
        all.push_back({{"path", Cp1252ToUtf8(path)}, {"error", Cp1252ToUtf8(error)}});
      continue;
    }
    for (const std::string& warning : OpenWarnings(path, month.result))
      SayWarning(warning);
    if (month.archiveCompareCause != ArchiveCause::none)
      std::cerr << "wynprint-cli: warning: " << month.result.strArchivePath
                << ": damaged archive, its lines are not compared with the text bill's ("
                << ArchiveCauseName(month.archiveCompareCause) << ")\n";
    if (!month.check.AddsUp() && nExit == checkAddsUp)
      nExit = checkDoesNotAddUp;
    if (bJson) {
      all.push_back(MonthCheckJson(path, month));
    } else {
      if (!bFirst)
        std::cout << "\n";
      PrintTable(path, month);
    }
    bFirst = false;
  }
  if (bJson)
    std::cout << all.dump(2) << "\n";
  // A write that fails is said when the program ends.
  return nExit;
}

void AddCheckCommand(CLI::App& app, const std::string& settingsPath) {
  struct Options {
    std::vector<std::string> billPaths;
    bool bJson = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* check = app.add_subcommand(
      "check", "check that each bill adds up: its stated usage charge, VAT and total against its "
               "lines and the invoice, and lines that cannot be right; exit 0 when every bill adds "
               "up, 1 when one does not, 2 when one cannot be opened");
  check->add_option("BILL", options->billPaths, "bill texts (.mbf) or archives (.iuf)")
      ->required();
  check->add_flag("--json", options->bJson, "print the findings as one JSON array");
  check->callback([options, &settingsPath] {
    throw CLI::RuntimeError(RunCheck(options->billPaths, settingsPath, options->bJson));
  });
}

} // namespace wyn
