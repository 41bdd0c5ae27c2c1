// SPDX-License-Identifier: MIT
#include "cli/export_command.h"

#include <iostream>
#include <memory>
#include <system_error>

#include <CLI/CLI.hpp>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "bill/line_text.h"
#include "cli/cli_common.h"
#include "document/wynprint_doc.h"
#include "platform/file.h"
#include "platform/cp1252.h"
#include "platform/crt.h"
#include "reports/connections.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

void AppendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"')
      out += '"';
    out += c;
  }
  out += '"';
}

void AppendRecord(std::string& out, std::initializer_list<std::string_view> fields) {
  bool bFirst = true;
  for (const std::string_view field : fields) {
    if (!bFirst)
      out += ',';
    AppendField(out, field);
    bFirst = false;
  }
  out += "\r\n";
}

} // namespace

std::string BillCsv(const CBill& bill, const CBillSettings& settings) {
  std::string out;
  AppendRecord(out, {"date", "time", "weekday", "seconds", "duration", "kind", "rate",
                     "description", "cost"});
  const bool bInternet = settings.m_bZanIPEnable != 0;
  for (const auto& line : *bill.m_pLines) {
    // The rows of the connections list: no internet connections without the
    // internet service.
    if (!line || (line->m_nKind == kindInternet && !bInternet))
      continue;
    std::string date, time, weekday;
    try {
      const LocalTime lt = line->m_time.GetLocalTime();
      date = FormatC("%04d-%02d-%02d", lt.nYear, lt.nMonth, lt.nDay);
      time = LineTimeText(lt);
      weekday = kWeekdayAbbreviations[lt.nDayOfWeek];
    } catch (const CTimeError&) {
      // A start time the zone cannot break down leaves these fields empty,
      // as the list leaves its date and time columns.
    }
    // An itemised charge shows its text where the list has the duration.
    const std::string duration =
        line->m_nKind == kindItem ? std::string() : ConnectionDurationText(line->m_span);
    const char* rate = line->m_nKind == kindItem ? nullptr : ConnectionRateLabel(line->m_nKind);
    AppendRecord(out, {date, time, weekday,
                       FormatC("%lld", static_cast<long long>(line->m_span.GetTotalSeconds())),
                       duration, FormatC("%d", line->m_nKind), rate ? rate : "",
                       Cp1252ToUtf8(line->m_strText),
                       LineCostText(line->m_fCost)});
  }
  return out;
}

int RunExport(const std::string& billPath, const std::string& outPath,
              const std::string& settingsPath) {
  const std::unique_ptr<CWynPrintDoc> doc = OpenDocumentOrSay(settingsPath, billPath);
  if (!doc)
    return kExitFailure;
  const std::string csv = BillCsv(*doc->m_pBill, *doc->m_pSettings);
  if (outPath.empty() || outPath == "-") {
    std::cout << csv << std::flush;
    if (!std::cout) {
      SayError("standard output: cannot be written");
      return kExitFailure;
    }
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
  exportCommand->callback([options, &settingsPath] {
    throw CLI::RuntimeError(RunExport(options->billPath, options->outPath, settingsPath));
  });
}

} // namespace wyn
