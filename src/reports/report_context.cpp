// SPDX-License-Identifier: MIT
#include "reports/report_context.h"

namespace wyn {

namespace {

// Modern family (fixed-pitch faces), default pitch.
constexpr int kFamilyModern = 48;

} // namespace

// Only the height, weight, modern family and face name are set before the font is created; nHeight
// is a cell height in the context's logical units.
void CreateCourierFont(CFont& font, int nHeight, int nWeight) {
  LOGFONT lf;
  lf.lfHeight = nHeight;
  lf.lfWeight = nWeight;
  lf.lfPitchAndFamily = kFamilyModern;
  lf.lfFaceName = "Courier New";
  font.CreateFontIndirect(lf);
}

// The reports use tmHeight as the cell height when they centre text on a line and when they step
// from line to line.
int TextHeight(CDC& dc) {
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  return tm.tmHeight;
}

void DrawRule(CDC& dc, int x1, int x2, int y) {
  dc.MoveTo(x1, y);
  dc.LineTo(x2, y);
}

void DrawVerticalRule(CDC& dc, int x, int y1, int y2) {
  dc.MoveTo(x, y1);
  dc.LineTo(x, y2);
}

void DrawBox(CDC& dc, const CRect& rect) {
  dc.MoveTo(rect.left, rect.top);
  dc.LineTo(rect.right, rect.top);
  dc.LineTo(rect.right, rect.bottom);
  dc.LineTo(rect.left, rect.bottom);
  dc.LineTo(rect.left, rect.top);
}

// Only the kinds it selected are put back, so a guard that selected nothing leaves the context as
// it found it.
CSelectionGuard::~CSelectionGuard() {
  if (m_bPenSelected)
    m_dc.SelectObject(m_pOldPen);
  if (m_bFontSelected)
    m_dc.SelectObject(m_pOldFont);
}

// Every call selects pPen, but only the first keeps what it replaced, so after several selections
// the destructor still restores the pen from before the guard.
void CSelectionGuard::Select(CPen* pPen) {
  CPen* pOld = m_dc.SelectObject(pPen);
  if (!m_bPenSelected) {
    m_pOldPen = pOld;
    m_bPenSelected = true;
  }
}

// Follows the pen rule: the font replaced by the first call is the one put back.
void CSelectionGuard::Select(CFont* pFont) {
  CFont* pOld = m_dc.SelectObject(pFont);
  if (!m_bFontSelected) {
    m_pOldFont = pOld;
    m_bFontSelected = true;
  }
}

} // namespace wyn
