// SPDX-License-Identifier: MIT
// Comma-separated tables as RFC 4180 has them: fields split at commas,
// records at LF or CR LF; a field in double quotes may hold commas, line ends
// and "" for one quote. A UTF-8 byte order mark at the start is skipped;
// lines with nothing on them hold no record.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wyn {

// A table that cannot be read. The message reads "FILE:LINE: what is wrong"
// (or "FILE: what is wrong" when the fault is the file itself).
class CCsvError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct CsvRecord {
  size_t nLine; // the line the record starts on, counted from 1
  std::vector<std::string> fields;
};

// Splits text into records; path names it in errors. Throws CCsvError for an
// unterminated quoted field, text after a closing quote, or a quote inside a
// field that does not start with one.
std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& path);

// Reads the file at path and splits it as ParseCsv does. Throws CCsvError
// also when the file cannot be opened ("PATH: cannot be opened: REASON") or
// read.
std::vector<CsvRecord> ReadCsvFile(const std::string& path);

} // namespace wyn
