// SPDX-License-Identifier: MIT
#include "draw/qt/qt_dc.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>

#include "platform/cp1252.h"

namespace wyn {

namespace {

// C0 and C1 controls (the code page's undefined bytes map to C1): no glyph.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

QFont::StyleHint StyleHintOf(int nPitchAndFamily) {
  switch (nPitchAndFamily & 0xF0) {
  case 0x10:
    return QFont::Serif;
  case 0x20:
    return QFont::SansSerif;
  case 0x30:
    return QFont::TypeWriter;
  case 0x40:
    return QFont::Cursive;
  case 0x50:
    return QFont::Decorative;
  default:
    return QFont::AnyStyle;
  }
}

// The fields that choose and size a font (the escapement only turns it).
std::string FontKey(const LOGFONT& lf) {
  return lf.lfFaceName + '\x1f' + std::to_string(lf.lfHeight) + '/' + std::to_string(lf.lfWeight) +
         '/' + std::to_string(lf.lfPitchAndFamily);
}

} // namespace

QString Cp1252ToQString(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    const char32_t cp = Cp1252ToUnicode(static_cast<unsigned char>(c));
    if (IsControl(cp))
      continue;
    out.append(QChar(static_cast<char16_t>(cp)));
  }
  return out;
}

CQtDC::CQtDC() = default;

CQtDC::~CQtDC() = default;

void CQtDC::Attach(QPainter* pPainter, double dpi, QPointF originPx) {
  m_pPainter = pPainter;
  m_origin = originPx;
  m_bBlankPage = false;
  m_inked.clear();
  if (!m_pPainter)
    return;
  // Fonts sized for one device serve the next page if it has the same
  // resolution.
  const double newDpi = dpi > 0 ? dpi : 254.0;
  const int newDeviceDpi = m_pPainter->device() ? m_pPainter->device()->logicalDpiY() : 72;
  if (newDpi != m_dDpi || newDeviceDpi != m_nDeviceDpi) {
    m_deviceFonts.clear();
    m_pLastSized = nullptr;
  }
  m_dDpi = newDpi;
  m_nDeviceDpi = newDeviceDpi;
  m_pPainter->setRenderHint(QPainter::Antialiasing, true);
  m_pPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

void CQtDC::StartBlankPage() {
  m_bBlankPage = true;
  m_inked.clear();
}

void CQtDC::Inked(const QRectF& rect) {
  if (m_bBlankPage)
    m_inked.push_back(rect);
}

bool CQtDC::MayHoldInk(const QRectF& rect) const {
  if (!m_bBlankPage)
    return true;
  for (const QRectF& inked : m_inked)
    if (inked.intersects(rect))
      return true;
  return false;
}

QPointF CQtDC::ToDevice(int x, int y) const {
  // y grows upward on the page and downward on the device; the painter is
  // left unflipped so that text stays upright.
  return {m_origin.x() + ToDevice(static_cast<double>(x)), m_origin.y() - ToDevice(static_cast<double>(y))};
}

ResolvedFont CQtDC::ResolveFont(const LOGFONT& lf) {
  ResolvedFont rf;
  QFont font(QString::fromStdString(lf.lfFaceName));
  font.setStyleHint(StyleHintOf(lf.lfPitchAndFamily));
  font.setWeight(lf.lfWeight <= 0 ? QFont::Normal
                                  : static_cast<QFont::Weight>(std::clamp(lf.lfWeight, 1, 1000)));
  // Printed text is laid out in design units, as a printer driver does; no
  // kerning, as TextOut has none.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  font.setPixelSize(256);

  const QRawFont raw = QRawFont::fromFont(font);
  const auto table = [&raw](const char* szTag) {
    const QByteArray bytes = raw.fontTable(szTag);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  };
  if (!ReadFontDesign(table("head"), table("hhea"), table("OS/2"), table("hmtx"), &rf.design) &&
      raw.isValid() && raw.pixelSize() > 0) {
    const double px = raw.pixelSize();
    const double cell = raw.ascent() + raw.descent();
    if (cell > 0) {
      rf.design.dCellPerEm = cell / px;
      rf.design.dAscentRatio = raw.ascent() / cell;
    }
    rf.design.dMaxAdvanceEm = raw.maxCharWidth() / px;
    rf.design.dAveAdvanceEm = raw.averageCharWidth() / px;
  }
  rf.font = font;
  rf.raw = raw;
  rf.tm = TextMetricsOf(lf, rf.design);
  return rf;
}

const ResolvedFont& CQtDC::Resolve(const LOGFONT& lf) {
  const std::string key = FontKey(lf);
  auto it = m_fonts.find(key);
  if (it == m_fonts.end())
    it = m_fonts.emplace(key, ResolveFont(lf)).first;
  return it->second;
}

const CQtDC::DeviceFont& CQtDC::Sized(const LOGFONT& lf) {
  // Reports draw runs of texts in one font: skip the look-up for those.
  if (m_pLastSized && lf.lfHeight == m_lastFont.lfHeight && lf.lfWeight == m_lastFont.lfWeight &&
      lf.lfPitchAndFamily == m_lastFont.lfPitchAndFamily && lf.lfFaceName == m_lastFont.lfFaceName)
    return *m_pLastSized;
  const std::string key = FontKey(lf);
  auto it = m_deviceFonts.find(key);
  if (it == m_deviceFonts.end()) {
    DeviceFont sized;
    sized.pResolved = &Resolve(lf);
    const int cell = sized.pResolved->tm.tmHeight;
    sized.font = sized.pResolved->font;
    const double emPx = ToDevice(cell / sized.pResolved->design.dCellPerEm);
    // Point sizes take fractions where pixel sizes do not; the painter turns
    // points into pixels at its device's resolution.
    sized.font.setPointSizeF(std::max(emPx * 72.0 / (m_nDeviceDpi > 0 ? m_nDeviceDpi : 72), 0.01));
    sized.dCellPx = ToDevice(static_cast<double>(cell));
    sized.dAscentPx = sized.dCellPx * sized.pResolved->design.dAscentRatio;
    sized.raw = sized.pResolved->raw;
    if (sized.raw.isValid()) {
      sized.raw.setPixelSize(emPx);
      // The glyphs of every printable byte of the code page, looked up at once.
      QString chars;
      std::vector<int> bytes;
      for (int byte = 0x20; byte < 0x100; ++byte) {
        const char32_t cp = Cp1252ToUnicode(static_cast<unsigned char>(byte));
        if (IsControl(cp))
          continue;
        chars.append(QChar(static_cast<char16_t>(cp)));
        bytes.push_back(byte);
      }
      const QList<quint32> glyphs = sized.raw.glyphIndexesForString(chars);
      const std::vector<double>& table = sized.pResolved->design.advancesEm;
      if (glyphs.size() == static_cast<qsizetype>(bytes.size())) {
        const QList<QPointF> advances =
            table.empty() ? sized.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics)
                          : QList<QPointF>();
        for (size_t i = 0; i < bytes.size(); ++i) {
          const quint32 glyph = glyphs[static_cast<qsizetype>(i)];
          sized.glyphs[bytes[i]] = glyph;
          sized.advances[bytes[i]] = table.empty()
                                         ? advances[static_cast<qsizetype>(i)].x()
                                         : table[std::min<size_t>(glyph, table.size() - 1)] * emPx;
        }
      }
    }
    it = m_deviceFonts.emplace(key, std::move(sized)).first;
  }
  m_lastFont = lf;
  m_pLastSized = &it->second;
  return it->second;
}

bool CQtDC::GlyphsOf(const DeviceFont& sized, std::string_view text, QGlyphRun* pRun, double* pWidth) const {
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(static_cast<qsizetype>(text.size()));
  positions.reserve(static_cast<qsizetype>(text.size()));
  double x = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(Cp1252ToUnicode(byte)))
      continue;
    if (sized.glyphs[byte] == 0)
      return false;
    glyphs.push_back(sized.glyphs[byte]);
    positions.push_back(QPointF(x, 0));
    x += sized.advances[byte];
  }
  pRun->setRawFont(sized.raw);
  pRun->setGlyphIndexes(glyphs);
  pRun->setPositions(positions);
  *pWidth = x;
  return true;
}

void CQtDC::DoText(int x, int y, std::string_view text, const LOGFONT& lf, unsigned align, int bkMode) {
  if (!m_pPainter)
    return;
  const DeviceFont& sized = Sized(lf);

  // Text is placed glyph by glyph with the font's own advances, as TextOut
  // places it (no shaping, no kerning). A character the font lacks, or an SVG
  // drawing, which keeps its texts as text, takes a text layout instead.
  QGlyphRun run;
  double width = 0;
  const bool bGlyphs = sized.raw.isValid() && m_pPainter->paintEngine()->type() != QPaintEngine::SVG &&
                       GlyphsOf(sized, text, &run, &width);
  std::optional<QTextLayout> layout;
  QTextLine line;
  if (!bGlyphs) {
    layout.emplace(Cp1252ToQString(text), sized.font, m_pPainter->device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    line = layout->createLine();
    layout->endLayout();
    width = line.isValid() ? line.naturalTextWidth() : 0.0;
  }

  // Offsets of the cell's top-left from the reference point, in the text's
  // own direction.
  const auto [dx, dy] = TextCellOffset(align, width, sized.dAscentPx, sized.dCellPx);

  const QPointF reference = ToDevice(x, y);
  const bool bTurned = lf.lfEscapement != 0;
  QPointF cell = reference + QPointF(dx, dy);
  if (bTurned) { // tenths of a degree, anticlockwise about the reference point
    m_pPainter->save();
    m_pPainter->translate(reference);
    m_pPainter->rotate(-lf.lfEscapement / 10.0);
    cell = QPointF(dx, dy);
  }
  const QRectF cellRect(cell.x(), cell.y(), width, sized.dCellPx);
  const QRectF pageRect = bTurned ? m_pPainter->transform().mapRect(cellRect) : cellRect;
  if (bkMode == OPAQUE && width > 0 && MayHoldInk(pageRect))
    m_pPainter->fillRect(cellRect, Qt::white);
  Inked(pageRect);
  m_pPainter->setPen(Qt::black);
  if (bGlyphs) {
    if (!run.glyphIndexes().isEmpty())
      m_pPainter->drawGlyphRun(QPointF(cell.x(), cell.y() + sized.dAscentPx), run);
  } else if (line.isValid()) {
    // The line's own ascent may differ from the cell's by rounding; its
    // baseline goes on the cell's.
    line.draw(m_pPainter, QPointF(cell.x(), cell.y() + sized.dAscentPx - line.ascent()));
  }
  if (bTurned)
    m_pPainter->restore();
}

void CQtDC::DoLine(int x1, int y1, int x2, int y2, const CPen& pen) {
  if (!m_pPainter)
    return;
  // A pen is at least one device pixel wide, as on any printer.
  const double widthPx = std::max(1.0, ToDevice(static_cast<double>(pen.m_nWidth)));
  const QLineF line(ToDevice(x1, y1), ToDevice(x2, y2));
  // Round caps and smoothing reach a little beyond the line's ends and sides.
  const double reach = widthPx / 2 + 1;
  Inked(QRectF(line.p1(), line.p2()).normalized().adjusted(-reach, -reach, reach, reach));
  if (pen.m_nStyle == PS_DOT) {
    const double widthLogical = widthPx * 254.0 / m_dDpi;
    QPen dots(ToQColor(pen.m_color), widthPx, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dots.setDashPattern({kDotLength / widthLogical, kDotGap / widthLogical});
    if (GetBkMode() == OPAQUE) { // the gaps take the background colour
      m_pPainter->setPen(QPen(Qt::white, widthPx, Qt::SolidLine, Qt::FlatCap));
      m_pPainter->drawLine(line);
    }
    m_pPainter->setPen(dots);
  } else {
    m_pPainter->setPen(QPen(ToQColor(pen.m_color), widthPx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  m_pPainter->drawLine(line);
}

void CQtDC::DoFill(const CRect& rect, COLORREF color) {
  if (!m_pPainter)
    return;
  const QRectF area = QRectF(ToDevice(rect.left, rect.top), ToDevice(rect.right, rect.bottom)).normalized();
  if (area.isEmpty())
    return;
  // Neighbouring bars share an edge; smoothing would show a seam between them.
  const bool bSmooth = m_pPainter->testRenderHint(QPainter::Antialiasing);
  m_pPainter->setRenderHint(QPainter::Antialiasing, false);
  m_pPainter->fillRect(area, ToQColor(color));
  Inked(area);
  m_pPainter->setRenderHint(QPainter::Antialiasing, bSmooth);
}

TEXTMETRIC CQtDC::DoTextMetrics(const LOGFONT& font) { return Resolve(font).tm; }

} // namespace wyn
