// SPDX-License-Identifier: MIT
#include "cli/archive_commands.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <CLI/CLI.hpp>

#include "bill/bill_archive.h"
#include "document/bill_json.h"
#include "platform/cp1252.h"
#include "platform/file.h"

namespace wyn {

namespace {

// An input error with the place it was found.
class CsvError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct CsvRecord {
  size_t nLine; // where the record starts, counted from 1
  std::vector<std::string> fields;
};

// RFC 4180 records: fields split at commas, records at LF or CR LF, a field
// in double quotes may hold commas, line ends and "" for one quote.
std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& path) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  std::vector<CsvRecord> records;
  size_t nLine = 1;
  size_t i = 0;
  while (i < text.size()) {
    CsvRecord record{nLine, {}};
    std::string field;
    bool bEnd = false;
    while (!bEnd) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        const size_t nQuoteLine = nLine;
        ++i;
        for (;;) {
          if (i == text.size())
            throw CsvError(path + ":" + std::to_string(nQuoteLine) + ": unterminated quoted field");
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n')
            ++nLine;
          field += text[i++];
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
            !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
          throw CsvError(path + ":" + std::to_string(nLine) +
                         ": text after the closing quote of a field");
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
          if (text[i] == '"')
            throw CsvError(path + ":" + std::to_string(nLine) +
                           ": a quote inside a field that does not start with one");
          field += text[i++];
        }
      }
      record.fields.push_back(field);
      if (i == text.size()) {
        bEnd = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        i += text[i] == '\r' ? 2 : 1;
        ++nLine;
        bEnd = true;
      }
    }
    // Empty lines carry no record.
    if (record.fields.size() == 1 && record.fields[0].empty())
      continue;
    records.push_back(std::move(record));
  }
  return records;
}

template <class T> bool ParseNumber(std::string_view text, T& value) {
  if (!text.empty() && text[0] == '+')
    text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool IsDigits(std::string_view text, size_t pos, size_t n) {
  if (pos + n > text.size())
    return false;
  for (size_t i = pos; i < pos + n; ++i)
    if (text[i] < '0' || text[i] > '9')
      return false;
  return true;
}

// Integer seconds, or local "YYYY-MM-DD HH:MM:SS" that must exist as written
// (no 31 April, no hour skipped by daylight saving).
bool ParseTime(std::string_view text, CTime& time) {
  int64_t seconds;
  if (ParseNumber(text, seconds)) {
    time = CTime(seconds);
    return true;
  }
  if (text.size() != 19 || !IsDigits(text, 0, 4) || text[4] != '-' || !IsDigits(text, 5, 2) ||
      text[7] != '-' || !IsDigits(text, 8, 2) || text[10] != ' ' || !IsDigits(text, 11, 2) ||
      text[13] != ':' || !IsDigits(text, 14, 2) || text[16] != ':' || !IsDigits(text, 17, 2))
    return false;
  const auto field = [text](size_t pos, size_t n) {
    int v = 0;
    std::from_chars(text.data() + pos, text.data() + pos + n, v);
    return v;
  };
  const LocalTime want{field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2),
                       field(17, 2)};
  try {
    time = CTime::FromLocal(want.nYear, want.nMonth, want.nDay, want.nHour, want.nMinute,
                            want.nSecond);
    const LocalTime got = time.GetLocalTime();
    return got.nYear == want.nYear && got.nMonth == want.nMonth && got.nDay == want.nDay &&
           got.nHour == want.nHour && got.nMinute == want.nMinute && got.nSecond == want.nSecond;
  } catch (const CTimeError&) {
    return false;
  }
}

// Strict UTF-8 (no overlong forms, no surrogates) to Windows-1252, '?' for
// what the code page cannot hold.
bool Utf8ToCp1252(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t n;
    char32_t cp;
    if (lead < 0x80) {
      n = 1;
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      n = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      n = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      n = 4;
      cp = lead & 0x07;
    } else {
      return false;
    }
    if (i + n > text.size())
      return false;
    for (size_t k = 1; k < n; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    out += UnicodeToCp1252(cp);
    i += n;
  }
  return true;
}

struct CsvLine {
  size_t nLine;
  CBillLine line;
};

std::vector<CsvLine> ReadCsvLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw CsvError(path + ": cannot be opened: " + std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad())
    throw CsvError(path + ": cannot be read");
  const std::string text = content.str();
  const std::vector<CsvRecord> records = ParseCsv(text, path);

  static const std::vector<std::string> kHeader = {"time", "span", "kind", "cost", "text"};
  if (records.empty() || records[0].fields != kHeader)
    throw CsvError(path + ":1: the first line must be the header time,span,kind,cost,text");

  std::vector<CsvLine> lines;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    const std::string where = path + ":" + std::to_string(record.nLine) + ": ";
    if (record.fields.size() != 5)
      throw CsvError(where + "expected 5 fields, found " + std::to_string(record.fields.size()));
    CsvLine item{record.nLine, {}};
    CBillLine& line = item.line;
    const std::vector<std::string>& f = record.fields;
    if (!ParseTime(f[0], line.m_time))
      throw CsvError(where + "time \"" + f[0] +
                     "\" is neither whole seconds nor an existing local YYYY-MM-DD HH:MM:SS");
    int64_t span;
    if (!ParseNumber(f[1], span))
      throw CsvError(where + "span \"" + f[1] + "\" is not a whole number of seconds");
    line.m_span = CTimeSpan(span);
    int kind;
    if (!ParseNumber(f[2], kind) || kind < 0 || kind > 0xFFFF)
      throw CsvError(where + "kind \"" + f[2] + "\" is not a whole number from 0 to 65535");
    line.m_nKind = kind;
    if (!ParseNumber(f[3], line.m_fCost))
      throw CsvError(where + "cost \"" + f[3] + "\" is not a number");
    if (!Utf8ToCp1252(f[4], line.m_strText))
      throw CsvError(where + "text is not valid UTF-8");
    lines.push_back(std::move(item));
  }
  return lines;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes bytes to a new temporary file beside path and renames it into
// place, so that path holds either its old content or the whole archive.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         bool bReplace) {
  std::string temp = ParentFolder(path) + "/." + BaseName(path) + ".XXXXXX";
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

  if (bReplace) {
    if (::rename(temp.c_str(), path.c_str()) != 0)
      throw std::runtime_error(ErrnoText("cannot rename " + temp + " to " + path));
  } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST)
      throw std::runtime_error(path + " already exists (--force replaces it)");
    // File systems without the no-replace rename: check, then rename.
    struct stat st {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
      throw std::runtime_error(ErrnoText("cannot rename " + temp + " to " + path));
    if (::lstat(path.c_str(), &st) == 0)
      throw std::runtime_error(path + " already exists (--force replaces it)");
    if (::rename(temp.c_str(), path.c_str()) != 0)
      throw std::runtime_error(ErrnoText("cannot rename " + temp + " to " + path));
  }
  bDone = true;
}

} // namespace

int RunMakeArchive(const std::string& csvPath, const std::string& archivePath, bool bForce) {
  try {
    struct stat st {};
    if (!bForce && ::lstat(archivePath.c_str(), &st) == 0) {
      std::cerr << "wynprint-cli: " << archivePath << " already exists (--force replaces it)\n";
      return 1;
    }
    const std::vector<CsvLine> lines = ReadCsvLines(csvPath);
    if (lines.size() > UINT32_MAX)
      throw CsvError(csvPath + ": more lines than one archive can hold");
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes, archivePath);
    ar.WriteCount(static_cast<uint32_t>(lines.size()));
    for (const CsvLine& item : lines) {
      try {
        WriteBillLine(ar, item.line);
      } catch (const CArchiveException& e) {
        throw CsvError(csvPath + ":" + std::to_string(item.nLine) + ": " + e.m_strDetail);
      }
    }
    WriteFileAtomically(archivePath, bytes, bForce);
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
      if (out.size() > 65536) {
        std::cout << out;
        out.clear();
      }
    }
    std::cout << out << std::flush;
    if (!std::cout)
      throw std::runtime_error("cannot write the output");
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

void AddArchiveCommands(CLI::App& app) {
  struct Options {
    std::string csvPath, archivePath, dumpPath;
    bool bForce = false;
  };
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
