// SPDX-License-Identifier: MIT
#include "cli/number_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace wyn {
namespace {

// Checks that FormatNumberFast, given a va_list, writes exactly what std::vsnprintf writes and
// returns the same length for the fixed-point and integer formats it takes, and returns -1 for any
// other format without writing. Fast and Libc give both formatters the same variadic shape, so
// each check passes identical arguments to both. ExpectFixedLikeLibc compares them over literal
// precisions and over precisions passed through *. Inputs range from hand-picked edge values
// through random bit patterns to uniform ranges, and short buffers check where output is cut and
// that the full length is still returned.
int Fast(char* s, size_t maxlen, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int length = FormatNumberFast(s, maxlen, format, ap);
  va_end(ap);
  return length;
}

// What the C library writes: the fast path must give it character for
// character, with the same length and the same cut in a short buffer.
int Libc(char* s, size_t maxlen, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int length = std::vsnprintf(s, maxlen, format, ap);
  va_end(ap);
  return length;
}

void ExpectFixedLikeLibc(double value) {
  // 160 bytes is fewer than %f needs for 1e300, max() or large random values, whose integer parts
  // run past 300 digits, so those cases also compare a cut result while the equal return values
  // still check the full length.
  char fast[160];
  char libc[160];
  for (const char* format : {"%f", "%.18f", "%.3f", "%.0f", "%.1f", "%.12f"}) {
    ASSERT_EQ(Fast(fast, sizeof fast, format, value), Libc(libc, sizeof libc, format, value))
        << format << " " << libc;
    ASSERT_STREQ(fast, libc) << format;
  }
  // A negative precision given through * counts as if none were given, so -1 must come out like
  // plain %f.
  for (int precision = -1; precision <= 24; ++precision) {
    ASSERT_EQ(Fast(fast, sizeof fast, "%.*f", precision, value), Libc(libc, sizeof libc, "%.*f", precision, value))
        << precision << " " << libc;
    ASSERT_STREQ(fast, libc) << precision;
  }
}

TEST(FormatNumberFast, FixedIsTheLibrarysForEveryKindOfValue) {
  // Halves and eighths such as 2.5 and 0.375 are exact in binary and sit on rounding ties at low
  // precision, while 2.675 and 0.1 have no exact binary form; the signed zeros, infinities and
  // NaNs check signs and special spellings.
  const double special[] = {0.0,
                            -0.0,
                            0.5,
                            1.5,
                            2.5,
                            -2.5,
                            0.125,
                            0.375,
                            2.675,
                            1e-7,
                            0.0999999999,
                            0.1,
                            48.576172,
                            -1.359375,
                            841.889764,
                            9007199254740993.0,
                            0x1p62,
                            0x1p63 - 1024,
                            0x1p63,
                            -0x1p63,
                            1e19,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN()};
  for (const double value : special)
    ExpectFixedLikeLibc(value);

  // Every exponent, by bit pattern; and the numbers of a page: points in
  // 1/72 inch, text space offsets, and small ones around 0.1.
  std::mt19937_64 random(841889764);
  for (int i = 0; i < 20000; ++i) {
    // Raw 64-bit patterns reach subnormals, infinities and NaNs of either sign; memcpy
    // reinterprets the bits without breaking aliasing rules.
    const uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    ExpectFixedLikeLibc(value);
  }
  std::uniform_real_distribution<double> page(-1000.0, 1000.0);
  std::uniform_real_distribution<double> small(-0.2, 0.2);
  for (int i = 0; i < 20000; ++i) {
    ExpectFixedLikeLibc(page(random));
    ExpectFixedLikeLibc(small(random));
    // Values with few binary digits meet the ties of rounding.
    ExpectFixedLikeLibc(static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) / 1024.0);
  }
}

TEST(FormatNumberFast, IntegersAndShortBuffers) {
  char fast[64];
  char libc[64];
  for (const int value : {0, 1, -1, 42, -1000000, INT_MAX, INT_MIN}) {
    ASSERT_EQ(Fast(fast, sizeof fast, "%d", value), Libc(libc, sizeof libc, "%d", value));
    EXPECT_STREQ(fast, libc);
  }
  // snprintf writes what fits, terminated, and says the whole length.
  for (const size_t maxlen : {size_t{1}, size_t{2}, size_t{5}, size_t{9}, size_t{10}, size_t{11}}) {
    // Both buffers are prefilled with 'x' and compared whole, so a byte written past where the
    // library stops also fails.
    std::memset(fast, 'x', sizeof fast);
    std::memset(libc, 'x', sizeof libc);
    ASSERT_EQ(Fast(fast, maxlen, "%f", -123.456), Libc(libc, maxlen, "%f", -123.456));
    EXPECT_EQ(std::string(fast, sizeof fast), std::string(libc, sizeof libc)) << maxlen;
    ASSERT_EQ(Fast(fast, maxlen, "%d", -123456), Libc(libc, maxlen, "%d", -123456));
    EXPECT_EQ(std::string(fast, sizeof fast), std::string(libc, sizeof libc)) << maxlen;
  }
  std::memset(fast, 'x', sizeof fast);
  // With maxlen 0 nothing is written, not even the terminator, yet the length of "1.000000", 8, is
  // still returned.
  EXPECT_EQ(Fast(fast, 0, "%f", 1.0), 8);
  EXPECT_EQ(fast[0], 'x');
}

TEST(FormatNumberFast, OtherFormatsAreLeftToTheLibrary) {
  char text[64] = "untouched";
  // Each format is refused: a width, a length modifier, a precision of 100, an empty precision,
  // text beside the conversion, %d with a * precision, other conversions and a literal percent all
  // give -1 and leave the buffer as it was.
  for (const char* format : {"%g", "%5f", "%lf", "%.100f", "%.f", "x%f", "%f ", "%e", "%s", "%u", "%x", "%.*d", "%%"})
    EXPECT_EQ(Fast(text, sizeof text, format, 1.0), -1) << format;
  EXPECT_STREQ(text, "untouched");
}

} // namespace
} // namespace wyn
