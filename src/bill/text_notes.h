// SPDX-License-Identifier: MIT
// What the text bill parser met beside what it put into the bill: the lines
// it dropped or stopped at, and the raw text of the amounts and durations it
// read where that text is not what the bill format writes. The bill check
// reports them; the parser fills them only when asked (CBill::ParseBillText's
// pNotes), so that a bill opened to be printed pays nothing for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wyn {

enum TextNoteKind : uint8_t {
  noteDroppedLine,       // a line that looks like a bill line and is not read into the bill
  noteImpossibleDate,    // a line read with a day its month lacks (it lands on a later day)
  noteAmountNotPlain,    // an amount that is not a plain decimal number ("0x1p4", "0,75")
  noteAmountMisread,     // an itemised charge's amount the parser reads as another value
  noteDurationSaturates, // a duration beyond what the bill holds, read as the largest it holds
};

// Why a line was dropped (noteDroppedLine).
enum TextDropReason : uint8_t {
  dropNoTime,      // date or time fields that form no time (32 Jul, 25:30, 10:99)
  dropUnknownRate, // a rate other than cheap, peak and ZAN
  dropNoCost,      // a conferencing line whose cost does not start with a digit
  dropUnknownZan,  // ZAN followed by neither conferencing nor an internet figure
  dropDateLike,    // starts like a usage line's date, but not with a weekday: ignored
};

struct TextNote {
  TextNoteKind nKind = noteDroppedLine;
  TextDropReason nReason = dropNoTime; // for noteDroppedLine
  uint16_t nTextSize = 0;
  int nLine = 0; // line of the file, counted from 1
  // The line's text (one piece of it for a long line, without the LF) in
  // TextBillNotes::texts, and within it the amount or duration noted.
  size_t nTextAt = 0;
  uint16_t nWordAt = 0;
  uint16_t nWordSize = 0;
  float fRead = 0.0f; // the value the parser read from the word
};

struct TextBillNotes {
  // In file order. Compact, as a damaged bill may have one for every line.
  std::vector<TextNote> notes;
  std::string texts;

  std::string_view Text(const TextNote& note) const {
    return std::string_view(texts).substr(note.nTextAt, note.nTextSize);
  }
  std::string_view Word(const TextNote& note) const {
    return Text(note).substr(note.nWordAt, note.nWordSize);
  }
  // Adds a note on text (a piece of line nLine; its LF is dropped), with
  // word, which must lie within text.
  TextNote& Add(TextNoteKind nKind, int nLine, std::string_view text, std::string_view word = {});

  // The summary line each keyword of kSummaryKeywords (same index) was last
  // read from; nLine 0 when none was. Of two keywords of one amount, the
  // later line is the one whose amount the bill keeps.
  struct StatedLine {
    int nLine = 0;
    std::string strText; // without the LF
  };
  std::array<StatedLine, 8> stated;

  int nLines = 0; // lines the parser read, the one it stopped at included
  // The usage line of another month (or of no month) that ended the reading,
  // without its LF; nStopLine 0 when the parser read to the end.
  int nStopLine = 0;
  std::string strStopText;
  // Of the lines after it: how many the parser would have read into the bill
  // (usage lines of the bill's month, itemised charges, summary amounts),
  // the first of them, and whether summary amounts are among them.
  int nUnreadLines = 0;
  int nFirstUnreadLine = 0;
  bool bUnreadAmounts = false;
};

// An optional minus, digits, and optionally a point and more digits: how the
// bill writes its amounts. Other text may read as some other value.
constexpr bool IsPlainDecimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-')
    ++i;
  const auto digits = [&text, &i] {
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    return i > start;
  };
  if (!digits())
    return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits())
      return false;
  }
  return i == text.size();
}

} // namespace wyn
