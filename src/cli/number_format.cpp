// SPDX-License-Identifier: MIT
#include "cli/number_format.h"

#include <langinfo.h>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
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

constexpr int kMaxExactPrecision = 18;

// The digits of value (finite, of magnitude below 2^63) with precision
// digits after the point, as printf writes them: value times 10^precision,
// which is exact in 128 bits for such values, rounded half to even, then
// put into characters. Returns the end of the text.
char* FixedExact(char* out, double value, int precision) {
  using Wide = unsigned __int128;
  static constexpr uint64_t kPowers[kMaxExactPrecision + 1] = {1,
                                                               10,
                                                               100,
                                                               1000,
                                                               10000,
                                                               100000,
                                                               1000000,
                                                               10000000,
                                                               100000000,
                                                               1000000000,
                                                               10000000000,
                                                               100000000000,
                                                               1000000000000,
                                                               10000000000000,
                                                               100000000000000,
                                                               1000000000000000,
                                                               10000000000000000,
                                                               100000000000000000,
                                                               1000000000000000000};
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if (bits >> 63)
    *out++ = '-';
  // value = mantissa * 2^exponent exactly.
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const uint64_t scale = kPowers[precision];
  Wide scaled; // value * 10^precision, rounded
  if (exponent >= 0) {
    scaled = (Wide{mantissa} << exponent) * scale;
  } else {
    const Wide product = Wide{mantissa} * scale; // below 2^113
    const int shift = -exponent;
    if (shift >= 128) {
      scaled = 0; // below 2^-75: under half of the last digit
    } else {
      scaled = product >> shift;
      const Wide rest = product - (scaled << shift);
      const Wide half = Wide{1} << (shift - 1);
      if (rest > half || (rest == half && (scaled & 1) != 0))
        ++scaled;
    }
  }
  uint64_t whole;
  uint64_t fraction;
  if ((scaled >> 64) == 0) { // the usual case, in the machine's own division
    whole = static_cast<uint64_t>(scaled) / scale;
    fraction = static_cast<uint64_t>(scaled) % scale;
  } else {
    whole = static_cast<uint64_t>(scaled / scale);
    fraction = static_cast<uint64_t>(scaled % scale);
  }
  out = std::to_chars(out, out + 24, whole).ptr;
  if (precision > 0) {
    *out++ = '.';
    for (int digit = precision - 1; digit >= 0; --digit) {
      out[digit] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out += precision;
  }
  return out;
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
  // Room for any double in full at the precisions cairo asks for.
  char text[512];
  if (conversion == Conversion::integer) {
    const auto end = std::to_chars(text, text + sizeof text, va_arg(ap, int)).ptr;
    return Deliver(s, maxlen, text, static_cast<size_t>(end - text));
  }
  // printf writes the locale's decimal point and rounds as the floating
  // point environment says; the conversions here know neither.
  const char* point = nl_langinfo(RADIXCHAR);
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
  if (precision <= kMaxExactPrecision && std::fabs(value) < 0x1p63)
    return Deliver(s, maxlen, text, static_cast<size_t>(FixedExact(text, value, precision) - text));
  // Large values or precisions need more than the buffer: glibc writes
  // those.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (ec != std::errc())
    return -1;
  return Deliver(s, maxlen, text, static_cast<size_t>(end - text));
}

} // namespace wyn
