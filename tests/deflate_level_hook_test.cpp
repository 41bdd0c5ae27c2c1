// SPDX-License-Identifier: MIT
// The program's zlib deflateInit, linked into this test as it is into
// wynprint-cli.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace {

// text compressed at level: through deflateInit, as cairo compresses a
// page, or with bExplicit through deflateInit2, past the program's hook.
std::string Deflate(const std::string& text, int level, bool bExplicit = false) {
  z_stream stream{};
  EXPECT_EQ(bExplicit ? deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
                      : deflateInit(&stream, level),
            Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string DeflateAt(const std::string& text, int level) { return Deflate(text, level, true); }

TEST(DeflateLevelHook, TheDefaultLevelIsTheFastestAndOthersAreKept) {
  std::string page;
  for (int row = 0; row < 2000; ++row)
    page += "BT /f-0-0 1 Tf (Mon " + std::to_string(row % 31) + " Jul 2013) Tj ET " + std::to_string(row * 37 % 1009) + "\n";
  ASSERT_NE(DeflateAt(page, 1), DeflateAt(page, 6)); // the levels can be told apart
  EXPECT_EQ(Deflate(page, Z_DEFAULT_COMPRESSION), DeflateAt(page, 1));
  for (const int level : {0, 1, 6, 9})
    EXPECT_EQ(Deflate(page, level), DeflateAt(page, level)) << level;
}

} // namespace
