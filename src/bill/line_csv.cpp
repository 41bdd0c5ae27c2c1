// SPDX-License-Identifier: MIT
#include "bill/line_csv.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/cp1252.h"
#include "platform/csv.h"

namespace wyn {

namespace {

// Strips one leading '+', which from_chars does not accept, then succeeds only when the whole text
// is read: "12x", "" and "+" alone all fail.
template <class T> bool ParseNumber(std::string_view text, T& value) {
  if (!text.empty() && text[0] == '+')
    text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Also false when the n bytes would run past the end of text, so callers need no length check of
// their own.
bool IsDigits(std::string_view text, size_t pos, size_t n) {
  if (pos + n > text.size())
    return false;
  for (size_t i = pos; i < pos + n; ++i)
    if (text[i] < '0' || text[i] > '9')
      return false;
  return true;
}

std::vector<CsvBillLine> LinesFromRecords(const std::vector<CsvRecord>& records,
                                          const std::string& path) {
  static const std::vector<std::string> kHeader = {"time", "span", "kind", "cost", "text"};
  if (records.empty() || records[0].fields != kHeader)
    throw CCsvError(path + ":1: the first line must be the header time,span,kind,cost,text");

  std::vector<CsvBillLine> lines;
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    // Each error names the line the record starts on, so a quoted field spanning several lines is
    // reported where its record begins.
    const std::string where = path + ":" + std::to_string(record.nLine) + ": ";
    if (record.fields.size() != 5)
      throw CCsvError(where + "expected 5 fields, found " + std::to_string(record.fields.size()));
    CsvBillLine item{record.nLine, {}};
    CBillLine& line = item.line;
    const std::vector<std::string>& f = record.fields;
    if (!ParseCsvTime(f[0], line.m_time))
      throw CCsvError(where + "time \"" + f[0] +
                      "\" is neither whole seconds nor an existing local YYYY-MM-DD HH:MM:SS");
    int64_t span;
    if (!ParseNumber(f[1], span))
      throw CCsvError(where + "span \"" + f[1] + "\" is not a whole number of seconds");
    line.m_span = CTimeSpan(span);
    int kind;
    // The kind is read as an int and only then checked against 0..65535, so a larger number fails
    // here and not in ParseNumber.
    if (!ParseNumber(f[2], kind) || kind < 0 || kind > 0xFFFF)
      throw CCsvError(where + "kind \"" + f[2] + "\" is not a whole number from 0 to 65535");
    line.m_nKind = kind;
    if (!ParseNumber(f[3], line.m_fCost))
      throw CCsvError(where + "cost \"" + f[3] + "\" is not a number");
    // from_chars reads nan and inf, which no charge is.
    if (!std::isfinite(line.m_fCost))
      throw CCsvError(where + "cost \"" + f[3] + "\" is not a finite number");
    std::string text;
    // The text is converted before it is stored, so a line whose text fails leaves nothing behind.
    if (!Utf8ToCp1252(f[4], text))
      throw CCsvError(where + "text is not valid UTF-8");
    line.m_strText = text;
    lines.push_back(std::move(item));
  }
  return lines;
}

} // namespace

// A local time is accepted only when it exists as written: no 31 April, no
// hour skipped by daylight saving.
bool ParseCsvTime(std::string_view text, CTime& time) {
  // Integer seconds are tried first: "1375336800" is taken as seconds, and only text that is not a
  // whole number goes on to the date form.
  int64_t seconds;
  if (ParseNumber(text, seconds)) {
    time = CTime(seconds);
    return true;
  }
  // Exactly 19 characters in the fixed layout, digits where digits belong; anything else is
  // refused before any time is made.
  if (text.size() != 19 || !IsDigits(text, 0, 4) || text[4] != '-' || !IsDigits(text, 5, 2) ||
      text[7] != '-' || !IsDigits(text, 8, 2) || text[10] != ' ' || !IsDigits(text, 11, 2) ||
      text[13] != ':' || !IsDigits(text, 14, 2) || text[16] != ':' || !IsDigits(text, 17, 2))
    return false;
  // Every byte it reads was checked to be a digit, so from_chars always reads the whole field.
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
    // Reading the made time back exposes times that do not exist: no local time can come back as
    // 31 April, so "2013-04-31 10:00:00" fails the comparison.
    const LocalTime got = time.GetLocalTime();
    return got.nYear == want.nYear && got.nMonth == want.nMonth && got.nDay == want.nDay &&
           got.nHour == want.nHour && got.nMinute == want.nMinute && got.nSecond == want.nSecond;
  } catch (const CTimeError&) {
    // A time FromLocal cannot make is refused in the same way as a malformed one.
    return false;
  }
}

// Both entry points share LinesFromRecords; CCsvError from reading the table passes through
// unchanged.
std::vector<CsvBillLine> ParseBillLineCsv(std::string_view text, const std::string& path) {
  return LinesFromRecords(ParseCsv(text, path), path);
}

std::vector<CsvBillLine> ReadBillLineCsv(const std::string& path) {
  return LinesFromRecords(ReadCsvFile(path), path);
}

} // namespace wyn
