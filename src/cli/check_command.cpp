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
  const size_t nFindings = check.findings.CountFaults();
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

// Text indented by depth levels of two spaces after each of its line ends.
std::string Indented(const std::string& text, int nDepth) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '\n')
      out.append(static_cast<size_t>(2 * nDepth), ' ');
  }
  return out;
}

// One month's check as an element of the array that check --json prints,
// the findings written one at a time as they are made: a bill may have a
// finding on nearly every one of its lines. Byte for byte what Json's
// dump(2) gives for the whole array.
void WriteMonthJson(std::ostream& out, const std::string& path, const MonthCheck& month) {
  const BillCheck& check = month.check;
  Json head;
  head["path"] = FileNameToUtf8(path);
  head["month"] = Cp1252ToUtf8(month.pBill->GetMonthYearText());
  head["mode"] = check.bComputedMode ? "computed" : "file";
  head["amountsStated"] = check.bAmountsStated;
  head["invoiceTotal"] = check.strInvoiceTotal;
  head["addsUp"] = check.AddsUp();
  std::string text = Indented(head.dump(2), 1);
  text.resize(text.size() - 4); // "\n  }"
  out << "  " << text << ",\n    \"findings\": [";
  // Each finding as Json's dump(2) prints it three levels down, its texts
  // escaped by Json: the layout is written here rather than built as a Json
  // object a million times.
  const auto str = [](const std::string& cp1252) { return Json(Cp1252ToUtf8(cp1252)).dump(); };
  std::string finding;
  bool bFirst = true;
  for (const CheckFinding& f : check.findings) {
    finding = bFirst ? "\n      {\n" : ",\n      {\n";
    finding += "        \"kind\": \"";
    finding += CheckKindName(f.nKind);
    finding += "\",\n        \"note\": ";
    finding += f.bNote ? "true" : "false";
    finding += ",\n        \"where\": " + str(f.strWhere);
    finding += ",\n        \"line\": " + (f.nLine >= 0 ? std::to_string(f.nLine) : "null");
    finding += ",\n        \"figures\": [\n          {\n            \"name\": " + str(f.first.strName);
    finding += ",\n            \"value\": " + str(f.first.strValue);
    finding += "\n          },\n          {\n            \"name\": " + str(f.second.strName);
    finding += ",\n            \"value\": " + str(f.second.strValue);
    finding += "\n          }\n        ],\n        \"message\": " + str(f.strMessage) + "\n      }";
    out << finding;
    bFirst = false;
  }
  out << (bFirst ? "]\n  }" : "\n    ]\n  }");
}

} // namespace

int RunCheck(const std::vector<std::string>& billPaths, const std::string& settingsPath, bool bJson) {
  const std::unique_ptr<CBillSettings> pSettings = LoadSettingsOrSay(settingsPath);
  if (!pSettings)
    return checkTrouble;
  const CBillSettings& settings = *pSettings;

  int nExit = checkAddsUp;
  bool bFirst = true;
  if (bJson)
    std::cout << "[";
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
      if (bJson) {
        const Json failed = {{"path", FileNameToUtf8(path)}, {"error", FileNameToUtf8(error)}};
        std::cout << (bFirst ? "\n  " : ",\n  ") << Indented(failed.dump(2), 1);
        bFirst = false;
      }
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
      std::cout << (bFirst ? "\n" : ",\n");
      WriteMonthJson(std::cout, path, month);
    } else {
      if (!bFirst)
        std::cout << "\n";
      PrintTable(path, month);
    }
    bFirst = false;
  }
  if (bJson)
    std::cout << (bFirst ? "]\n" : "\n]\n");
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
