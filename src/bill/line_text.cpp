// SPDX-License-Identifier: MIT
#include "bill/line_text.h"

#include <charconv>

#include "bill/calendar.h"
#include "platform/crt.h"

namespace wyn {

namespace {

// Appends value as printf's "%Ni" (pad ' ') or "%0Ni" (pad '0') writes it.
// The list writes three of these texts for each of its rows: written here
// they cost a fraction of a formatted print.
void AppendInt(std::string& text, long value, int width, char pad) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const std::string_view written(digits, static_cast<size_t>(end - digits));
  const size_t fill = written.size() < static_cast<size_t>(width) ? width - written.size() : 0;
  if (pad == '0' && value < 0) {
    text += '-';
    text.append(fill, '0');
    text.append(written.substr(1));
    return;
  }
  text.append(fill, pad);
  text.append(written);
}

} // namespace

std::string LineDateText(const LocalTime& lt) {
  // "%s %2i %s %i"
  std::string text = kWeekdayAbbreviations[lt.nDayOfWeek];
  text += ' ';
  AppendInt(text, lt.nDay, 2, ' ');
  text += ' ';
  text += kMonthAbbreviations[lt.nMonth];
  text += ' ';
  AppendInt(text, ExpandYear(lt.nYear), 0, ' ');
  return text;
}

std::string LineTimeText(const LocalTime& lt) {
  // "%02i:%02i"
  std::string text;
  AppendInt(text, lt.nHour, 2, '0');
  text += ':';
  AppendInt(text, lt.nMinute, 2, '0');
  return text;
}

std::string MonthTotalDateText(const LocalTime& lt) {
  return FormatC("       %s %2i    ", kMonthAbbreviations[lt.nMonth], ExpandYear(lt.nYear));
}

std::string LineDurationText(const CTimeSpan& span) {
  const long s = static_cast<long>(span.GetTotalSeconds());
  const long m = s / 60;
  const long r = s - 60 * m;
  // "%lim", or "%lim  %is" with seconds
  std::string text;
  AppendInt(text, m, 0, ' ');
  text += 'm';
  if (r != 0) {
    text += "  ";
    AppendInt(text, r, 0, ' ');
    text += 's';
  }
  return text;
}

std::string LineCostText(float fCost) {
  // Exact, as printf: the double's decimal expansion rounded to nearest,
  // ties to even.
  char digits[400];
  const auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(fCost), std::chars_format::fixed, 2);
  return std::string(digits, end);
}

} // namespace wyn
