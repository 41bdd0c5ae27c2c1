// SPDX-License-Identifier: MIT
#include "draw/recording_dc.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/cp1252.h"
#include "platform/crt.h"

namespace wyn {

namespace {

// Font-unit figures (per 2048 units to the em) of the Liberation faces that
// fontconfig substitutes for the program's faces, read from their hhea and
// OS/2 tables (fonts-liberation2). The Qt back end scales them the same way:
// a font's height is its cell, the Windows ascent plus descent.
struct FaceFigures {
  // Widest and average advance, then the Windows ascent and descent, all in units of kUnitsPerEm;
  // ascent plus descent is the face's cell, 2320 units for the mono face and 2288 for both sans
  // faces.
  int nMaxAdvance;
  int nAveAdvance;
  int nAscent;
  int nDescent;
};

constexpr double kUnitsPerEm = 2048.0;
// For a cell of 40 the widest advance is 40 * 1229 / 2320 = 21.19, rounded to 21, and the ascent
// is 40 * 1705 / 2320 = 29.40, so 29 with a descent of 11.
constexpr FaceFigures kMono = {1229, 1229, 1705, 615};
// For a cell of 40 the widest advance is 40 * 2740 / 2288 = 47.90, rounded to 48; the average is
// 20.75, rounded to 21; the ascent is 32.41, so 32 with a descent of 8.
constexpr FaceFigures kSansRegular = {2740, 1187, 1854, 434};
constexpr FaceFigures kSansBold = {2730, 1248, 1854, 434};

// A height of 0 asks for the default font size.
constexpr int kDefaultCell = 40;

// Yields the text converted to UTF-8 and wrapped as a JSON string with its quotes and escapes, so
// a space inside a face or a text stays inside one field for Fields.
std::string Quoted(std::string_view cp1252) { return nlohmann::json(Cp1252ToUtf8(cp1252)).dump(); }

// Only the bits of TA_CENTER are looked at, so vertical alignment flags leave the word unchanged,
// and a value matching neither case is written as left.
const char* AlignWord(unsigned align) {
  switch (align & TA_CENTER) {
  case TA_CENTER:
    return "center";
  case TA_RIGHT:
    return "right";
  default:
    return "left";
  }
}

// Styles other than solid and dot are written as their number, which ParseTrace accepts in that
// field.
std::string StyleWord(int style) {
  if (style == PS_SOLID)
    return "solid";
  if (style == PS_DOT)
    return "dot";
  return std::to_string(style);
}

// A colour takes three space-separated fields, which is why line records have 10 fields and fill
// records have 8.
std::string Colour(COLORREF c) {
  return std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " +
         std::to_string(GetBValue(c));
}

// Splits a record into its fields: words, and JSON strings kept with their
// quotes.
std::vector<std::string_view> Fields(std::string_view line, int nLine) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  // Runs of spaces are skipped, so several spaces between fields never produce an empty field.
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const size_t start = i;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"')
        i += line[i] == '\\' ? 2 : 1;
      if (i >= line.size())
        throw std::invalid_argument("trace line " + std::to_string(nLine) +
                                    ": unterminated string");
      // Steps past the closing quote, so the field keeps both quotes as JsonText requires.
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ')
        ++i;
    }
    fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

int Number(std::string_view field, int nLine) {
  const std::string text(field);
  char* end = nullptr;
  // errno is cleared first because strtol only sets it on overflow and would otherwise leave a
  // stale value.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol on an empty text stops at its terminator and returns 0, so emptiness is tested apart; a
  // trailing character such as "12x" leaves end on it and is refused; the range test matters where
  // long is wider than 32 bits.
  if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
    throw std::invalid_argument("trace line " + std::to_string(nLine) + ": not a number: " + text);
  return static_cast<int>(value);
}

std::string JsonText(std::string_view field, int nLine) {
  // Requiring the leading quote stops a bare JSON number or word from passing as text.
  if (field.empty() || field.front() != '"')
    throw std::invalid_argument("trace line " + std::to_string(nLine) + ": not a string: " +
                                std::string(field));
  try {
    // Both the parse error of a malformed string and the type error of a non-string value derive
    // from json::exception, and both become invalid_argument with the line number.
    return nlohmann::json::parse(field).get<std::string>();
  } catch (const nlohmann::json::exception&) {
    throw std::invalid_argument("trace line " + std::to_string(nLine) + ": bad string: " +
                                std::string(field));
  }
}

std::string Word(std::string_view field, std::initializer_list<const char*> allowed, int nLine) {
  for (const char* w : allowed)
    if (field == w)
      return std::string(field);
  throw std::invalid_argument("trace line " + std::to_string(nLine) + ": unexpected word: " +
                              std::string(field));
}

} // namespace

// m_pOut points at the object's own buffer, so GetTrace sees every record.
CRecordingDC::CRecordingDC() : m_pOut(&m_own) {}

CRecordingDC::CRecordingDC(std::ostream& out) : m_pOut(&out) {}

void CRecordingDC::StartPage(int n, const CRect& rectDraw) {
  // The bottom is widened to int64_t before negating so that the smallest int cannot overflow; a
  // bottom of -2970 is written as 2970.
  Write("page " + std::to_string(n) + " " + std::to_string(rectDraw.right) + " " +
        std::to_string(-static_cast<int64_t>(rectDraw.bottom)));
  ResetState();
}

std::string CRecordingDC::GetTrace() const { return m_own.str(); }

TEXTMETRIC CRecordingDC::MetricsOf(const LOGFONT& font) {
  // The face name is compared without regard to case; every face other than "Courier New" gets the
  // sans figures, chosen as bold from weight 600.
  const FaceFigures& face = EqualsNoCase(font.lfFaceName, "Courier New") ? kMono
                            : font.lfWeight >= 600                        ? kSansBold
                                                                          : kSansRegular;
  // Computed in the same steps as the Qt back end, so that both round alike.
  const double cellPerEm = (face.nAscent + face.nDescent) / kUnitsPerEm;
  const double ascentRatio = static_cast<double>(face.nAscent) / (face.nAscent + face.nDescent);
  int cell = kDefaultCell;
  // A negative height is an em: -40 on the sans face gives 40 * 2288 / 2048 = 44.69, so a cell of
  // 45.
  if (font.lfHeight > 0)
    cell = font.lfHeight;
  else if (font.lfHeight < 0) // a negative height asks for the em, not the cell
    cell = static_cast<int>(std::lround(-static_cast<double>(font.lfHeight) * cellPerEm));
  // The em is derived back from the rounded cell, so widths follow the cell actually used: a cell
  // of 45 gives a sans em of 40.28.
  const double em = cell / cellPerEm;

  TEXTMETRIC tm;
  tm.tmHeight = cell;
  tm.tmAscent = static_cast<int>(std::lround(cell * ascentRatio));
  // The descent is the remainder, so ascent plus descent always equals the cell exactly.
  tm.tmDescent = cell - tm.tmAscent;
  tm.tmMaxCharWidth = static_cast<int>(std::lround(em * (face.nMaxAdvance / kUnitsPerEm)));
  tm.tmAveCharWidth = static_cast<int>(std::lround(em * (face.nAveAdvance / kUnitsPerEm)));
  return tm;
}

void CRecordingDC::DoText(int x, int y, std::string_view text, const LOGFONT& font,
                          unsigned align, int bkMode) {
  // Any background mode other than TRANSPARENT is written as opaque.
  Write("text " + std::to_string(x) + " " + std::to_string(y) + " " + AlignWord(align) + " " +
        (bkMode == TRANSPARENT ? "transparent" : "opaque") + " " + Quoted(font.lfFaceName) + " " +
        std::to_string(font.lfHeight) + " " + std::to_string(font.lfWeight) + " " +
        std::to_string(font.lfEscapement) + " " + Quoted(text));
}

void CRecordingDC::DoLine(int x1, int y1, int x2, int y2, const CPen& pen) {
  Write("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
        std::to_string(y2) + " " + StyleWord(pen.m_nStyle) + " " + std::to_string(pen.m_nWidth) +
        " " + Colour(pen.m_color));
}

void CRecordingDC::DoFill(const CRect& rect, COLORREF color) {
  Write("fill " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
        std::to_string(rect.right) + " " + std::to_string(rect.bottom) + " " + Colour(color));
}

TEXTMETRIC CRecordingDC::DoTextMetrics(const LOGFONT& font) { return MetricsOf(font); }

// Whole records are built first and written with one call, so that a stream
// imbued with another locale cannot group the digits.
void CRecordingDC::Write(const std::string& record) {
  m_pOut->write(record.data(), static_cast<std::streamsize>(record.size()));
  m_pOut->put('\n');
}

std::vector<TraceRecord> ParseTrace(std::string_view trace) {
  std::vector<TraceRecord> records;
  int nLine = 0;
  // Each line is split at '\n'; a final line without one is still parsed, and nLine counts empty
  // lines too, so numbers in errors match the trace's lines.
  while (!trace.empty()) {
    const size_t end = trace.find('\n');
    const std::string_view line = trace.substr(0, end);
    trace = end == std::string_view::npos ? std::string_view() : trace.substr(end + 1);
    ++nLine;
    if (line.empty())
      continue;
    const std::vector<std::string_view> f = Fields(line, nLine);
    // Reached by a line of spaces only, which gives no fields.
    if (f.empty())
      throw std::invalid_argument("trace line " + std::to_string(nLine) + ": blank record");
    const auto expect = [&](size_t n) {
      if (f.size() != n)
        throw std::invalid_argument("trace line " + std::to_string(nLine) + ": " +
                                    std::string(f[0]) + " has " + std::to_string(f.size()) +
                                    " fields, expected " + std::to_string(n));
    };
    TraceRecord r;
    r.nLine = nLine;
    if (f[0] == "page") {
      expect(4);
      r.kind = TraceRecord::Kind::page;
      r.nPage = Number(f[1], nLine);
      r.nWidth = Number(f[2], nLine);
      r.nHeight = Number(f[3], nLine);
    } else if (f[0] == "text") {
      expect(10);
      r.kind = TraceRecord::Kind::text;
      r.x = Number(f[1], nLine);
      r.y = Number(f[2], nLine);
      r.strAlign = Word(f[3], {"left", "center", "right"}, nLine);
      r.strBkMode = Word(f[4], {"transparent", "opaque"}, nLine);
      r.strFace = JsonText(f[5], nLine);
      r.nFontHeight = Number(f[6], nLine);
      r.nWeight = Number(f[7], nLine);
      r.nEscapement = Number(f[8], nLine);
      r.strText = JsonText(f[9], nLine);
    } else if (f[0] == "line") {
      expect(10);
      r.kind = TraceRecord::Kind::line;
      r.x1 = Number(f[1], nLine);
      r.y1 = Number(f[2], nLine);
      r.x2 = Number(f[3], nLine);
      r.y2 = Number(f[4], nLine);
      r.strStyle = std::string(f[5]);
      // A style other than solid or dot must read as a number; that number serves only as a check,
      // and strStyle keeps the text.
      if (r.strStyle != "solid" && r.strStyle != "dot")
        Number(f[5], nLine);
      r.nPenWidth = Number(f[6], nLine);
      r.r = Number(f[7], nLine);
      r.g = Number(f[8], nLine);
      r.b = Number(f[9], nLine);
    } else if (f[0] == "fill") {
      expect(8);
      r.kind = TraceRecord::Kind::fill;
      // The rectangle keeps the order written, left, top, right, bottom, without normalising.
      r.rect = {Number(f[1], nLine), Number(f[2], nLine), Number(f[3], nLine),
                Number(f[4], nLine)};
      r.r = Number(f[5], nLine);
      r.g = Number(f[6], nLine);
      r.b = Number(f[7], nLine);
    } else {
      throw std::invalid_argument("trace line " + std::to_string(nLine) + ": unknown record " +
                                  std::string(f[0]));
    }
    records.push_back(std::move(r));
  }
  return records;
}

} // namespace wyn
