// SPDX-License-Identifier: MIT
// The C run-time conversions the bill formats are defined by (atoi, atof,
// sprintf), always in the classic "C" locale whatever the user's locale is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wyn {

// atoi: leading white space, optional sign, decimal digits up to the first
// other character; no digits give 0. Saturates at INT_MIN/INT_MAX.
int AtoI(std::string_view text);

// atof in the "C" locale (decimal point, exponents, inf, nan, hex floats);
// reads the longest valid prefix, 0.0 when there is none.
double AtoF(std::string_view text);

// AtoF(text), the same double, for the amounts bills write, digits, a point
// and two more digits ("0.75", "12.50"), which are read here without the
// general routine's space, sign and exponent rules; any other text goes to
// AtoF. Both take the number of hundredths over 100 with one rounding.
inline double AtoFAmount(std::string_view text) {
  const size_t n = text.size();
  if (n < 4 || n > 16 || text[n - 3] != '.') // at most 15 digits: exact as a double
    return AtoF(text);
  uint64_t hundredths = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == n - 3)
      continue;
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9)
      return AtoF(text);
    hundredths = hundredths * 10 + digit;
  }
  return static_cast<double>(hundredths) / 100.0;
}

// sprintf in the "C" locale.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Case-insensitive comparison of ASCII letters; other bytes compare exactly.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  const auto lower = [](unsigned char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// EqualsNoCase(text, word) for a word of lower-case ASCII letters (at most 16,
// as a literal), eight bytes at a time: the bytes that match such a letter
// are the letter and its capital, exactly the two that setting bit 5 (0x20)
// turns into the letter.
template <size_t N> bool EqualsLowerWord(std::string_view text, const char (&word)[N]) {
  constexpr size_t n = N - 1;
  static_assert(n >= 1 && n <= 16);
  if (text.size() != n)
    return false;
  const auto part = [](const char* p, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) // a constant count: folded into a load or two
      value |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return value;
  };
  const auto caseBits = [](size_t count) {
    return count >= 8 ? ~uint64_t{0} / 0xFF * 0x20 : (uint64_t{1} << (8 * count)) / 0xFF * 0x20;
  };
  constexpr size_t nFirst = n < 8 ? n : 8;
  if ((part(text.data(), nFirst) | caseBits(nFirst)) != part(word, nFirst))
    return false;
  if constexpr (n > 8)
    return (part(text.data() + 8, n - 8) | caseBits(n - 8)) == part(word + 8, n - 8);
  return true;
}

// The first three characters of s (at least three) in one number, ASCII
// letters folded to lower case: two texts equal by EqualsNoCase in their
// first three characters give the same number.
constexpr uint32_t PackLower3(std::string_view s) {
  uint32_t packed = 0;
  for (size_t i = 0; i < 3; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    packed = packed << 8 | static_cast<uint32_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return packed;
}

// The first three bytes of s (at least three) in one number, as PackLower3
// has them but without folding.
constexpr uint32_t PackBytes3(std::string_view s) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[2]));
}

} // namespace wyn
