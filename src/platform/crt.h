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

} // namespace wyn
