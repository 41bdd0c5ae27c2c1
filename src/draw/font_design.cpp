// SPDX-License-Identifier: MIT
#include "draw/font_design.h"

#include <algorithm>
#include <cmath>

namespace wyn {

namespace {

// Reads big-endian, as OpenType stores its fields; an offset past the table's end reads as 0, so a
// short head, hhea or OS/2 table fails the checks in ReadFontDesign.
unsigned ReadU16(std::string_view table, size_t offset) {
  if (offset + 2 > table.size())
    return 0;
  return (static_cast<unsigned char>(table[offset]) << 8) | static_cast<unsigned char>(table[offset + 1]);
}

// Two's complement: 0xFFFF gives -1 and 0x8000 gives -32768.
int ReadS16(std::string_view table, size_t offset) {
  const unsigned u = ReadU16(table, offset);
  return u >= 0x8000 ? static_cast<int>(u) - 0x10000 : static_cast<int>(u);
}

} // namespace

bool ReadFontDesign(std::string_view head, std::string_view hhea, std::string_view os2,
                    std::string_view hmtx, FontDesign* pDesign) {
  // These are the standard OpenType offsets of unitsPerEm in head, usWinAscent and usWinDescent in
  // OS/2, advanceWidthMax in hhea and xAvgCharWidth in OS/2.
  const unsigned unitsPerEm = ReadU16(head, 18);
  const unsigned winAscent = ReadU16(os2, 74);
  const unsigned winDescent = ReadU16(os2, 76);
  const unsigned maxAdvance = ReadU16(hhea, 10);
  const int aveAdvance = ReadS16(os2, 2);
  if (unitsPerEm == 0 || winAscent + winDescent == 0 || maxAdvance == 0)
    return false;
  FontDesign design;
  const double em = unitsPerEm;
  // Example: units per em 2048, win ascent 1854 and win descent 434 give a cell of 2288/2048,
  // about 1.117 em, and an ascent ratio of 1854/2288, about 0.81.
  design.dCellPerEm = (winAscent + winDescent) / em;
  design.dAscentRatio = static_cast<double>(winAscent) / (winAscent + winDescent);
  design.dMaxAdvanceEm = maxAdvance / em;
  // A zero or negative average falls back on the widest advance.
  design.dAveAdvanceEm = aveAdvance > 0 ? aveAdvance / em : design.dMaxAdvanceEm;
  // Advances straight from the table: loading every glyph to measure it
  // costs more than the rest of a page.
  const size_t nLongMetrics = ReadU16(hhea, 34);
  // Each long metric is 4 bytes, advance first, so the advance of glyph i sits at 4*i; a table too
  // short for the count leaves advancesEm empty rather than partly filled.
  if (nLongMetrics > 0 && hmtx.size() >= 4 * nLongMetrics) {
    design.advancesEm.resize(nLongMetrics);
    for (size_t i = 0; i < nLongMetrics; ++i)
      design.advancesEm[i] = ReadU16(hmtx, 4 * i) / em;
  }
  *pDesign = std::move(design);
  return true;
}

double GlyphAdvanceEm(const FontDesign& design, unsigned nGlyph) {
  if (design.advancesEm.empty())
    return 0;
  // Glyph numbers past the table take its last entry.
  return design.advancesEm[std::min<size_t>(nGlyph, design.advancesEm.size() - 1)];
}

// Example: lfHeight -30 with a cell of 1.117 em gives lround(33.5) = 34 units; a positive height
// is returned as it is.
int FontCellOf(const LOGFONT& lf, double dCellPerEm) {
  if (lf.lfHeight > 0)
    return lf.lfHeight;
  if (lf.lfHeight < 0) // a negative height asks for the em, not the cell
    return static_cast<int>(std::lround(-static_cast<double>(lf.lfHeight) * dCellPerEm));
  return kDefaultFontCell;
}

TEXTMETRIC TextMetricsOf(const LOGFONT& lf, const FontDesign& design) {
  TEXTMETRIC tm;
  const int cell = FontCellOf(lf, design.dCellPerEm);
  // Example: cell 40 with dCellPerEm 1.25 gives an em of 32, so an ascent ratio of 0.8 gives
  // ascent 32 and descent 8; the descent is taken as the remainder, so the two always add up to
  // the cell.
  const double emLogical = cell / design.dCellPerEm;
  tm.tmHeight = cell;
  tm.tmAscent = static_cast<int>(std::lround(cell * design.dAscentRatio));
  tm.tmDescent = cell - tm.tmAscent;
  tm.tmMaxCharWidth = static_cast<int>(std::lround(emLogical * design.dMaxAdvanceEm));
  tm.tmAveCharWidth = static_cast<int>(std::lround(emLogical * design.dAveAdvanceEm));
  return tm;
}

// The flags' bits overlap (centre contains the right bit, baseline the bottom bit), so each part
// is compared whole after masking; example: width 100, ascent 32, cell 40 with TA_CENTER |
// TA_BASELINE gives (-50, -32), and left with top gives (0, 0).
CellOffset TextCellOffset(unsigned align, double width, double ascent, double cell) {
  CellOffset offset;
  if ((align & TA_HORIZONTAL_MASK) == TA_CENTER)
    offset.dx = -width / 2;
  else if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT)
    offset.dx = -width;
  if ((align & TA_VERTICAL_MASK) == TA_BASELINE)
    offset.dy = -ascent;
  else if ((align & TA_VERTICAL_MASK) == TA_BOTTOM)
    offset.dy = -cell;
  return offset;
}

} // namespace wyn
