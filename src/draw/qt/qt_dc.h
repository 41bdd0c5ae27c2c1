// SPDX-License-Identifier: MIT
// The drawing surface over a QPainter: the reports' 0.1 mm logical units,
// y upward, onto any Qt paint device (PDF writer, image, SVG generator,
// printer, widget). Needs a QGuiApplication.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>
#include <QRectF>

#include "draw/dc.h"
#include "draw/font_design.h"

class QPainter;

namespace wyn {

// A logical font resolved to a real font: the Qt font at a reference size
// and the font's design metrics from its tables.
struct ResolvedFont {
  QFont font;            // family, weight, style hint; size set per device
  QRawFont raw;          // the font found, at the reference size
  FontDesign design;     // from the font's tables
  TEXTMETRIC tm;         // in logical units
};

class CQtDC : public CDC {
public:
  CQtDC();
  ~CQtDC() override;

  // Draws from now on through pPainter, whose device has dpi pixels per inch;
  // logical (0, 0) lands on originPx (device pixels). The painter stays the
  // caller's and must be active while drawing; null detaches.
  void Attach(QPainter* pPainter, double dpi, QPointF originPx = {});
  void Detach() { Attach(nullptr, m_dDpi); }
  // The page drawn on from now on is blank white (a new sheet, a cleared
  // image): the white background of opaque text is then left out wherever
  // nothing was drawn before, as it would not show. Until the next Attach or
  // StartBlankPage; without it every background is painted.
  void StartBlankPage();
  QPainter* GetPainter() const { return m_pPainter; }

  // The real font a logical font resolves to, with its metrics. Font heights
  // are character cells: a font of height 40 has tmHeight 40 and its glyphs
  // (ascent plus descent) fill that cell. Device independent.
  static ResolvedFont ResolveFont(const LOGFONT& lf);

  // Device pixels of a logical length.
  double ToDevice(double dLogical) const { return dLogical * m_dDpi / 254.0; }
  QPointF ToDevice(int x, int y) const;

protected:
  void DoText(int x, int y, std::string_view text, const LOGFONT& font, unsigned align,
              int bkMode) override;
  void DoLine(int x1, int y1, int x2, int y2, const CPen& pen) override;
  void DoFill(const CRect& rect, COLORREF color) override;
  TEXTMETRIC DoTextMetrics(const LOGFONT& font) override;

private:
  // A resolved font sized for the attached device.
  struct DeviceFont {
    const ResolvedFont* pResolved = nullptr;
    QFont font;
    double dCellPx = 0;
    double dAscentPx = 0;
    // The font's glyph and advance (device pixels) for each Windows-1252
    // byte; glyph 0 where the font has none or the byte is a control.
    QRawFont raw;
    std::array<quint32, 256> glyphs{};
    std::array<double, 256> advances{};
  };

  const ResolvedFont& Resolve(const LOGFONT& lf);
  const DeviceFont& Sized(const LOGFONT& lf);
  // Records that ink went into a device rectangle of the page.
  void Inked(const QRectF& rect);
  // Whether a rectangle may hold ink already (always, unless the page is
  // known to have started blank).
  bool MayHoldInk(const QRectF& rect) const;
  // The glyphs of text in the font, placed by their advances, and the
  // width in device pixels; false when the font lacks a character.
  bool GlyphsOf(const DeviceFont& sized, std::string_view text, QGlyphRun* pRun, double* pWidth) const;

  QPainter* m_pPainter = nullptr;
  double m_dDpi = 254.0;
  int m_nDeviceDpi = 0; // the device's own resolution for point sizes
  QPointF m_origin;
  std::map<std::string, ResolvedFont> m_fonts;
  std::map<std::string, DeviceFont> m_deviceFonts; // for m_dDpi and m_nDeviceDpi
  bool m_bBlankPage = false;
  std::vector<QRectF> m_inked; // of the blank page, in device pixels
  LOGFONT m_lastFont; // the font of the last text, and its sizing
  const DeviceFont* m_pLastSized = nullptr;
};

// The text of Windows-1252 bytes as Unicode; control characters are left out
// as they have no glyph to print.
QString Cp1252ToQString(std::string_view text);

} // namespace wyn
