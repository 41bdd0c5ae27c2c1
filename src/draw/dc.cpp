// SPDX-License-Identifier: MIT
#include "draw/dc.h"

namespace wyn {

namespace {

const LOGFONT& SystemFont() {
  static const LOGFONT font = [] {
    LOGFONT lf;
    lf.lfHeight = 40;
    lf.lfWeight = FW_NORMAL;
    lf.lfFaceName = "Arial";
    return lf;
  }();
  return font;
}

const CPen& DefaultPen() {
  static const CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  return pen;
}

} // namespace

CDC::CDC() = default;

// Returns the previous mode and then calls OnMapModeChanged, even when the mode given equals the
// one in force, so a back end can follow every change.
int CDC::SetMapMode(int nMapMode) {
  const int previous = m_nMapMode;
  m_nMapMode = nMapMode;
  OnMapModeChanged();
  return previous;
}

// The SelectObject overloads only store the pointer and never delete it, so the object must
// outlive its selection; a null font or pen makes CurrentFont or CurrentPen fall back on the
// defaults.
CFont* CDC::SelectObject(CFont* pFont) {
  CFont* previous = m_pFont;
  m_pFont = pFont;
  return previous;
}

CPen* CDC::SelectObject(CPen* pPen) {
  CPen* previous = m_pPen;
  m_pPen = pPen;
  return previous;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  CBrush* previous = m_pBrush;
  m_pBrush = pBrush;
  return previous;
}

unsigned CDC::SetTextAlign(unsigned nFlags) {
  const unsigned previous = m_nTextAlign;
  m_nTextAlign = nFlags;
  return previous;
}

int CDC::SetBkMode(int nMode) {
  const int previous = m_nBkMode;
  m_nBkMode = nMode;
  return previous;
}

// With no font selected this is a cell of 40 logical units, built once on first use and shared by
// every context.
const LOGFONT& CDC::CurrentFont() const { return m_pFont ? m_pFont->GetLogFont() : SystemFont(); }

const CPen& CDC::CurrentPen() const { return m_pPen ? *m_pPen : DefaultPen(); }

void CDC::TextOut(int x, int y, std::string_view text) {
  DoText(x, y, text, CurrentFont(), m_nTextAlign, m_nBkMode);
}

CPoint CDC::MoveTo(int x, int y) {
  const CPoint previous = m_position;
  m_position = {x, y};
  return previous;
}

// Draws from the current position with the pen in use and then moves there, so a run of LineTo
// calls after one MoveTo draws a connected line.
void CDC::LineTo(int x, int y) {
  DoLine(m_position.x, m_position.y, x, y, CurrentPen());
  m_position = {x, y};
}

// The selected brush plays no part here; a null pBrush fills in white.
void CDC::FillRect(const CRect& rect, const CBrush* pBrush) {
  DoFill(rect, pBrush ? pBrush->m_color : RGB(255, 255, 255));
}

// Always reports success; the back end measures the font in use, the default one when none is
// selected.
bool CDC::GetTextMetrics(TEXTMETRIC* pMetrics) {
  *pMetrics = DoTextMetrics(CurrentFont());
  return true;
}

// Puts each field back to a fresh context's value and then notifies the back end, as SetMapMode
// does.
void CDC::ResetState() {
  m_nMapMode = MM_TEXT;
  m_pFont = nullptr;
  m_pPen = nullptr;
  m_pBrush = nullptr;
  m_nTextAlign = TA_LEFT | TA_TOP;
  m_nBkMode = OPAQUE;
  m_position = {};
  OnMapModeChanged();
}

} // namespace wyn
