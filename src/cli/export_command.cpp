// SPDX-License-Identifier: MIT
#include "cli/export_command.h"

#include <iostream>
#include <memory>
#include <system_error>

#include <CLI/CLI.hpp>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "bill/line_text.h"
#include "bill/text_notes.h"
#include "cli/cli_common.h"
#include "cli/render_command.h"
#include "document/wynprint_doc.h"
#include "platform/file.h"
#include "platform/cp1252.h"
#include "platform/crt.h"
#include "reports/connections.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

// A spreadsheet runs a cell that begins with one of these as a formula
// (=HYPERLINK(...)), unless it is a number.
bool LooksLikeFormula(std::string_view field) {
  return !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != field.npos &&
         !IsPlainDecimal(field);
}

// Unless bRaw, a formula gets an apostrophe in front, which makes it text and
// is not shown, and NUL bytes, which no spreadsheet keeps, are dropped.
void AppendField(std::string& out, std::string_view field, bool bRaw) {
  const bool bQuoted = field.find_first_of(",\"\r\n") != std::string_view::npos;
  if (bQuoted)
    out += '"';
  if (!bRaw && LooksLikeFormula(field))
    out += '\'';
  for (const char c : field) {
    if (c == '"')
      out += '"';
    if (c != '\0' || bRaw)
      out += c;
  }
  if (bQuoted)
    out += '"';
}

void AppendRecord(std::string& out, std::initializer_list<std::string_view> fields, bool bRaw) {
  bool bFirst = true;
  for (const std::string_view field : fields) {
    if (!bFirst)
      out += ',';
    AppendField(out, field, bRaw);
    bFirst = false;
  }
  out += "\r\n";
}

} // namespace

std::string BillCsv(const CBill& bill, const CBillSettings& settings, bool bRaw) {
  std::string out;
  AppendRecord(out, {"date", "time", "weekday", "seconds", "duration", "kind", "rate",
                     "description", "cost"},
               bRaw);
  const bool bInternet = settings.m_bZanIPEnable != 0;
  for (const CBillLine& line : bill.Lines()) {
    // The rows of the connections list: no internet connections without the
    // internet service.
    if (line.m_nKind == kindInternet && !bInternet)
      continue;
    std::string date, time, weekday;
    try {
      const LocalTime lt = line.m_time.GetLocalTime();
      date = FormatC("%04d-%02d-%02d", lt.nYear, lt.nMonth, lt.nDay);
      time = LineTimeText(lt);
      weekday = kWeekdayAbbreviations[lt.nDayOfWeek];
    } catch (const CTimeError&) {
      // A start time the zone cannot break down leaves these fields empty,
      // as the list leaves its date and time columns.
    }
    // An itemised charge shows its text where the list has the duration.
    const std::string duration =
        line.m_nKind == kindItem ? std::string() : ConnectionDurationText(line.m_span);
    const char* rate = line.m_nKind == kindItem ? nullptr : ConnectionRateLabel(line.m_nKind);
    AppendRecord(out, {date, time, weekday,
                       FormatC("%lld", static_cast<long long>(line.m_span.GetTotalSeconds())),
                       duration, FormatC("%d", line.m_nKind), rate ? rate : "",
                       Cp1252ToUtf8(line.m_strText),
                       LineCostText(line.m_fCost)},
                 bRaw);
  }
  return out;
}

int RunExport(const std::string& billPath, const std::string& outPath,
              const std::string& settingsPath, bool bRaw) {
  // A name that says another of the tool's forms would hold CSV under a
  // name that promises something else; said before any bill is read.
  std::string other = RenderFormatOfPath(outPath);
  const size_t dot = outPath.find_last_of("./");
  if (dot != std::string::npos && outPath[dot] == '.' && EqualsNoCase(outPath.substr(dot), ".json"))
    other = "json";
  if (outPath != "-" && !other.empty()) {
    SayError(outPath + ": the name says " + other + ", export writes csv");
    return kExitUsage;
  }
  const std::unique_ptr<CWynPrintDoc> doc = OpenDocumentOrSay(settingsPath, billPath);
  if (!doc)
    return kExitFailure;
  const std::string csv = BillCsv(*doc->m_pBill, *doc->m_pSettings, bRaw);
  if (outPath.empty() || outPath == "-") {
    // A write that fails is said when the program ends.
    std::cout << csv;
    return kExitSuccess;
  }
  try {
    // The table takes the file's name only when it is whole.
    CAtomicFile file(outPath);
    file.Write(csv.data(), csv.size());
    file.Commit(true);
  } catch (const std::system_error& e) {
    SayError(outPath + ": " + e.code().message());
    return kExitFailure;
  }
  return kExitSuccess;
}

void AddExportCommand(CLI::App& app, const std::string& settingsPath) {
  struct Options {
    std::string billPath, outPath;
    bool bRaw = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* exportCommand = app.add_subcommand(
      "export", "write the month's lines as CSV (RFC 4180, UTF-8, CR LF line ends, a header "
                "row): the rows the connections list prints");
  exportCommand->add_option("BILL", options->billPath, "the bill text (.mbf) or archive (.iuf)")
      ->required();
  exportCommand
      ->add_option("-o,--output", options->outPath,
                   "the CSV file, replaced when complete; - or none for standard output")
      ->option_text("FILE");
  exportCommand->add_flag("--raw", options->bRaw,
                          "write the texts as they are; without it, a text a spreadsheet would "
                          "run as a formula (=, +, -, @, tab or CR first) starts with ' and NUL "
                          "bytes are dropped");
  exportCommand->callback([options, &settingsPath] {
    throw CLI::RuntimeError(
        RunExport(options->billPath, options->outPath, settingsPath, options->bRaw));
  });
}

} // namespace wyn
