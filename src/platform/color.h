// SPDX-License-Identifier: MIT
// Colours as the old platform kept them: one 32-bit value 0x00BBGGRR, red in
// the lowest byte, then green, then blue; the top byte is zero.
#pragma once

#include <cstdint>

namespace wyn {

using COLORREF = uint32_t;

// Each component is taken modulo 256.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

} // namespace wyn
