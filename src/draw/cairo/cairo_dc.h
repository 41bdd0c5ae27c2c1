// SPDX-License-Identifier: MIT
// The drawing surface over a cairo context: the reports' 0.1 mm logical
// units, y upward, onto a cairo surface (PDF document, image). Fonts are
// found through fontconfig and drawn with FreeType; texts are placed as the
// Qt back end places them (the font's cell, the advances of its tables, no
// kerning), so that both give the same page.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "draw/dc.h"
#include "draw/font_design.h"

namespace wyn {

// A cairo write function that appends what it is given to the std::string
// its closure points to: the surfaces write their documents into memory.
cairo_status_t AppendToString(void* pClosure, const unsigned char* pData, unsigned int length);

// Destroys a context and its surface, either of which may be null, and
// forgets them.
void DestroyCairo(cairo_t*& pCairo, cairo_surface_t*& pSurface);

class CCairoDC : public CDC {
public:
  CCairoDC();
  ~CCairoDC() override;

  // Draws from now on through pCairo, whose user space unit is one device
  // pixel of a device of dpi pixels per inch (and whose transformation has
  // no translation or turn); logical (0, 0) lands on the device pixel
  // (dOriginX, dOriginY). The context stays the caller's; null detaches.
  void Attach(cairo_t* pCairo, double dpi, double dOriginX = 0, double dOriginY = 0);
  void Detach() { Attach(nullptr, m_dDpi); }

  // A call on a cairo context, held back to be made later.
  using CairoCall = std::function<void(cairo_t*)>;
  // As Attach, but the drawing is held back as calls (TakeCalls) for a
  // context whose transformation is ctm: another thread may make them
  // while this one lays out the next page. Fonts, metrics and the page's
  // ink are this surface's own, on this thread.
  void AttachHeld(const cairo_matrix_t& ctm, double dpi, double dOriginX = 0, double dOriginY = 0);
  // The calls held back since AttachHeld or the last TakeCalls, texts held
  // back included, in drawing order.
  std::vector<CairoCall> TakeCalls();
  // Draws the texts still held back (see DoText); before the page is shown
  // or the context is used by anyone else.
  void FlushText();
  // The page drawn on from now on is blank white: the white background of
  // opaque text is left out wherever nothing was drawn before, as it would
  // not show. Until the next Attach or StartBlankPage.
  void StartBlankPage();

  // Device pixels of a logical length.
  double ToDevice(double dLogical) const { return dLogical * m_dDpi / 254.0; }

  // The file of the real font a logical font resolves to (for tests).
  std::string FontFileOf(const LOGFONT& lf);

protected:
  void DoText(int x, int y, std::string_view text, const LOGFONT& font, unsigned align,
              int bkMode) override;
  void DoLine(int x1, int y1, int x2, int y2, const CPen& pen) override;
  void DoFill(const CRect& rect, COLORREF color) override;
  TEXTMETRIC DoTextMetrics(const LOGFONT& font) override;

private:
  struct Face;
  struct Sized;
  struct InkBands;

  bool IsAttached() const { return m_pCairo || m_bHoldCalls; }
  void AttachTo(cairo_t* pCairo, bool bHoldCalls, const cairo_matrix_t* pCtm, double dpi, double dOriginX,
                double dOriginY);
  // Makes a cairo call now, or holds it back.
  void Draw(CairoCall call);
  // Draws the first count texts' glyphs held back.
  void ShowGlyphs(size_t count);
  Face& FaceOf(const LOGFONT& lf);
  Sized& SizedOf(const LOGFONT& lf);
  void Inked(double left, double top, double right, double bottom);
  bool MayHoldInk(double left, double top, double right, double bottom) const;
  void ClearSizes();

  cairo_t* m_pCairo = nullptr;
  bool m_bHoldCalls = false;
  std::vector<CairoCall> m_calls;
  double m_dDpi = 254.0;
  double m_dOriginX = 0;
  double m_dOriginY = 0;
  cairo_matrix_t m_ctm{}; // of the sized fonts
  std::map<std::string, std::unique_ptr<Face>> m_faces;
  std::map<std::string, std::unique_ptr<Sized>> m_sized;
  LOGFONT m_lastFont; // the font of the last text, and its sizing
  Sized* m_pLastSized = nullptr;
  bool m_bBlankPage = false;
  std::unique_ptr<InkBands> m_pInk;
  // Glyphs of consecutive texts in one font, drawn as one run when anything
  // else is drawn, the font changes or the page ends: each run costs the PDF
  // writer as much again as its glyphs.
  std::vector<cairo_glyph_t> m_glyphs;
  Sized* m_pGlyphFont = nullptr;
};

} // namespace wyn
