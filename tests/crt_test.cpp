// SPDX-License-Identifier: MIT
#include "platform/crt.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

// strtod is the reference. Results must match exactly, including the sign of zero, which signbit
// checks because -0 equals 0 under EXPECT_EQ. NaN never equals itself, so for NaN only isnan is
// required.
TEST(AtoF, ReadsWhatTheCLibraryReads) {
  const char* inputs[] = {"0.75",  "  5.00 *\n", "+1.5",    "-1.50 !",  " .5",     "1.",
                          ".",     "-.",         "",        "abc",      "12345.67", "1e3x",
                          "1e",    "1e+",        "0x1p3",   "-0x10",    "inf",      "-INF",
                          "nan",   "1e400",      "-1e400",  "1e-400",   "007",      "-0",
                          "\t\v9", "0.1",        "2.675",   "13.15\n",  "1,5",      "- 1",
                          "-0.00", "1.5.3",      "123456789012345",     "1234567890123456",
                          "0.000000000000001",   "99999999999999.95",   "9007199254740993",
                          "00000000000000000001.5",                     "4.35E2", "1.x"};
  for (const char* text : inputs) {
    const double expected = std::strtod(text, nullptr);
    const double actual = AtoF(text);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual)) << '"' << text << '"';
    } else {
      EXPECT_EQ(actual, expected) << '"' << text << '"';
      EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << '"' << text << '"';
    }
  }
}

// Amounts of up to fifteen digits take a short way; every split of digits
// around the point must still round as the C library does.
TEST(AtoF, PlainAmountsRoundAsTheCLibraryDoes) {
  // A fixed seed and a linear congruential step make the 200000 texts the same on every run, so a
  // failure can be reproduced; the shift keeps the top 31 bits.
  uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  };
  for (int i = 0; i < 200000; ++i) {
    // Texts have 1 to 17 digits, so they reach past the fifteen-digit short way. The point goes at
    // any of size()+1 positions, so "123" can become ".123", "1.23", "12.3" or "123.".
    const int nDigits = 1 + static_cast<int>(next() % 17);
    std::string text;
    for (int d = 0; d < nDigits; ++d)
      text += static_cast<char>('0' + next() % 10);
    text.insert(next() % (text.size() + 1), ".");
    if (next() % 4 == 0)
      text.insert(0, "-");
    EXPECT_EQ(AtoF(text), std::strtod(text.c_str(), nullptr)) << text;
  }
}

// Each byte of a word is compared on its own, so every byte at every position
// (and the word in other lengths) covers every text.
template <size_t N> void ExpectEqualsLowerWordAsEqualsNoCase(const char (&word)[N]) {
  const std::string base(word);
  for (size_t i = 0; i < base.size(); ++i) {
    for (int b = 0; b < 256; ++b) {
      for (const bool bUpper : {false, true}) {
        std::string text = base;
        if (bUpper)
          for (char& c : text)
            c = static_cast<char>(c - 'a' + 'A');
        // Each position takes all 256 byte values, with the rest of the word in lowercase and in
        // uppercase, so bytes that differ only by case and all other bytes are both covered.
        text[i] = static_cast<char>(b);
        ASSERT_EQ(EqualsLowerWord(text, word), EqualsNoCase(text, base))
            << '"' << base << "\" byte " << i << " = " << b;
      }
    }
  }
  // Length must match exactly, so an empty text, a shorter one, one with a trailing 's' or one
  // with a trailing '\0' never equals the word.
  for (const std::string& text : {std::string(), base.substr(1), base + "s", base + '\0'})
    EXPECT_FALSE(EqualsLowerWord(text, word)) << '"' << text << '"';
}

TEST(EqualsLowerWord, AgreesWithEqualsNoCaseForEveryByte) {
  ExpectEqualsLowerWordAsEqualsNoCase("a");
  ExpectEqualsLowerWordAsEqualsNoCase("zan");
  ExpectEqualsLowerWordAsEqualsNoCase("cheap");
  ExpectEqualsLowerWordAsEqualsNoCase("internet");
  ExpectEqualsLowerWordAsEqualsNoCase("internets");
  ExpectEqualsLowerWordAsEqualsNoCase("conferencing");
  ExpectEqualsLowerWordAsEqualsNoCase("abcdefghijklmnop");
}

TEST(AtoFAmount, GivesAtoFsDoubleForEveryText) {
  const auto expectSame = [](const std::string& text) {
    // Comparing bit patterns through memcpy makes -0.0 against 0.0 a mismatch, which EXPECT_EQ on
    // doubles would accept.
    const double fast = AtoFAmount(text), general = AtoF(text);
    uint64_t fastBits, generalBits;
    std::memcpy(&fastBits, &fast, sizeof fast);
    std::memcpy(&generalBits, &general, sizeof general);
    ASSERT_EQ(fastBits, generalBits) << '"' << text << '"';
  };
  // Every amount below 10000.00, as bills write it and with leading zeros.
  char text[32];
  // n runs from 0 to 999999, giving "0.00" up to "9999.99" in plain and zero-padded form; for
  // example, n = 12345 gives "123.45" and "0000123.45".
  for (int n = 0; n < 1000000; ++n) {
    std::snprintf(text, sizeof text, "%d.%02d", n / 100, n % 100);
    expectSame(text);
    std::snprintf(text, sizeof text, "%07d.%02d", n / 100, n % 100);
    expectSame(text);
  }
  // The longest it reads itself, beyond that, and near misses of the form.
  for (const char* other :
       {"9999999999999.99", "1234567890123.45", "0000000000000.01", "12345678901234.56",
        "99999999999999.99", ".75", "0.7", "0.755", "-1.00", "+1.00", " 1.00", "1.00 ", "1.00\n",
        "1,00", "1..00", "1.0x", "x1.00", "1e2.00", "1.e0", "0x1.00", "inf.00", "1/.00", "1:.00",
        "1.0/", "1.0:"})
    expectSame(other);
  // Embedded NULs count as part of the text, so AtoFAmount must treat them exactly as AtoF does.
  expectSame(std::string("1.\0" "0", 4));
  expectSame(std::string("\0" "1.00", 5));
}

// Out-of-range values clamp to INT_MAX or INT_MIN instead of wrapping, "0x10" reads as 0, and a
// space between the sign and the digits gives 0.
TEST(AtoI, ReadsLikeAtoiAndSaturates) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"13", 13},     {"  -7x", -7},  {"+4", 4},         {"", 0},
               {"x1", 0},      {"0x10", 0},    {"2147483647", 2147483647},
               {"99999999999", 2147483647},    {"-99999999999", -2147483647 - 1},
               {"\n\t 42", 42}, {"- 1", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(AtoI(c.text), c.value) << '"' << c.text << '"';
}

// Makes a German locale (decimal comma) in a temporary folder when the
// machine has the locale sources; true when LC_ALL is then German.
bool SetGermanLocale() {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
    return true;
  // The directory is static, so the compiled locale LOCPATH points into stays on disk for the rest
  // of the run.
  static test::TempDir dir;
  const std::string target = dir.Path("de_DE.UTF-8");
  if (std::system(("localedef -i de_DE -f UTF-8 " + target + " >/dev/null 2>&1").c_str()) != 0)
    return false;
  // LOCPATH makes the C library look in the temporary folder, so the second setlocale can find the
  // locale just built.
  setenv("LOCPATH", dir.Get().c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(FormatC, IgnoresTheUserLocale) {
  if (!SetGermanLocale())
    GTEST_SKIP() << "no locale with a decimal comma can be made here";
  // First confirm that the locale really uses a decimal comma; only then do the following checks
  // show that FormatC and AtoF keep a point.
  ASSERT_EQ(std::string(localeconv()->decimal_point), ",");
  EXPECT_EQ(FormatC("%.2f", 3.495), "3.50");
  EXPECT_EQ(AtoF("1.25"), 1.25);
  EXPECT_EQ(FormatC("%s %2i", "Jul", 5), "Jul  5");
  // With the C locale back, the last checks are independent of locale: a value just below 3.495
  // must round down, and a 300-wide field must come back whole.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(FormatC("%.2f", 3.4949999332427979), "3.49");
  EXPECT_EQ(FormatC("%0300d", 1).size(), 300u);
}

} // namespace
} // namespace wyn
