// SPDX-License-Identifier: MIT
// Bill lines written as a table, one line a record under the header
// "time,span,kind,cost,text": time as local "YYYY-MM-DD HH:MM:SS" or integer
// seconds, span in whole seconds, kind 0 to 65535, cost in pounds (a finite
// number), text in UTF-8 (kept in Windows-1252, '?' for what the code page
// cannot hold).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bill/bill.h"
#include "platform/csv.h" // CCsvError

namespace wyn {

struct CsvBillLine {
  size_t nLine; // the table line the record starts on, counted from 1
  CBillLine line;
};

// The lines of a table held in text; path names it in errors. Throws
// CCsvError ("PATH:LINE: what is wrong") for a missing header, a record
// without five fields or a field that does not read.
std::vector<CsvBillLine> ParseBillLineCsv(std::string_view text, const std::string& path);

// The same for the file at path; throws CCsvError also when it cannot be read.
std::vector<CsvBillLine> ReadBillLineCsv(const std::string& path);

// Integer seconds, or local "YYYY-MM-DD HH:MM:SS" that exists as written;
// false otherwise, and time is then not to be used.
bool ParseCsvTime(std::string_view text, CTime& time);

} // namespace wyn
