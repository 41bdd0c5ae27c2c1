// SPDX-License-Identifier: MIT
#include "cli/archive_commands.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "bill/bill_archive.h"
#include "bill/line_csv.h"
#include "document/bill_json.h"
#include "platform/cp1252.h"
#include "platform/csv.h"
#include "platform/file.h"

namespace wyn {

int RunMakeArchive(const std::string& csvPath, const std::string& archivePath, bool bForce) {
  try {
    // lstat does not follow links, so a symlink at archivePath counts as existing even when its
    // target is missing.
    struct stat st {};
    // Refused before the table is read, so that a long table is not read in
    // vain; the rename checks again.
    if (!bForce && ::lstat(archivePath.c_str(), &st) == 0)
      throw CFileExistsError(archivePath);
    const std::vector<CsvBillLine> lines = ReadBillLineCsv(csvPath);
    // The count is written as a 32-bit value, so a longer table is refused here rather than
    // truncated by the cast below.
    if (lines.size() > UINT32_MAX)
      throw CCsvError(csvPath + ": more lines than one archive can hold");
    // The whole archive is built in memory first, so a line that fails to encode leaves no file at
    // all.
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes, archivePath);
    ar.WriteCount(static_cast<uint32_t>(lines.size()));
    for (const CsvBillLine& item : lines) {
      try {
        WriteBillLine(ar, item.line);
      } catch (const CArchiveException& e) {
        // The archive error is reported against the CSV row it came from, e.g. "in.csv:7: detail",
        // using the row number ReadBillLineCsv kept for each line.
        throw CCsvError(csvPath + ":" + std::to_string(item.nLine) + ": " + e.m_strDetail);
      }
    }
    WriteFileAtomically(archivePath, bytes, bForce);
  } catch (const CFileExistsError& e) {
    std::cerr << "wynprint-cli: " << e.m_strPath << " already exists (--force replaces it)\n";
    return 1;
  } catch (const std::system_error& e) {
    std::cerr << "wynprint-cli: " << archivePath << ": " << e.code().message() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

int RunDumpArchive(const std::string& archivePath) {
  try {
    CReadFile file;
    if (!file.Open(archivePath)) {
      std::cerr << "wynprint-cli: " << archivePath << " cannot be opened\n";
      return 1;
    }
    CArchive ar(file);
    // Every record is read before anything is printed, so a damage error found partway still
    // leaves stdout empty.
    const auto lines = ReadBillLines(ar);
    std::string out;
    for (const auto& line : lines) {
      Json j;
      j["time"] = line->m_time.GetTime();
      j["span"] = line->m_span.GetTotalSeconds();
      j["kind"] = line->m_nKind;
      j["cost"] = MoneyJson(line->m_fCost);
      j["text"] = Cp1252ToUtf8(line->m_strText);
      out += j.dump();
      out += '\n';
      // Output is collected and written in chunks of about 64 KB, rather than one stream write per
      // record.
      if (out.size() > 65536) {
        std::cout << out;
        out.clear();
      }
    }
    // A write that fails is said when the program ends.
    std::cout << out;
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

void AddArchiveCommands(CLI::App& app) {
  struct Options {
    // One Options serves both commands, since only one subcommand runs per parse.
    std::string csvPath, archivePath, dumpPath;
    bool bForce = false;
  };
  // Held by shared_ptr and captured by value in each callback, so the option storage outlives this
  // function until parse runs the callbacks.
  auto options = std::make_shared<Options>();

  CLI::App* make = app.add_subcommand(
      "make-archive", "write a usage archive (.iuf) from a CSV table with the header "
                      "time,span,kind,cost,text (time as local YYYY-MM-DD HH:MM:SS or seconds)");
  make->add_option("IN", options->csvPath, "the CSV table, UTF-8")->required();
  make->add_option("OUT", options->archivePath, "the archive to write")->required();
  make->add_flag("--force", options->bForce, "replace OUT when it exists");
  make->callback([options] {
    throw CLI::RuntimeError(
        RunMakeArchive(options->csvPath, options->archivePath, options->bForce));
  });

  CLI::App* dump = app.add_subcommand(
      "dump-archive", "print the records of a usage archive (.iuf) as JSON lines");
  dump->add_option("FILE", options->dumpPath, "the archive")->required();
  dump->callback([options] { throw CLI::RuntimeError(RunDumpArchive(options->dumpPath)); });
}

} // namespace wyn
