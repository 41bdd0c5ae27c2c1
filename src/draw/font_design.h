// SPDX-License-Identifier: MIT
// The metrics a logical font gets from the real font's own tables, the same
// for every back end: the cell is the Windows ascent plus descent (as the
// printer's graphics interface defines character height), and text advances
// by the widths of the horizontal metrics table, unhinted.
#pragma once

#include <string_view>
#include <vector>

#include "draw/dc.h"

namespace wyn {

// Height given to a font record of height 0: about 11 points.
constexpr int kDefaultFontCell = 40;

struct FontDesign {
  double dCellPerEm = 1;      // (win ascent + win descent) / units per em
  double dAscentRatio = 0.8;  // win ascent / (win ascent + win descent)
  double dMaxAdvanceEm = 0.6; // widest advance, in em
  double dAveAdvanceEm = 0.5; // average advance (OS/2 xAvgCharWidth), in em
  // Advance widths by glyph, in em (the last serves the glyphs beyond);
  // empty when the font has no such table.
  std::vector<double> advancesEm;
};

// Reads the design from the raw head, hhea, OS/2 and hmtx tables of an
// OpenType font; false (and *pDesign untouched) when they lack the fields.
bool ReadFontDesign(std::string_view head, std::string_view hhea, std::string_view os2,
                    std::string_view hmtx, FontDesign* pDesign);

// The advance of a glyph, in em; 0 when the design has no table.
double GlyphAdvanceEm(const FontDesign& design, unsigned nGlyph);

// The character cell of a logical font, in logical units: the height asked
// for, the em of a negative height turned into a cell, or the default.
int FontCellOf(const LOGFONT& lf, double dCellPerEm);

// The metrics of a logical font of that design, in logical units.
TEXTMETRIC TextMetricsOf(const LOGFONT& lf, const FontDesign& design);

// Where a text's cell starts, from its reference point along the text (dx)
// and down from it (dy), for the text alignment flags: a text width wide,
// with the font's ascent and cell height, all in one unit.
struct CellOffset {
  double dx = 0;
  double dy = 0;
};
CellOffset TextCellOffset(unsigned align, double width, double ascent, double cell);

} // namespace wyn
