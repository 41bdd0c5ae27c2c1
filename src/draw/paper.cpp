// SPDX-License-Identifier: MIT
#include "draw/paper.h"

#include <cmath>

#include "platform/crt.h"

namespace wyn {

// The compare ignores case, so "A4" and "LETTER" match.
std::optional<PaperSize> PaperFromName(std::string_view name) {
  for (const PaperSize& paper : {kPaperA4, kPaperLetter})
    if (EqualsNoCase(name, paper.szName))
      return paper;
  return std::nullopt;
}

PageExtent SheetLayout::Printable() const {
  return {static_cast<int>(std::lround(cx - left - right)), static_cast<int>(std::lround(cy - top - bottom))};
}

SheetLayout CentredLayout(const PaperSize& paper) {
  // Letter gives margins of (2159 - 2032) / 2 = 63.5 and A4 60; the half is kept, so Printable
  // turns 2159 - 127 back into 2032.
  const double marginX = (paper.paper.cx - paper.printable.cx) / 2.0;
  const double marginY = (paper.paper.cy - paper.printable.cy) / 2.0;
  return {static_cast<double>(paper.paper.cx), static_cast<double>(paper.paper.cy), marginX, marginY, marginX,
          marginY};
}

// Any value other than landscape returns the sheet unchanged; landscape A4 is 2970 by 2100 with a
// printable area of 2870 by 1980.
SheetLayout InOrientation(const SheetLayout& portrait, int nOrientation) {
  if (nOrientation != DMORIENT_LANDSCAPE)
    return portrait;
  return {portrait.cy, portrait.cx, portrait.bottom, portrait.left, portrait.top, portrait.right};
}

} // namespace wyn
