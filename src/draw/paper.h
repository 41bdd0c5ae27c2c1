// SPDX-License-Identifier: MIT
// The sheets of paper the program prints on when it chooses the paper itself
// (files and traces; a printer reports its own).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wyn {

// Width and height in 0.1 mm.
struct PageExtent {
  int cx = 0;
  int cy = 0;
};

// A sheet in portrait: its size and the printable area centred on it, both
// in 0.1 mm.
struct PaperSize {
  const char* szName; // "a4" or "letter"
  PageExtent paper;
  PageExtent printable;
};

// A4, 2100 x 2970, printable 1980 x 2870 (6 mm side and 5 mm top and bottom
// margins).
inline constexpr PaperSize kPaperA4 = {"a4", {2100, 2970}, {1980, 2870}};
// US Letter, 2159 x 2794, printable 2032 x 2667 (a quarter inch all round).
inline constexpr PaperSize kPaperLetter = {"letter", {2159, 2794}, {2032, 2667}};

// The paper of a name ("a4", "letter", any case), or nothing.
std::optional<PaperSize> PaperFromName(std::string_view name);

} // namespace wyn
