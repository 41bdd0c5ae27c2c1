// SPDX-License-Identifier: MIT
// The drawing surface every report and the summary draw through. Coordinates
// are logical units of 0.1 mm once SetMapMode(MM_LOMETRIC) has run: x to the
// right, y upward, the origin at the top-left of the printable area, so
// positions on a page have y <= 0. Font heights and pen widths are in the
// same units. Texts are Windows-1252 bytes.
//
// The base class keeps the selection state (font, pen, brush, alignment,
// background mode, current position); a back end implements the primitives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/color.h"

namespace wyn {

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;

constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
// The horizontal and the vertical part of an alignment.
constexpr unsigned TA_HORIZONTAL_MASK = 6;
constexpr unsigned TA_VERTICAL_MASK = 24;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
// A dotted pen's dots and the gaps between them, in logical units, in every
// back end: short enough to read as dots at any resolution, long enough to
// survive a 150 dpi raster.
constexpr double kDotLength = 2.0;
constexpr double kDotGap = 3.0;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

struct CPoint {
  int x = 0;
  int y = 0;
};

struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A logical font record; only the fields the program sets.
struct LOGFONT {
  int lfHeight = 0;      // > 0: character cell height in logical units
  int lfWidth = 0;
  int lfEscapement = 0;  // tenths of a degree, anticlockwise
  int lfOrientation = 0;
  int lfWeight = 0;
  int lfPitchAndFamily = 0;
  std::string lfFaceName;
};

struct TEXTMETRIC {
  int tmHeight = 0;       // cell height, logical units
  int tmAscent = 0;
  int tmDescent = 0;
  int tmMaxCharWidth = 0; // widest character, logical units
  int tmAveCharWidth = 0;
};

class CFont {
public:
  bool CreateFontIndirect(const LOGFONT& lf) {
    m_lf = lf;
    return true;
  }
  const LOGFONT& GetLogFont() const { return m_lf; }

private:
  LOGFONT m_lf;
};

class CPen {
public:
  CPen() = default;
  CPen(int nStyle, int nWidth, COLORREF color) : m_nStyle(nStyle), m_nWidth(nWidth), m_color(color) {}
  int m_nStyle = PS_SOLID;
  int m_nWidth = 1;
  COLORREF m_color = 0;
};

class CBrush {
public:
  explicit CBrush(COLORREF color) : m_color(color) {}
  COLORREF m_color = 0;
};

class CDC {
public:
  CDC();
  virtual ~CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  int SetMapMode(int nMapMode);
  int GetMapMode() const { return m_nMapMode; }

  // Each returns the object of that kind selected before.
  CFont* SelectObject(CFont* pFont);
  CPen* SelectObject(CPen* pPen);
  CBrush* SelectObject(CBrush* pBrush);

  unsigned SetTextAlign(unsigned nFlags); // returns the previous alignment
  unsigned GetTextAlign() const { return m_nTextAlign; }
  int SetBkMode(int nMode);              // returns the previous mode
  int GetBkMode() const { return m_nBkMode; }

  void TextOut(int x, int y, std::string_view text);
  CPoint MoveTo(int x, int y); // returns the previous position
  void LineTo(int x, int y);
  // The rectangle between the two corners in the brush's colour, no outline.
  void FillRect(const CRect& rect, const CBrush* pBrush);
  // Metrics of the selected font, in logical units.
  bool GetTextMetrics(TEXTMETRIC* pMetrics);

  // The font, pen and brush in use: the selected ones, or the defaults a
  // fresh context has (the system font, a black pen of width 1).
  const LOGFONT& CurrentFont() const;
  const CPen& CurrentPen() const;

  // Clears the selection state as starting a printer page does.
  void ResetState();

protected:
  // Back end primitives, in logical units.
  virtual void DoText(int x, int y, std::string_view text, const LOGFONT& font, unsigned align,
                      int bkMode) = 0;
  virtual void DoLine(int x1, int y1, int x2, int y2, const CPen& pen) = 0;
  virtual void DoFill(const CRect& rect, COLORREF color) = 0;
  virtual TEXTMETRIC DoTextMetrics(const LOGFONT& font) = 0;
  virtual void OnMapModeChanged() {}

private:
  int m_nMapMode = MM_TEXT;
  CFont* m_pFont = nullptr;
  CPen* m_pPen = nullptr;
  CBrush* m_pBrush = nullptr;
  unsigned m_nTextAlign = TA_LEFT | TA_TOP;
  int m_nBkMode = OPAQUE;
  CPoint m_position;
};

} // namespace wyn
