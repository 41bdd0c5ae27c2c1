// SPDX-License-Identifier: MIT
#include "platform/crt.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace wyn {

namespace {

locale_t ClassicLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c_locale;
}

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

int AtoI(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i]))
    ++i;
  bool bNegative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    bNegative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1)
      value = static_cast<long long>(INT_MAX) + 1;
  }
  if (bNegative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

double AtoF(std::string_view text) {
  // Plain decimal amounts, nearly all of them, go through from_chars, which
  // rounds exactly as strtod does; hexadecimal, inf, nan and numbers out of
  // range go the long way.
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i]))
    ++i;
  bool bNegative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    bNegative = text[i++] == '-';
  // Amounts as bills write them (0.75, 12.5) are a whole number of at most
  // 15 digits over a power of ten: both are exact doubles, and the one
  // rounding of the division gives the nearest double as strtod does.
  {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t j = i;
    uint64_t mantissa = 0;
    int nDigits = 0, nFraction = 0;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j, ++nDigits)
      mantissa = mantissa * 10 + static_cast<uint64_t>(text[j] - '0');
    if (j < text.size() && text[j] == '.')
      for (++j; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j, ++nDigits, ++nFraction)
        mantissa = mantissa * 10 + static_cast<uint64_t>(text[j] - '0');
    if (nDigits > 0 && nDigits <= 15 &&
        !(j < text.size() && (text[j] == 'e' || text[j] == 'E' || text[j] == 'x' || text[j] == 'X'))) {
      const double value = static_cast<double>(mantissa) / kPowersOfTen[nFraction];
      return bNegative ? -value : value;
    }
  }
  if (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.') &&
      !(text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec == std::errc())
      return bNegative ? -value : value;
    if (ec == std::errc::invalid_argument && text[i] == '.')
      return 0.0; // a lone point, as strtod reads it
  }
  // strtod needs a terminated string; amounts are short, so copy to the stack
  // when they fit. Text after the first NUL cannot take part in a number.
  char small[64];
  std::string large;
  const char* p;
  if (text.size() < sizeof small) {
    text.copy(small, text.size());
    small[text.size()] = '\0';
    p = small;
  } else {
    large.assign(text);
    p = large.c_str();
  }
  return strtod_l(p, nullptr, ClassicLocale());
}

std::string FormatC(const char* format, ...) {
  const locale_t previous = uselocale(ClassicLocale());
  va_list args;
  va_start(args, format);
  char buffer[256];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  std::string result;
  if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
    result.assign(buffer, static_cast<size_t>(n));
  } else if (n >= 0) {
    result.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<size_t>(n));
  }
  va_end(args);
  uselocale(previous);
  return result;
}

} // namespace wyn
