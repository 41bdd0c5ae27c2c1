// SPDX-License-Identifier: MIT
// zlib's deflateInit, defined in the program so that it comes first for
// every library the program loads. cairo compresses each page of a PDF and
// each embedded font with it, at zlib's default level, and gives no way to
// choose another: here the default becomes the fastest level, which makes
// a report's PDF about a twentieth larger and saves about a tenth of its
// writing. Any other caller that asks for the default level gets the
// fastest too; a level asked for by number is kept.
#include <zlib.h>

extern "C" int deflateInit_(z_streamp strm, int level, const char* version, int stream_size) {
  if (level == Z_DEFAULT_COMPRESSION)
    level = Z_BEST_SPEED;
  // What zlib's own deflateInit_ passes on: a 32 KB window, its default
  // memory level (8) and strategy.
  return deflateInit2_(strm, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, stream_size);
}
