// SPDX-License-Identifier: MIT
// The sheets of paper the program prints on when it chooses the paper itself
// (files and traces; a printer reports its own).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wyn {

// A page's orientation, as a job asks for it.
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;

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

// A sheet and the margins a printer cannot print on, in 0.1 mm. A printer
// states its margins in hundredths of a millimetre and a dialog in points,
// so they are kept as they come, not rounded.
struct SheetLayout {
  double cx = 0;
  double cy = 0;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  // The printable area between the margins, to the nearest 0.1 mm.
  PageExtent Printable() const;
};

// A paper of the program's own, in portrait, its printable area centred.
SheetLayout CentredLayout(const PaperSize& paper);

// A portrait sheet in an orientation (DMORIENT_PORTRAIT or
// DMORIENT_LANDSCAPE). A landscape page is printed turned a quarter turn
// anticlockwise on the sheet, as a printer turns it: its left margin is the
// sheet's bottom one, its top the sheet's left one, and so on.
SheetLayout InOrientation(const SheetLayout& portrait, int nOrientation);

} // namespace wyn
