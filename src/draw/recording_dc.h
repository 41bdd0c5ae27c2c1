// SPDX-License-Identifier: MIT
// A drawing surface that writes every drawing call as one line of text, in
// call order, so that a page can be checked or compared without a printer.
//
// Trace format (one record per line, fields separated by one space, numbers
// in decimal, coordinates in logical units exactly as the caller passed them):
//
//   page N WIDTH HEIGHT
//   text X Y ALIGN BKMODE FACE HEIGHT WEIGHT ESCAPEMENT TEXT
//   line X1 Y1 X2 Y2 STYLE WIDTH R G B
//   fill LEFT TOP RIGHT BOTTOM R G B
//
// - page: written by StartPage; WIDTH and HEIGHT are the drawing rectangle's
//   right and minus its bottom.
// - text: one TextOut. ALIGN is left, center or right (the horizontal part of
//   the alignment; (X, Y) is the top of the text cell); BKMODE is transparent
//   or opaque; FACE, HEIGHT, WEIGHT and ESCAPEMENT are the selected font's
//   record. FACE and TEXT are always JSON strings (quoted, escaped) of the
//   UTF-8 form of the Windows-1252 bytes, so "Cost(£)" is written with the
//   pound sign as UTF-8.
// - line: one LineTo, from the current position; STYLE is solid, dot, or the
//   pen style's number for any other style; WIDTH the pen width.
// - fill: one FillRect with the brush's colour, the rectangle as passed (not
//   normalised).
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "draw/dc.h"

namespace wyn {

class CRecordingDC : public CDC {
public:
  // Records into an internal buffer, read with GetTrace.
  CRecordingDC();
  // Records into out, which must outlive the context.
  explicit CRecordingDC(std::ostream& out);

  // Starts page n of a job: writes its "page" record and clears the
  // selection state, as starting a printer page does (the caller prepares
  // the context again afterwards).
  void StartPage(int n, const CRect& rectDraw);

  // What was recorded into the internal buffer (empty when recording into a
  // caller's stream).
  std::string GetTrace() const;

  // The metrics this surface reports for a font, the ones the Qt back end
  // gets from the fonts that stand in for the program's faces (Liberation
  // Mono for "Courier New", Liberation Sans for "Arial" and any other face;
  // Bold from weight 600):
  // - tmHeight: the cell height, lfHeight when positive (for a negative
  //   height, |lfHeight| ems in cells; for 0, 40);
  // - tmMaxCharWidth: the widest advance at the em that gives that cell,
  //   rounded. The cell is the face's Windows ascent plus descent, so the
  //   widest character is 1229/2320 of the cell (about 0.53) for "Courier
  //   New", 2740/2288 (about 1.198) for regular and 2730/2288 (about 1.193)
  //   for bold "Arial";
  // - tmAveCharWidth likewise from the average advance; tmAscent and
  //   tmDescent split the cell in the face's ascent-to-descent proportion.
  static TEXTMETRIC MetricsOf(const LOGFONT& font);

protected:
  void DoText(int x, int y, std::string_view text, const LOGFONT& font, unsigned align,
              int bkMode) override;
  void DoLine(int x1, int y1, int x2, int y2, const CPen& pen) override;
  void DoFill(const CRect& rect, COLORREF color) override;
  TEXTMETRIC DoTextMetrics(const LOGFONT& font) override;

private:
  void Write(const std::string& record);

  std::ostringstream m_own;
  std::ostream* m_pOut;
};

// One record of a trace, parsed; only the fields of its kind are set.
struct TraceRecord {
  enum class Kind { page, text, line, fill };
  Kind kind = Kind::page;
  int nLine = 0; // line number in the trace, from 1

  // page
  int nPage = 0;
  int nWidth = 0;
  int nHeight = 0;

  // text
  int x = 0;
  int y = 0;
  std::string strAlign;  // "left", "center", "right"
  std::string strBkMode; // "transparent", "opaque"
  std::string strFace;   // UTF-8
  int nFontHeight = 0;
  int nWeight = 0;
  int nEscapement = 0;
  std::string strText; // UTF-8

  // line
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  std::string strStyle; // "solid", "dot" or a number
  int nPenWidth = 0;

  // fill
  CRect rect;

  // line and fill
  int r = 0;
  int g = 0;
  int b = 0;
};

// Parses a whole trace. Throws std::invalid_argument naming the line number
// and the fault on a record that does not follow the format.
std::vector<TraceRecord> ParseTrace(std::string_view trace);

} // namespace wyn
