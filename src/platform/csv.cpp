// SPDX-License-Identifier: MIT
#include "platform/csv.h"
#include "platform/file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace wyn {

std::vector<CsvRecord> ParseCsv(std::string_view text, const std::string& path) {
  // The UTF-8 byte order mark is dropped only at the very start, so the first field of the first
  // record never holds its three bytes.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  std::vector<CsvRecord> records;
  size_t nLine = 1;
  size_t i = 0;
  while (i < text.size()) {
    // nLine is taken before any field is read, so a record whose quoted field spans lines keeps
    // the line it starts on.
    CsvRecord record{nLine, {}};
    std::string field;
    bool bEnd = false;
    while (!bEnd) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        // An unterminated quote is reported at the line where it opened, not at the end of the
        // text.
        const size_t nQuoteLine = nLine;
        ++i;
        for (;;) {
          if (i == text.size())
            throw CCsvError(path + ":" + std::to_string(nQuoteLine) +
                            ": unterminated quoted field");
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // An LF inside quotes stays in the field but still advances nLine, so later records
          // report their true lines.
          if (text[i] == '\n')
            ++nLine;
          field += text[i++];
        }
        // After a closing quote, only a comma, an LF, a CR LF or the end of the text may follow:
        // "ab"c throws.
        if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
            !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
          throw CCsvError(path + ":" + std::to_string(nLine) +
                          ": text after the closing quote of a field");
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
          if (text[i] == '"')
            throw CCsvError(path + ":" + std::to_string(nLine) +
                            ": a quote inside a field that does not start with one");
          field += text[i++];
        }
      }
      // A trailing comma adds an empty last field: "a," gives "a" and "".
      record.fields.push_back(field);
      if (i == text.size()) {
        bEnd = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        // A CR here is always followed by LF, as the loops above checked, so two bytes are
        // skipped.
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

std::vector<CsvRecord> ReadCsvFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw CCsvError(path + ": cannot be opened: " + std::strerror(errno));
  // The file is recorded as an input only after it opens.
  NoteInputFile(path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad())
    throw CCsvError(path + ": cannot be read");
  return ParseCsv(content.str(), path);
}

} // namespace wyn
