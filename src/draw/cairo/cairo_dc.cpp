// SPDX-License-Identifier: MIT
#include "draw/cairo/cairo_dc.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "platform/cp1252.h"

namespace wyn {

namespace {

constexpr double kPi = 3.14159265358979323846;

// C0 and C1 controls (the code page's undefined bytes map to C1): no glyph.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// The generic family a logical font's pitch and family asks for, tried when
// the face itself is not installed.
const char* GenericFamilyOf(int nPitchAndFamily) {
  switch (nPitchAndFamily & 0xF0) {
  case 0x10:
    return "serif";
  case 0x20:
    return "sans-serif";
  case 0x30:
    return "monospace";
  case 0x40:
    return "cursive";
  case 0x50:
    return "fantasy";
  default:
    return nullptr;
  }
}

// The fields that choose a face; the height and the escapement size and
// turn it.
std::string FaceKey(const LOGFONT& lf) {
  return lf.lfFaceName + '\x1f' + std::to_string(lf.lfWeight) + '/' + std::to_string(lf.lfPitchAndFamily);
}

std::string SizedKey(const LOGFONT& lf) {
  return FaceKey(lf) + '/' + std::to_string(lf.lfHeight) + '/' + std::to_string(lf.lfEscapement);
}

void SetSource(cairo_t* pCairo, COLORREF color) {
  cairo_set_source_rgb(pCairo, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

std::string SfntTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
    return {};
  std::string table(length, '\0');
  if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) != 0)
    return {};
  return table;
}

// A font file, and the face in it.
struct MatchedFont {
  std::string strFile;
  int nIndex = 0;
};

// The font file fontconfig matches to a logical font (none when it has no
// font at all). fontconfig keeps its own cache of what the fonts hold.
MatchedFont MatchFont(const LOGFONT& lf) {
  FcPattern* pPattern = FcPatternCreate();
  FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(lf.lfFaceName.c_str()));
  if (const char* szGeneric = GenericFamilyOf(lf.lfPitchAndFamily))
    FcPatternAddString(pPattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(szGeneric));
  const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp(lf.lfWeight, 1, 1000);
  FcPatternAddInteger(pPattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pPattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
  FcDefaultSubstitute(pPattern);
  FcResult result = FcResultNoMatch;
  FcPattern* pMatch = FcFontMatch(nullptr, pPattern, &result);
  FcPatternDestroy(pPattern);
  MatchedFont font;
  FcChar8* szFile = nullptr;
  if (pMatch && FcPatternGetString(pMatch, FC_FILE, 0, &szFile) == FcResultMatch) {
    font.strFile = reinterpret_cast<const char*>(szFile);
    FcPatternGetInteger(pMatch, FC_INDEX, 0, &font.nIndex);
  }
  if (pMatch)
    FcPatternDestroy(pMatch);
  return font;
}

} // namespace

cairo_status_t AppendToString(void* pClosure, const unsigned char* pData, unsigned int length) {
  static_cast<std::string*>(pClosure)->append(reinterpret_cast<const char*>(pData), length);
  return CAIRO_STATUS_SUCCESS;
}

void DestroyCairo(cairo_t*& pCairo, cairo_surface_t*& pSurface) {
  if (pCairo)
    cairo_destroy(pCairo);
  pCairo = nullptr;
  if (pSurface)
    cairo_surface_destroy(pSurface);
  pSurface = nullptr;
}

struct CCairoDC::Face {
  std::string strFile;
  cairo_font_face_t* pFace = nullptr;
  FontDesign design;
  // The font's glyph for each Windows-1252 byte; 0 where it has none or the
  // byte is a control.
  std::array<unsigned long, 256> glyphs{};

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (pFace)
      cairo_font_face_destroy(pFace);
  }
};

struct CCairoDC::Sized {
  Face* pFace = nullptr;
  cairo_scaled_font_t* pScaled = nullptr;
  double dCellPx = 0;
  double dAscentPx = 0;
  double dCos = 1; // the text's direction on the device, y down: (cos, -sin)
  double dSin = 0;
  std::array<double, 256> advances{}; // device pixels, by byte

  Sized() = default;
  Sized(const Sized&) = delete;
  Sized& operator=(const Sized&) = delete;
  ~Sized() {
    if (pScaled)
      cairo_scaled_font_destroy(pScaled);
  }
};

// The ink of a blank page, sorted into horizontal bands of the device so
// that a text looks only at what lies beside it, not at the whole page.
struct CCairoDC::InkBands {
  struct Box {
    double left, top, right, bottom;
  };
  double dBandPx = 32;
  std::vector<std::vector<Box>> bands;
  // Ink that spans many bands (the rules down a page), looked at by every
  // text rather than put into each band it crosses.
  static constexpr size_t kTallBands = 8;
  std::vector<Box> tall;

  size_t BandOf(double y) const {
    return y <= 0 ? 0 : static_cast<size_t>(y / dBandPx);
  }
};

CCairoDC::CCairoDC() : m_pInk(std::make_unique<InkBands>()) {}

CCairoDC::~CCairoDC() {
  // Sized fonts hold their faces.
  m_sized.clear();
  m_faces.clear();
}

void CCairoDC::ClearSizes() {
  FlushText();
  m_sized.clear();
  m_pLastSized = nullptr;
}

void CCairoDC::ShowGlyphs(size_t count) {
  if (!IsAttached() || !m_pGlyphFont || count == 0)
    return;
  // The scaled font may go before a held back call is made: the call holds
  // its own reference.
  std::shared_ptr<cairo_scaled_font_t> font(cairo_scaled_font_reference(m_pGlyphFont->pScaled),
                                            cairo_scaled_font_destroy);
  std::vector<cairo_glyph_t> glyphs(m_glyphs.begin(), m_glyphs.begin() + static_cast<std::ptrdiff_t>(count));
  Draw([font = std::move(font), glyphs = std::move(glyphs)](cairo_t* pCairo) {
    cairo_set_source_rgb(pCairo, 0, 0, 0);
    cairo_set_scaled_font(pCairo, font.get());
    cairo_show_glyphs(pCairo, glyphs.data(), static_cast<int>(glyphs.size()));
  });
  m_glyphs.erase(m_glyphs.begin(), m_glyphs.begin() + static_cast<std::ptrdiff_t>(count));
}

void CCairoDC::FlushText() {
  ShowGlyphs(m_glyphs.size());
  m_glyphs.clear();
  m_pGlyphFont = nullptr;
}

void CCairoDC::Draw(CairoCall call) {
  if (m_pCairo)
    call(m_pCairo);
  else if (m_bHoldCalls)
    m_calls.push_back(std::move(call));
}

std::vector<CCairoDC::CairoCall> CCairoDC::TakeCalls() {
  FlushText();
  std::vector<CairoCall> calls;
  calls.swap(m_calls);
  return calls;
}

void CCairoDC::Attach(cairo_t* pCairo, double dpi, double dOriginX, double dOriginY) {
  if (!pCairo) {
    AttachTo(nullptr, false, nullptr, dpi, dOriginX, dOriginY);
    return;
  }
  cairo_matrix_t ctm;
  cairo_get_matrix(pCairo, &ctm);
  AttachTo(pCairo, false, &ctm, dpi, dOriginX, dOriginY);
}

void CCairoDC::AttachHeld(const cairo_matrix_t& ctm, double dpi, double dOriginX, double dOriginY) {
  AttachTo(nullptr, true, &ctm, dpi, dOriginX, dOriginY);
}

void CCairoDC::AttachTo(cairo_t* pCairo, bool bHoldCalls, const cairo_matrix_t* pCtm, double dpi, double dOriginX,
                        double dOriginY) {
  FlushText();
  m_pCairo = pCairo;
  m_bHoldCalls = bHoldCalls;
  m_calls.clear();
  m_dOriginX = dOriginX;
  m_dOriginY = dOriginY;
  m_bBlankPage = false;
  if (!IsAttached())
    return;
  const double newDpi = dpi > 0 ? dpi : 254.0;
  cairo_matrix_t ctm = *pCtm;
  ctm.x0 = 0;
  ctm.y0 = 0;
  // Fonts sized for one device serve the next page if it is alike.
  if (newDpi != m_dDpi || ctm.xx != m_ctm.xx || ctm.yy != m_ctm.yy || ctm.xy != m_ctm.xy || ctm.yx != m_ctm.yx)
    ClearSizes();
  m_dDpi = newDpi;
  m_ctm = ctm;
  m_pInk->dBandPx = std::max(1.0, m_dDpi / 10);
}

void CCairoDC::StartBlankPage() {
  FlushText();
  m_bBlankPage = true;
  // Emptied, not freed: the next page fills the same bands.
  for (std::vector<InkBands::Box>& band : m_pInk->bands)
    band.clear();
  m_pInk->tall.clear();
}

void CCairoDC::Inked(double left, double top, double right, double bottom) {
  if (!m_bBlankPage)
    return;
  const size_t first = m_pInk->BandOf(top);
  const size_t last = m_pInk->BandOf(bottom);
  if (last - first >= InkBands::kTallBands) {
    m_pInk->tall.push_back({left, top, right, bottom});
    return;
  }
  if (m_pInk->bands.size() <= last)
    m_pInk->bands.resize(last + 1);
  for (size_t band = first; band <= last; ++band)
    m_pInk->bands[band].push_back({left, top, right, bottom});
}

bool CCairoDC::MayHoldInk(double left, double top, double right, double bottom) const {
  if (!m_bBlankPage)
    return true;
  const auto overlaps = [&](const InkBands::Box& box) {
    return box.left < right && left < box.right && box.top < bottom && top < box.bottom;
  };
  for (const InkBands::Box& box : m_pInk->tall)
    if (overlaps(box))
      return true;
  if (m_pInk->bands.empty())
    return false;
  const size_t first = m_pInk->BandOf(top);
  const size_t last = std::min(m_pInk->BandOf(bottom), m_pInk->bands.size() - 1);
  for (size_t band = first; band <= last; ++band)
    for (const InkBands::Box& box : m_pInk->bands[band])
      if (overlaps(box))
        return true;
  return false;
}

CCairoDC::Face& CCairoDC::FaceOf(const LOGFONT& lf) {
  // The reports measure the font they are about to draw with.
  if (m_pLastSized && lf.lfWeight == m_lastFont.lfWeight && lf.lfPitchAndFamily == m_lastFont.lfPitchAndFamily &&
      lf.lfFaceName == m_lastFont.lfFaceName)
    return *m_pLastSized->pFace;
  const std::string key = FaceKey(lf);
  auto it = m_faces.find(key);
  if (it != m_faces.end())
    return *it->second;

  auto face = std::make_unique<Face>();
  const MatchedFont font = MatchFont(lf);
  // The face is the matched file alone: the settings fontconfig would add
  // (hinting, embolden) are not for printed text laid out in design units.
  FcPattern* pExact = FcPatternCreate();
  if (!font.strFile.empty()) {
    face->strFile = font.strFile;
    FcPatternAddString(pExact, FC_FILE, reinterpret_cast<const FcChar8*>(font.strFile.c_str()));
    FcPatternAddInteger(pExact, FC_INDEX, font.nIndex);
  }
  FcPatternAddBool(pExact, FC_HINTING, FcFalse);
  face->pFace = cairo_ft_font_face_create_for_pattern(pExact);
  FcPatternDestroy(pExact);

  // The design metrics and the glyphs of the code page, from the font file.
  cairo_matrix_t unit;
  cairo_matrix_init_identity(&unit);
  cairo_font_options_t* pOptions = cairo_font_options_create();
  cairo_font_options_set_hint_style(pOptions, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(pOptions, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* pProbe = cairo_scaled_font_create(face->pFace, &unit, &unit, pOptions);
  cairo_font_options_destroy(pOptions);
  if (FT_Face ft = cairo_ft_scaled_font_lock_face(pProbe)) {
    if (FT_IS_SFNT(ft))
      ReadFontDesign(SfntTable(ft, TTAG_head), SfntTable(ft, TTAG_hhea), SfntTable(ft, TTAG_OS2),
                     SfntTable(ft, TTAG_hmtx), &face->design);
    for (int byte = 0x20; byte < 0x100; ++byte) {
      const char32_t cp = Cp1252ToUnicode(static_cast<unsigned char>(byte));
      if (!IsControl(cp))
        face->glyphs[static_cast<size_t>(byte)] = FT_Get_Char_Index(ft, cp);
    }
    if (face->design.advancesEm.empty() && ft->units_per_EM > 0) {
      // A font without the tables (not an OpenType font): its own metrics.
      const double em = ft->units_per_EM;
      const double cell = ft->ascender - ft->descender;
      if (cell > 0) {
        face->design.dCellPerEm = cell / em;
        face->design.dAscentRatio = ft->ascender / cell;
      }
      face->design.dMaxAdvanceEm = ft->max_advance_width / em;
    }
    cairo_ft_scaled_font_unlock_face(pProbe);
  }
  cairo_scaled_font_destroy(pProbe);
  return *m_faces.emplace(key, std::move(face)).first->second;
}

CCairoDC::Sized& CCairoDC::SizedOf(const LOGFONT& lf) {
  // Reports draw runs of texts in one font: skip the look-up for those.
  if (m_pLastSized && lf.lfHeight == m_lastFont.lfHeight && lf.lfEscapement == m_lastFont.lfEscapement &&
      lf.lfWeight == m_lastFont.lfWeight && lf.lfPitchAndFamily == m_lastFont.lfPitchAndFamily &&
      lf.lfFaceName == m_lastFont.lfFaceName)
    return *m_pLastSized;
  const std::string key = SizedKey(lf);
  auto it = m_sized.find(key);
  if (it == m_sized.end()) {
    auto sized = std::make_unique<Sized>();
    Face& face = FaceOf(lf);
    sized->pFace = &face;
    const int cell = FontCellOf(lf, face.design.dCellPerEm);
    const double emPx = ToDevice(cell / face.design.dCellPerEm);
    sized->dCellPx = ToDevice(static_cast<double>(cell));
    sized->dAscentPx = sized->dCellPx * face.design.dAscentRatio;
    // Escapement in tenths of a degree, anticlockwise on the page, which is
    // clockwise in the device's y-down space.
    const double angle = lf.lfEscapement / 10.0 * kPi / 180.0;
    sized->dCos = std::cos(angle);
    sized->dSin = std::sin(angle);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, emPx, emPx);
    if (lf.lfEscapement != 0)
      cairo_matrix_rotate(&matrix, -angle);
    cairo_font_options_t* pOptions = cairo_font_options_create();
    cairo_font_options_set_hint_style(pOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(pOptions, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(pOptions, CAIRO_ANTIALIAS_GRAY);
    sized->pScaled = cairo_scaled_font_create(face.pFace, &matrix, &m_ctm, pOptions);
    cairo_font_options_destroy(pOptions);
    for (size_t byte = 0; byte < 256; ++byte)
      sized->advances[byte] = GlyphAdvanceEm(face.design, static_cast<unsigned>(face.glyphs[byte])) * emPx;
    if (face.design.advancesEm.empty()) {
      // No table to read: the scaled font measures.
      for (size_t byte = 0x20; byte < 256; ++byte) {
        if (face.glyphs[byte] == 0)
          continue;
        cairo_glyph_t glyph = {face.glyphs[byte], 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(sized->pScaled, &glyph, 1, &extents);
        sized->advances[byte] = std::hypot(extents.x_advance, extents.y_advance);
      }
    }
    it = m_sized.emplace(key, std::move(sized)).first;
  }
  m_lastFont = lf;
  m_pLastSized = it->second.get();
  return *it->second;
}

std::string CCairoDC::FontFileOf(const LOGFONT& lf) { return FaceOf(lf).strFile; }

void CCairoDC::DoText(int x, int y, std::string_view text, const LOGFONT& lf, unsigned align, int bkMode) {
  if (!IsAttached())
    return;
  Sized& sized = SizedOf(lf);
  const Face& face = *sized.pFace;

  // Glyph by glyph with the font's own advances, as TextOut places text (no
  // shaping, no kerning); first along an unturned line from 0.
  if (m_pGlyphFont != &sized)
    FlushText();
  size_t first = m_glyphs.size();
  double width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(Cp1252ToUnicode(byte)))
      continue;
    m_glyphs.push_back({face.glyphs[byte], width, 0});
    width += sized.advances[byte];
  }

  // Offsets of the cell's top-left from the reference point, in the text's
  // own direction.
  const auto [dx, dy] = TextCellOffset(align, width, sized.dAscentPx, sized.dCellPx);

  // (a, b) in the text's frame (a along the line, b down) to the device.
  const double refX = m_dOriginX + ToDevice(static_cast<double>(x));
  const double refY = m_dOriginY - ToDevice(static_cast<double>(y));
  const double c = sized.dCos;
  const double s = sized.dSin;
  const auto px = [&](double a, double b) { return refX + a * c + b * s; };
  const auto py = [&](double a, double b) { return refY - a * s + b * c; };

  const double cornersX[4] = {px(dx, dy), px(dx + width, dy), px(dx + width, dy + sized.dCellPx),
                              px(dx, dy + sized.dCellPx)};
  const double cornersY[4] = {py(dx, dy), py(dx + width, dy), py(dx + width, dy + sized.dCellPx),
                              py(dx, dy + sized.dCellPx)};
  const double left = *std::min_element(cornersX, cornersX + 4);
  const double right = *std::max_element(cornersX, cornersX + 4);
  const double top = *std::min_element(cornersY, cornersY + 4);
  const double bottom = *std::max_element(cornersY, cornersY + 4);
  if (bkMode == OPAQUE && width > 0 && MayHoldInk(left, top, right, bottom)) {
    // The background goes over the texts held back, this text's glyphs over
    // it.
    ShowGlyphs(first);
    first = 0;
    Draw([=](cairo_t* pCairo) {
      cairo_set_source_rgb(pCairo, 1, 1, 1);
      cairo_move_to(pCairo, cornersX[0], cornersY[0]);
      for (int i = 1; i < 4; ++i)
        cairo_line_to(pCairo, cornersX[i], cornersY[i]);
      cairo_close_path(pCairo);
      cairo_fill(pCairo);
    });
  }
  Inked(left, top, right, bottom);
  const double baseline = dy + sized.dAscentPx;
  for (size_t i = first; i < m_glyphs.size(); ++i) {
    cairo_glyph_t& glyph = m_glyphs[i];
    const double a = dx + glyph.x;
    glyph.x = px(a, baseline);
    glyph.y = py(a, baseline);
  }
  if (!m_glyphs.empty())
    m_pGlyphFont = &sized;
}

void CCairoDC::DoLine(int x1, int y1, int x2, int y2, const CPen& pen) {
  if (!IsAttached())
    return;
  FlushText();
  // A pen is at least one device pixel wide, as on any printer.
  const double widthPx = std::max(1.0, ToDevice(static_cast<double>(pen.m_nWidth)));
  const double ax = m_dOriginX + ToDevice(static_cast<double>(x1));
  const double ay = m_dOriginY - ToDevice(static_cast<double>(y1));
  const double bx = m_dOriginX + ToDevice(static_cast<double>(x2));
  const double by = m_dOriginY - ToDevice(static_cast<double>(y2));
  // Round caps and smoothing reach a little beyond the line's ends and sides.
  const double reach = widthPx / 2 + 1;
  Inked(std::min(ax, bx) - reach, std::min(ay, by) - reach, std::max(ax, bx) + reach, std::max(ay, by) + reach);
  const bool bDotted = pen.m_nStyle == PS_DOT;
  // The gaps of a dotted line take the background colour.
  const bool bOpaqueGaps = bDotted && GetBkMode() == OPAQUE;
  const double dashes[2] = {ToDevice(kDotLength), ToDevice(kDotGap)};
  const COLORREF color = pen.m_color;
  Draw([=](cairo_t* pCairo) {
    cairo_set_line_width(pCairo, widthPx);
    if (bDotted) {
      cairo_set_line_cap(pCairo, CAIRO_LINE_CAP_BUTT);
      if (bOpaqueGaps) {
        cairo_set_source_rgb(pCairo, 1, 1, 1);
        cairo_move_to(pCairo, ax, ay);
        cairo_line_to(pCairo, bx, by);
        cairo_stroke(pCairo);
      }
      cairo_set_dash(pCairo, dashes, 2, 0);
    } else {
      cairo_set_line_cap(pCairo, CAIRO_LINE_CAP_ROUND);
    }
    SetSource(pCairo, color);
    cairo_move_to(pCairo, ax, ay);
    cairo_line_to(pCairo, bx, by);
    cairo_stroke(pCairo);
    if (bDotted)
      cairo_set_dash(pCairo, nullptr, 0, 0);
  });
}

void CCairoDC::DoFill(const CRect& rect, COLORREF color) {
  if (!IsAttached())
    return;
  FlushText();
  const double x1 = m_dOriginX + ToDevice(static_cast<double>(rect.left));
  const double y1 = m_dOriginY - ToDevice(static_cast<double>(rect.top));
  const double x2 = m_dOriginX + ToDevice(static_cast<double>(rect.right));
  const double y2 = m_dOriginY - ToDevice(static_cast<double>(rect.bottom));
  const double left = std::min(x1, x2);
  const double top = std::min(y1, y2);
  const double right = std::max(x1, x2);
  const double bottom = std::max(y1, y2);
  if (right <= left || bottom <= top)
    return;
  Draw([=](cairo_t* pCairo) {
    // Neighbouring bars share an edge; smoothing would show a seam between
    // them.
    const cairo_antialias_t smooth = cairo_get_antialias(pCairo);
    cairo_set_antialias(pCairo, CAIRO_ANTIALIAS_NONE);
    SetSource(pCairo, color);
    cairo_rectangle(pCairo, left, top, right - left, bottom - top);
    cairo_fill(pCairo);
    cairo_set_antialias(pCairo, smooth);
  });
  Inked(left, top, right, bottom);
}

TEXTMETRIC CCairoDC::DoTextMetrics(const LOGFONT& font) { return TextMetricsOf(font, FaceOf(font).design); }

} // namespace wyn
