// SPDX-License-Identifier: MIT
#include "platform/cp1252.h"

#include <string>

#include <gtest/gtest.h>

namespace wyn {
namespace {

// Every one of the 256 single bytes must survive the trip to UTF-8 and back, including bytes the
// code page leaves undefined, which the 0x81 case below shows map to their C1 control.
TEST(Cp1252, EveryByteComesBackThroughUtf8) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(one), back)) << "byte " << byte;
    EXPECT_EQ(back, one) << "byte " << byte;
  }
}

TEST(Cp1252, Utf8ToCp1252) {
  // A character with no byte in the code page becomes one '?' per code point: the four-byte emoji
  // plus '!' gives "?!", and U+0080 also becomes '?' because byte 0x80 holds the euro.
  const struct {
    const char* name;
    std::string utf8;
    std::string cp1252;
  } good[] = {
      {"empty", "", ""},
      {"ASCII with a NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"pound", "\xC2\xA3", "\xA3"},
      {"euro", "\xE2\x82\xAC", "\x80"},
      {"e acute", "caf\xC3\xA9", "caf\xE9"},
      {"undefined byte's control", "\xC2\x81", "\x81"},
      {"other control", "\xC2\x80", "?"},
      {"not in the code page", "\xE2\x88\x9E", "?"},
      {"four bytes", "\xF0\x9F\x98\x80!", "?!"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "?"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.name);
    // Starting from "stale" checks that a successful call replaces the output instead of appending
    // to it, so the empty case must yield "".
    std::string out = "stale";
    ASSERT_TRUE(Utf8ToCp1252(c.utf8, out));
    EXPECT_EQ(out, c.cp1252);
  }

  const struct {
    const char* name;
    std::string utf8;
  } bad[] = {
      {"lone continuation", "a\x80"},
      {"overlong two bytes", "\xC0\x80"},
      {"overlong C1", "\xC1\xBF"},
      {"overlong three bytes", "\xE0\x80\x80"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF"},
      {"surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead FF", "\xFF"},
      {"cut short", "ok\xE2\x82"},
      {"ASCII where a continuation belongs", "\xC3(x"},
      {"Windows-1252 text", "caf\xE9"},
  };
  // Malformed UTF-8 must make the call return false rather than be turned into '?'.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_FALSE(Utf8ToCp1252(c.utf8, out));
  }
}

} // namespace
} // namespace wyn
