// SPDX-License-Identifier: MIT
// The Qt drawing surface: fonts that stand in for the program's faces, the
// character-cell rule, placement, rotation, backgrounds, pens and fills,
// checked on rendered pixels.
#include "draw/qt/qt_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include "qt_dc_test_util.h"
#include "test_util.h"
#include "draw/file_target.h"
#include "draw/recording_dc.h"

namespace wyn {
namespace {

using test::Font;

// One logical unit is two pixels: 0.1 mm at 508 dpi.
constexpr double kDpi = 508;
// Every pixel check below multiplies a logical coordinate by this factor; under MM_LOMETRIC y
// grows upward, so a logical y of -100 lands on pixel row 100 * kScale = 200.
constexpr int kScale = 2;

// A white page of 600 x 600 logical units with a surface drawing on it.
class Page {
public:
  // Members are declared image, painter, surface, so they are built in that order and torn down in
  // reverse; the painter therefore begins on an image that already exists and outlives the surface
  // that points at it.
  Page() : m_image(600 * kScale, 600 * kScale, QImage::Format_RGB32) {
    // A white start means IsInk counts only what the surface drew.
    m_image.fill(Qt::white);
    m_painter.begin(&m_image);
    m_dc.Attach(&m_painter, kDpi);
    // With MM_LOMETRIC one logical unit is 0.1 mm and y points up, so places on the page have
    // negative y.
    m_dc.SetMapMode(MM_LOMETRIC);
  }
  CQtDC& DC() { return m_dc; }
  // Ending the painter on the first call flushes all drawing into the image before its pixels are
  // read; tests read the image only after their last drawing call.
  const QImage& Image() {
    if (m_painter.isActive())
      m_painter.end();
    return m_image;
  }

private:
  QImage m_image;
  QPainter m_painter;
  CQtDC m_dc;
};

// Bounding box of the ink pixels; right stays -1 until a pixel is found, so a box that saw no ink
// reports Empty.
struct Box {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1; // pixels, inclusive
  bool Empty() const { return right < 0; }
  // Edges are inclusive: left 10 and right 12 make 3 pixels.
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

// Anything darker than mid-grey counts as ink, so light antialiased fringes are left out.
bool IsInk(QRgb p) { return qGray(p) < 128; }

// Scans every pixel and returns the default, empty box when nothing is dark.
Box InkBox(const QImage& image) {
  Box box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsInk(image.pixel(x, y))) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// Font units of the advance of each character of text at the font's em.
std::vector<int> Advances(const QFont& font, const QString& text) {
  QRawFont raw = QRawFont::fromFont(font);
  raw.setPixelSize(raw.unitsPerEm());
  const QList<quint32> glyphs = raw.glyphIndexesForString(text);
  std::vector<int> advances;
  for (const QPointF& a : raw.advancesForGlyphIndexes(glyphs))
    advances.push_back(static_cast<int>(std::lround(a.x())));
  return advances;
}

// ASSERT stops at the first face that resolves to another family, since the weight check means
// nothing for a different font.
TEST(QtFonts, ProgramFacesResolveToMetricCompatibleFonts) {
  struct Case {
    const char* face;
    int nWeight;
    const char* family;
  };
  for (const Case& c : {Case{"Courier New", FW_NORMAL, "Liberation Mono"},
                        Case{"Courier New", FW_BOLD, "Liberation Mono"},
                        Case{"Arial", FW_NORMAL, "Liberation Sans"},
                        Case{"Arial", FW_BOLD, "Liberation Sans"}}) {
    // Family and boldness are read back through QFontInfo, i.e. what the font system actually
    // matched, not what the QFont asked for.
    const ResolvedFont rf = CQtDC::ResolveFont(Font(c.face, 40, c.nWeight));
    const QFontInfo info(rf.font);
    ASSERT_EQ(info.family().toStdString(), c.family)
        << "fontconfig does not serve a metric-compatible font for \"" << c.face
        << "\"; install fonts-liberation2 (the printed layout depends on its widths)";
    EXPECT_EQ(info.bold(), c.nWeight == FW_BOLD) << c.face;
  }
}

TEST(QtFonts, AdvanceWidthsAreThoseOfTheProgramFaces) {
  // Courier New: every character 1229 units of 2048.
  for (const int nWeight : {FW_NORMAL, FW_BOLD}) {
    const QFont font = CQtDC::ResolveFont(Font("Courier New", 40, nWeight)).font;
    // Wide and narrow letters, digits, punctuation, a space and the pound sign must all share the
    // one monospace advance.
    const QString text = QString::fromUtf8("AMWiil.01 £|g");
    for (const int advance : Advances(font, text))
      EXPECT_EQ(advance, 1229) << "Courier New weight " << nWeight;
  }
  // Arial: widths of a few characters, units of 2048.
  const QFont arial = CQtDC::ResolveFont(Font("Arial", 40)).font;
  EXPECT_EQ(Advances(arial, QString::fromUtf8("aiMW 0£")),
            (std::vector<int>{1139, 455, 1706, 1933, 569, 1139, 1139}));
}

// The LOGFONT height is the whole character cell (ascent plus descent), not the em; both the
// surface's metrics and the raw font scaled as the surface scales it must give it back.
TEST(QtFonts, HeightIsTheCharacterCell) {
  for (const LOGFONT& lf : {Font("Courier New", 35, FW_BOLD), Font("Courier New", 40),
                            Font("Courier New", 45, FW_BOLD), Font("Courier New", 60, FW_BOLD),
                            Font("Arial", 40), Font("Arial", 50), Font("Arial", 60, FW_BOLD),
                            Font("Arial", 50, FW_NORMAL, 900)}) {
    SCOPED_TRACE(lf.lfFaceName + " " + std::to_string(lf.lfHeight));
    Page page;
    CFont font;
    font.CreateFontIndirect(lf);
    page.DC().SelectObject(&font);
    TEXTMETRIC tm;
    // Metrics come back in logical units, so a 40-unit font under MM_LOMETRIC reports tmHeight 40.
    page.DC().GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, lf.lfHeight);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, lf.lfHeight);
    // The real font at the size the surface gives it: ascent plus descent
    // fill the cell.
    const ResolvedFont rf = CQtDC::ResolveFont(lf);
    QRawFont raw = QRawFont::fromFont(rf.font);
    // dCellPerEm is cell over em, so dividing the cell by it gives the em: for Courier New 40 /
    // (2320/2048) is about 35.31 pixels, whose ascent plus descent return to 40.
    raw.setPixelSize(lf.lfHeight / rf.design.dCellPerEm);
    EXPECT_NEAR(raw.ascent() + raw.descent(), lf.lfHeight, 0.01);
  }
  // Courier New's widest character is 1229/2048 of the em, and the em is
  // 2048/2320 of the cell.
  EXPECT_EQ(CQtDC::ResolveFont(Font("Courier New", 40)).tm.tmMaxCharWidth, 21);
  EXPECT_EQ(CQtDC::ResolveFont(Font("Courier New", 60, FW_BOLD)).tm.tmMaxCharWidth, 32);
}

// The recording surface computes its metrics without Qt; each field compared must equal the Qt
// result exactly for every listed face and weight.
TEST(QtFonts, RecordingSurfaceReportsTheSameMetrics) {
  for (const LOGFONT& lf : {Font("Courier New", 35, FW_BOLD), Font("Courier New", 40),
                            Font("Courier New", 45, FW_BOLD), Font("Courier New", 60, FW_BOLD),
                            Font("Arial", 40), Font("Arial", 50), Font("Arial", 60, FW_BOLD)}) {
    SCOPED_TRACE(lf.lfFaceName + " " + std::to_string(lf.lfHeight) + " " + std::to_string(lf.lfWeight));
    const TEXTMETRIC qt = CQtDC::ResolveFont(lf).tm;
    const TEXTMETRIC rec = CRecordingDC::MetricsOf(lf);
    EXPECT_EQ(rec.tmHeight, qt.tmHeight);
    EXPECT_EQ(rec.tmAscent, qt.tmAscent);
    EXPECT_EQ(rec.tmMaxCharWidth, qt.tmMaxCharWidth);
    EXPECT_EQ(rec.tmAveCharWidth, qt.tmAveCharWidth);
  }
}

// With the default top alignment TextOut's y is the top of the cell, so ink belongs between rows
// 100 * kScale and 140 * kScale; one pixel of slack allows for antialiasing.
TEST(QtDC, GlyphsFillTheirCellBelowTheTopEdge) {
  Page page;
  CFont font;
  font.CreateFontIndirect(Font("Courier New", 40));
  page.DC().SelectObject(&font);
  page.DC().SetBkMode(TRANSPARENT);
  // Accented capitals reach the top of the cell, g and _ its bottom.
  page.DC().TextOut(50, -100, "\xC9g\xC5_|");
  const Box box = InkBox(page.Image());
  ASSERT_FALSE(box.Empty());
  EXPECT_GE(box.top, 100 * kScale - 1);
  EXPECT_LE(box.bottom, 140 * kScale + 1);
  // At least 30 of the 40 units must carry ink, so the glyphs really span the cell rather than a
  // smaller em-sized band.
  EXPECT_GE(box.Height(), 30 * kScale);
  EXPECT_GE(box.left, 50 * kScale - 1);
}

TEST(QtDC, AlignmentPlacesTheCell) {
  struct Case {
    const char* name;
    unsigned align;
    double dInkCentre; // logical x of the ink's middle
  };
  // "MMMM" in Courier New 40 is 4 * 21.19 units wide.
  const double width = 4 * 1229.0 / 2320 * 40;
  for (const Case& c : {Case{"left", TA_LEFT, 300 + width / 2}, Case{"center", TA_CENTER, 300},
                        Case{"right", TA_RIGHT, 300 - width / 2}}) {
    SCOPED_TRACE(c.name);
    Page page;
    CFont font;
    font.CreateFontIndirect(Font("Courier New", 40));
    page.DC().SelectObject(&font);
    page.DC().SetTextAlign(c.align);
    page.DC().TextOut(300, -200, "MMMM");
    const Box box = InkBox(page.Image());
    ASSERT_FALSE(box.Empty());
    // (left + right + 1) / 2 is the middle of the inclusive pixel span, divided by kScale to get
    // logical x; 3 units of tolerance cover the side bearings of M.
    EXPECT_NEAR((box.left + box.right + 1) / 2.0 / kScale, c.dInkCentre, 3.0);
    EXPECT_GE(box.top, 200 * kScale - 1);
  }
}

TEST(QtDC, TextIsUprightAndEscapementTurnsItAnticlockwise) {
  // A T has its bar at the top: the row with the most ink is in the upper
  // part of its box. Turned 90 degrees anticlockwise, the bar faces left.
  {
    Page page;
    CFont font;
    font.CreateFontIndirect(Font("Arial", 100));
    page.DC().SelectObject(&font);
    page.DC().TextOut(100, -100, "T");
    const QImage& image = page.Image();
    const Box box = InkBox(image);
    ASSERT_FALSE(box.Empty());
    // The row with the most ink is the bar of an upright T.
    int bestRow = -1, bestCount = -1;
    for (int y = box.top; y <= box.bottom; ++y) {
      int count = 0;
      for (int x = box.left; x <= box.right; ++x)
        count += IsInk(image.pixel(x, y));
      if (count > bestCount)
        bestCount = count, bestRow = y;
    }
    // The bar must be in the top quarter, and the width check rules out a T lying on its side.
    EXPECT_LT(bestRow, box.top + box.Height() / 4);
    EXPECT_GT(box.Width(), box.Height() / 2);
  }
  {
    Page page;
    CFont font;
    // Escapement is in tenths of a degree: 900 turns the text 90 degrees anticlockwise.
    font.CreateFontIndirect(Font("Arial", 100, FW_NORMAL, 900));
    page.DC().SelectObject(&font);
    page.DC().SetTextAlign(TA_CENTER);
    page.DC().TextOut(100, -300, "T");
    const QImage& image = page.Image();
    const Box box = InkBox(image);
    ASSERT_FALSE(box.Empty());
    int bestColumn = -1, bestCount = -1;
    for (int x = box.left; x <= box.right; ++x) {
      int count = 0;
      for (int y = box.top; y <= box.bottom; ++y)
        count += IsInk(image.pixel(x, y));
      if (count > bestCount)
        bestCount = count, bestColumn = x;
    }
    // The cell lies right of the reference point, its top edge on it, and is
    // centred on the reference's height.
    EXPECT_LT(bestColumn, box.left + box.Width() / 4);
    // The ink stays within the 100-unit cell to the right of x = 100.
    EXPECT_GE(box.left, 100 * kScale - 1);
    EXPECT_LE(box.right, 200 * kScale + 1);
    // The centre of the ink is within 4 units of the reference y, as TA_CENTER now centres along
    // the vertical.
    EXPECT_NEAR((box.top + box.bottom + 1) / 2.0 / kScale, 300, 4);
  }
  {
    // A long rotated title is tall and narrow.
    Page page;
    CFont font;
    font.CreateFontIndirect(Font("Arial", 50, FW_NORMAL, 900));
    page.DC().SelectObject(&font);
    page.DC().SetTextAlign(TA_CENTER);
    // "Time (Mins)" runs upward, so its ink is more than three times as tall as it is wide while
    // still starting at the reference x.
    page.DC().TextOut(62, -300, "Time (Mins)");
    const Box box = InkBox(page.Image());
    ASSERT_FALSE(box.Empty());
    EXPECT_GT(box.Height(), 3 * box.Width());
    EXPECT_GE(box.left, 62 * kScale - 1);
  }
}

TEST(QtDC, OpaqueTextFillsItsCellWithWhite) {
  // On a page known to start blank the surface leaves out backgrounds that
  // would not show; over earlier ink they must still be painted.
  for (const bool bBlankPage : {false, true}) {
    for (const int nMode : {OPAQUE, TRANSPARENT}) {
      SCOPED_TRACE(std::string(bBlankPage ? "blank page, " : "") + (nMode == OPAQUE ? "opaque" : "transparent"));
      Page page;
      if (bBlankPage)
        page.DC().StartBlankPage();
      CBrush black(RGB(0, 0, 0));
      // The block covers logical y 0 to -300, pixel rows 0 to 600, so the first "Total:" (rows 200
      // to 280) and the part of "Mins" checked below lie on black.
      page.DC().FillRect(CRect{0, 0, 600, -300}, &black);
      CPen thick(PS_SOLID, 20, RGB(0, 0, 0));
      page.DC().SelectObject(&thick);
      page.DC().MoveTo(0, -420);
      page.DC().LineTo(600, -420);
      CFont font;
      font.CreateFontIndirect(Font("Courier New", 40));
      page.DC().SelectObject(&font);
      page.DC().SetBkMode(nMode);
      page.DC().TextOut(100, -100, "Total:");
      page.DC().TextOut(100, -400, "Total:"); // across the thick line
      CFont turned;
      turned.CreateFontIndirect(Font("Arial", 50, FW_NORMAL, 900));
      page.DC().SelectObject(&turned);
      page.DC().SetTextAlign(TA_CENTER);
      page.DC().TextOut(400, -200, "Mins"); // upward from the black block into white
      const QImage& image = page.Image();
      // Counts near-white pixels (grey above 200) in a rectangle given in logical units measured
      // downward, right and bottom excluded.
      const auto whiteIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top * kScale; y < bottom * kScale; ++y)
          for (int x = left * kScale; x < right * kScale; ++x)
            n += qGray(image.pixel(x, y)) > 200;
        return n;
      };
      if (nMode == OPAQUE) {
        // Each threshold is half a smaller area inside its region: 40 by 60 units at kScale 2 is
        // 9600 pixels, half of it 4800, out of 16000 in the 100 by 40 region.
        EXPECT_GT(whiteIn(100, 100, 200, 140), 40 * kScale * 60 * kScale / 2);
        EXPECT_GT(whiteIn(100, 410, 200, 430), 20 * kScale * 60 * kScale / 2);
        EXPECT_GT(whiteIn(400, 220, 450, 300), 50 * kScale * 40 * kScale / 2);
      } else {
        EXPECT_EQ(whiteIn(100, 100, 200, 140), 0);
        // The rows 412 to 428 keep two units clear of the line's 410 to 430 edges, where
        // antialiasing could show light pixels.
        EXPECT_EQ(whiteIn(100, 412, 200, 428), 0);
        EXPECT_EQ(whiteIn(400, 220, 450, 300), 0);
      }
    }
  }
}

TEST(QtDC, PoundSignPrints) {
  // Cp1252ToQString turns the single pound byte into U+00A3.
  EXPECT_EQ(Cp1252ToQString("Cost(\xA3)"), QString::fromUtf8("Cost(\u00A3)"));
  // The bill's line ends have no glyph and are left out.
  EXPECT_EQ(Cp1252ToQString("jsmith\n"), QStringLiteral("jsmith"));
  for (const char* face : {"Courier New", "Arial"}) {
    const QFont font = CQtDC::ResolveFont(Font(face, 40)).font;
    EXPECT_TRUE(QFontMetricsF(font).inFont(QChar(0xA3))) << face;
    Page page;
    CFont f;
    f.CreateFontIndirect(Font(face, 40));
    page.DC().SelectObject(&f);
    page.DC().TextOut(100, -100, "\xA3");
    EXPECT_FALSE(InkBox(page.Image()).Empty()) << face;
  }
}

TEST(QtDC, DottedPenLeavesGapsInTheBackgroundMode) {
  for (const int nMode : {TRANSPARENT, OPAQUE}) {
    Page page;
    CBrush red(RGB(255, 0, 0));
    // Red under everything makes gaps that stay unpainted show red rather than the white page.
    page.DC().FillRect(CRect{0, 0, 600, -600}, &red);
    CPen dots(PS_DOT, 1, RGB(0, 0, 0));
    page.DC().SelectObject(&dots);
    page.DC().SetBkMode(nMode);
    page.DC().MoveTo(50, -300);
    page.DC().LineTo(550, -300);
    const QImage& image = page.Image();
    int nBlack = 0, nRed = 0, nWhite = 0;
    // Samples the line's row from x 60 to 540, inside its 50 to 550 span, so its ends are not
    // counted.
    for (int x = 60 * kScale; x < 540 * kScale; ++x) {
      // Pixels sort into black, red and white by their red and green channels; antialiased mixes
      // fall in no class and are ignored.
      const QColor c = image.pixelColor(x, 300 * kScale);
      if (c.red() < 100 && c.green() < 100)
        ++nBlack;
      else if (c.red() > 200 && c.green() < 100)
        ++nRed;
      else if (c.red() > 200 && c.green() > 200)
        ++nWhite;
    }
    EXPECT_GT(nBlack, 100);
    if (nMode == TRANSPARENT) {
      EXPECT_GT(nRed, 100);
      EXPECT_EQ(nWhite, 0);
    } else {
      EXPECT_GT(nWhite, 100);
      EXPECT_EQ(nRed, 0);
    }
  }
}

// A width of 10 logical units should give 20 pixel rows of ink in the column at x 300, within one.
TEST(QtDC, PenWidthIsInTenthsOfAMillimetre) {
  Page page;
  CPen pen(PS_SOLID, 10, RGB(0, 0, 0));
  page.DC().SelectObject(&pen);
  page.DC().MoveTo(100, -300);
  page.DC().LineTo(500, -300);
  const QImage& image = page.Image();
  int nThick = 0;
  for (int y = 0; y < image.height(); ++y)
    nThick += IsInk(image.pixel(300 * kScale, y));
  EXPECT_NEAR(nThick, 10 * kScale, 1);
}

TEST(QtDC, FillCoversTheRectangleBetweenItsCorners) {
  Page page;
  CBrush blue(RGB(0, 0, 255));
  // Corners in either order, y upward.
  page.DC().FillRect(CRect{100, -300, 200, -100}, &blue);
  const QImage& image = page.Image();
  const QColor inside = image.pixelColor(150 * kScale, 200 * kScale);
  EXPECT_EQ(inside, QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(100 * kScale, 100 * kScale), QColor(0, 0, 255));
  // The last pixel before the far corners is blue, one pixel past the right edge and two above the
  // top are white, so the fill neither shrinks nor bleeds.
  EXPECT_EQ(image.pixelColor(200 * kScale - 1, 300 * kScale - 1), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(200 * kScale + 1, 200 * kScale), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(150 * kScale, 100 * kScale - 2), QColor(Qt::white));
}

// PagePath puts "-n" before the extension, and a dot in a folder name is no extension (a.b/page
// becomes a.b/page-2); PageFormatFromPath accepts "PNG" in capitals and rejects unknown extensions
// and a name with no dot.
TEST(FileTarget, PagePathsAndFormats) {
  EXPECT_EQ(PagePath("out/month.png", 1), "out/month-1.png");
  EXPECT_EQ(PagePath("out/list.svg", 12), "out/list-12.svg");
  EXPECT_EQ(PagePath("a.b/page", 2), "a.b/page-2");
  PageFormat format = PageFormat::pdf;
  EXPECT_TRUE(PageFormatFromPath("x.PNG", &format));
  EXPECT_EQ(format, PageFormat::png);
  EXPECT_TRUE(PageFormatFromPath("x.svg", &format));
  EXPECT_EQ(format, PageFormat::svg);
  EXPECT_TRUE(PageFormatFromPath("x.pdf", &format));
  EXPECT_EQ(format, PageFormat::pdf);
  EXPECT_FALSE(PageFormatFromPath("x.ps", &format));
  EXPECT_FALSE(PageFormatFromPath("pdf", &format));
}

} // namespace
} // namespace wyn
