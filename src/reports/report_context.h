// SPDX-License-Identifier: MIT
// What every report draws from: a small read-only context built by the view
// for each page, and the helpers the reports share. A report draws through
// the CDC it is given and never learns which back end is behind it.
#pragma once

#include "draw/dc.h"

namespace wyn {

class CBill;
class CBillSettings;

// The four Courier New faces of the bill reports, owned by the caller. The
// graphs make their own Arial faces.
struct ReportFonts {
  CFont* pTitle;   // report titles
  CFont* pHeading; // headings and the total
  CFont* pSmall;   // page numbers
  CFont* pBody;    // body text
};

// Character cell heights of those faces, in 0.1 mm.
constexpr struct {
  int nTitle, nHeading, nSmall, nBody;
} kReportFontHeights = {60, 45, 35, 40};

// Width of the reports' rules and axes, in 0.1 mm.
constexpr int kRulePenWidth = 3;

// Makes font the Courier New face of that cell height and weight.
void CreateCourierFont(CFont& font, int nHeight, int nWeight);

struct ReportContext {
  const CBill& bill;
  const CBillSettings& settings;
  ReportFonts fonts;
  CRect rectDraw; // the page's printable area, logical units, top-left at (0, 0)
  int nPage = 1;  // the page being drawn, from 1
};

// The cell height of the font selected on dc.
int TextHeight(CDC& dc);

// A horizontal rule from x1 to x2 at y, with the selected pen.
void DrawRule(CDC& dc, int x1, int x2, int y);
// A vertical rule at x from y1 to y2, with the selected pen.
void DrawVerticalRule(CDC& dc, int x, int y1, int y2);
// The outline of a rectangle, drawn from its top-left corner clockwise.
void DrawBox(CDC& dc, const CRect& rect);

// Selects pens and fonts on a context and puts back, when it goes, the pen
// and the font that were selected before its first selection of each kind,
// so that no path out of a report leaves its own objects selected.
class CSelectionGuard {
public:
  explicit CSelectionGuard(CDC& dc) : m_dc(dc) {}
  ~CSelectionGuard();
  CSelectionGuard(const CSelectionGuard&) = delete;
  CSelectionGuard& operator=(const CSelectionGuard&) = delete;

  void Select(CPen* pPen);
  void Select(CFont* pFont);

private:
  CDC& m_dc;
  CPen* m_pOldPen = nullptr;
  CFont* m_pOldFont = nullptr;
  bool m_bPenSelected = false;
  bool m_bFontSelected = false;
};

} // namespace wyn
