// SPDX-License-Identifier: MIT
#include "cli/number_format.h"

#include <cfenv>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>

namespace wyn {

namespace {

enum class Conversion { none, integer, fixed, fixedStarPrecision };

// The conversion format asks for, and the precision a "%.Nf" gives.
Conversion ConversionOf(const char* format, int* pPrecision) {
  if (format[0] != '%')
    return Conversion::none;
  if (std::strcmp(format + 1, "d") == 0)
    return Conversion::integer;
  if (std::strcmp(format + 1, "f") == 0) {
    *pPrecision = 6;
    return Conversion::fixed;
  }
  if (format[1] != '.')
    return Conversion::none;
  if (std::strcmp(format + 2, "*f") == 0)
    return Conversion::fixedStarPrecision;
  const char* digits = format + 2;
  int precision = 0;
  int nDigits = 0;
  while (digits[nDigits] >= '0' && digits[nDigits] <= '9' && nDigits < 2)
    precision = precision * 10 + (digits[nDigits++] - '0');
  if (nDigits == 0 || std::strcmp(digits + nDigits, "f") != 0)
    return Conversion::none;
  *pPrecision = precision;
  return Conversion::fixed;
}

// snprintf's way with the buffer: as much as fits, always terminated.
int Deliver(char* s, size_t maxlen, const char* text, size_t length) {
  if (maxlen > 0) {
    const size_t copied = length < maxlen - 1 ? length : maxlen - 1;
    std::memcpy(s, text, copied);
    s[copied] = '\0';
  }
  return static_cast<int>(length);
}

} // namespace

int FormatNumberFast(char* s, size_t maxlen, const char* format, va_list ap) {
  int precision = 0;
  const Conversion conversion = ConversionOf(format, &precision);
  if (conversion == Conversion::none)
    return -1;
  char text[128];
  if (conversion == Conversion::integer) {
    const auto end = std::to_chars(text, text + sizeof text, va_arg(ap, int)).ptr;
    return Deliver(s, maxlen, text, static_cast<size_t>(end - text));
  }
  // printf writes the locale's decimal point and rounds as the floating
  // point environment says; to_chars knows neither.
  const char* point = std::localeconv()->decimal_point;
  if (point[0] != '.' || point[1] != '\0' || std::fegetround() != FE_TONEAREST)
    return -1;
  if (conversion == Conversion::fixedStarPrecision) {
    precision = va_arg(ap, int);
    if (precision < 0) // as if no precision was given
      precision = 6;
  }
  const double value = va_arg(ap, double);
  if (std::isnan(value))
    return Deliver(s, maxlen, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
  if (std::isinf(value))
    return Deliver(s, maxlen, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
  // Large values or precisions need more than the buffer: glibc writes
  // those.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (ec != std::errc())
    return -1;
  return Deliver(s, maxlen, text, static_cast<size_t>(end - text));
}

} // namespace wyn
