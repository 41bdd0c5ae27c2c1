// SPDX-License-Identifier: MIT
#include "cli/export_command.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "bill/line_text.h"
#include "cli/open_bill.h"
#include "document/wynprint_doc.h"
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

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes bytes to a new temporary file beside path and renames it over path,
// so that path holds either what it held before or the whole output.
void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0)
    throw std::runtime_error(ErrnoText("cannot create a temporary file beside " + path));
  bool bDone = false;
  struct Cleanup {
    const std::string& temp;
    const bool& bDone;
    ~Cleanup() {
      if (!bDone)
        ::unlink(temp.c_str());
    }
  } cleanup{temp, bDone};

  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const bool bModeSet = ::fchmod(fd, 0666 & ~mask) == 0;
  size_t written = 0;
  while (bModeSet && written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    written += static_cast<size_t>(n);
  }
  if (!bModeSet || written != bytes.size() || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    throw std::runtime_error(ErrnoText("cannot write " + temp));
  }
  if (::close(fd) != 0)
    throw std::runtime_error(ErrnoText("cannot write " + temp));
  if (::rename(temp.c_str(), path.c_str()) != 0)
    throw std::runtime_error(ErrnoText("cannot rename " + temp + " to " + path));
  bDone = true;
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
                       FormatC("%.2f", static_cast<double>(line->m_fCost))});
  }
  return out;
}

int RunExport(const std::string& billPath, const std::string& outPath,
              const std::string& settingsPath) {
  CBillSettings settings;
  if (!LoadCommandSettings(settingsPath, settings))
    return 1;
  OpenResult result;
  const auto bill = OpenBillPair(billPath, settings, result);
  if (!bill) {
    std::cerr << "wynprint-cli: " << OpenFailureText(billPath, result) << "\n";
    return 1;
  }
  if (result.archiveCause != ArchiveCause::none)
    std::cerr << "wynprint-cli: warning: " << result.strArchivePath << ": damaged archive skipped ("
              << ArchiveCauseName(result.archiveCause) << ")\n";

  const std::string csv = BillCsv(*bill, settings);
  try {
    if (outPath.empty() || outPath == "-") {
      std::cout << csv << std::flush;
      if (!std::cout)
        throw std::runtime_error("cannot write the output");
    } else {
      WriteFileAtomically(outPath, csv);
    }
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  return 0;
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
