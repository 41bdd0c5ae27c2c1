// SPDX-License-Identifier: MIT
// The parse of the text bill that notes for the bill check what it meets
// beside the bill's contents (CBill::ParseBillText with notes).
#include "bill/bill.h"

#include "bill/piece_parser.h"
#include "bill/text_notes.h"
#include "bill/time_index.h"

namespace wyn {

namespace {

// ---- What the bill check is told (only when it asks) ----------------------

std::string_view WithoutLf(std::string_view piece) {
  return !piece.empty() && piece.back() == '\n' ? piece.substr(0, piece.size() - 1) : piece;
}

// Whether the leading number of text (an optional sign and digits, as AtoI
// reads it) lies beyond the range of int, so that AtoI gives its nearest end.
bool SaturatesInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    ++i;
  while (i < text.size() && text[i] == '0')
    ++i;
  size_t n = 0;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++n)
    if (n < 12)
      value = value * 10 + (text[i] - '0');
  return n > 10 || value > INT32_MAX;
}

bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

// A day of month its month lacks (30 February, 31 June): the time made from
// it falls on a day of the next month.
bool IsImpossibleDay(int nYear, int nMonth, int nDay) {
  if (nMonth < 1 || nMonth > 12 || nDay < 1)
    return false;
  const int nDays = kDaysPerMonth[static_cast<size_t>(nMonth)] + (nMonth == 2 && IsLeapYear(nYear));
  return nDay > nDays;
}

// The word an itemised charge's amount is written as: the last word before
// its mark (" *" or " !" in the last three characters).
std::string_view ItemAmountWord(std::string_view line) {
  const size_t tail = line.size() > 3 ? line.size() - 3 : 0;
  size_t mark = std::string_view::npos;
  for (size_t i = tail; i + 1 < line.size(); ++i)
    if (line[i] == ' ' && (line[i + 1] == '*' || line[i + 1] == '!')) {
      mark = i;
      break;
    }
  size_t end = mark == std::string_view::npos ? 0 : mark;
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
    --end;
  size_t start = end;
  while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t')
    --start;
  return line.substr(start, end - start);
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A line that starts like a usage line's date (a word, a day, a month's name
// and a two-digit year: "Tues 02 Jul 13"), which the parser ignores as it
// does not start with a weekday.
bool StartsLikeADate(std::string_view line) {
  const Tokens tok(line);
  const std::string_view day = tok[2], year = tok[4];
  return day.size() <= 2 && IsDigits(day) && MonthFromName(tok[3]) > 0 && year.size() == 2 &&
         IsDigits(year);
}

// Whether the parser, had it not stopped before the piece, would have put
// something of it into the bill: a usage line of the bill's month, an
// itemised charge or a summary amount (which sets bAmount).
bool WouldBeRead(std::string_view piece, int nBillMonth, bool& bAmount) {
  if (HasItemMark(Right(piece, 3)))
    return true;
  const Tokens tok(piece);
  if (CBill::DayOfWeekIndex(tok[1]) > 0)
    return MonthFromName(tok[3]) == nBillMonth;
  for (const SummaryKeyword& keyword : kSummaryKeywords)
    if (Find(piece, keyword.text) > 0)
      return bAmount = true;
  return false;
}

} // namespace

template <bool kNoting>
void CBill::PieceParser<kNoting>::NoteDropped(TextDropReason nReason) {
  m_pNotes->Add(noteDroppedLine, m_nLine, m_line).nReason = nReason;
}

template <bool kNoting>
void CBill::PieceParser<kNoting>::NoteWord(TextNoteKind nKind, std::string_view word, float fRead) {
  m_pNotes->Add(nKind, m_nLine, m_line, word).fRead = fRead;
}

template <bool kNoting>
void CBill::PieceParser<kNoting>::NoteItem(const Tokens& tok, std::string_view line, float fCost) {
  if (IsImpossibleDay(ExpandYear(ReadInt(tok[4])), MonthFromName(tok[3]), ReadInt(tok[2])))
    NoteWord(noteImpossibleDate, tok[2], 0.0f);
  const std::string_view word = ItemAmountWord(line);
  if (!IsPlainDecimal(word))
    NoteWord(noteAmountNotPlain, word, fCost);
  else if (static_cast<float>(AtoF(word)) != fCost)
    NoteWord(noteAmountMisread, word, fCost);
}

template <bool kNoting>
void CBill::PieceParser<kNoting>::NoteUsage(const Tokens& tok, int nYear, int nMonth, int nDay,
                                            std::string_view costText, float fCost) {
  if (IsImpossibleDay(ExpandYear(nYear), nMonth, nDay))
    NoteWord(noteImpossibleDate, tok[2], 0.0f);
  if (SaturatesInt(tok[7]))
    NoteWord(noteDurationSaturates, tok[7], static_cast<float>(ReadInt(tok[7])));
  if (!IsPlainDecimal(costText))
    NoteWord(noteAmountNotPlain, costText, fCost);
}

template <bool kNoting>
void CBill::PieceParser<kNoting>::NoteStated(size_t nKeyword, std::string_view line) {
  m_pNotes->stated[nKeyword] = {m_nLine, std::string(WithoutLf(line))};
}

template <bool kNoting> void CBill::PieceParser<kNoting>::NoteIgnored(std::string_view line) {
  if (StartsLikeADate(line))
    NoteDropped(dropDateLike);
}

TextNote& TextBillNotes::Add(TextNoteKind nKind, int nLine, std::string_view text,
                             std::string_view word) {
  text = WithoutLf(text);
  TextNote& note = notes.emplace_back();
  note.nKind = nKind;
  note.nLine = nLine;
  note.nTextAt = texts.size();
  note.nTextSize = static_cast<uint16_t>(std::min<size_t>(text.size(), UINT16_MAX));
  if (word.data() >= text.data() && word.data() + word.size() <= text.data() + text.size()) {
    note.nWordAt = static_cast<uint16_t>(word.data() - text.data());
    note.nWordSize = static_cast<uint16_t>(word.size());
  }
  texts.append(text.substr(0, note.nTextSize));
  return note;
}

// The parse with notes, which counts the lines as it goes and tells the
// notes what it meets; after a stop it reads on, only to see what it leaves.
void CBill::ReadNoting(CTextReader& file, TextBillNotes& notes) {
  const int nBillMonth = BillMonthOf(m_timeMonth);
  PieceParser<true> parser(*this, nBillMonth);
  parser.SetNotes(&notes);
  // A piece that starts a line gives the line number; the later pieces of a
  // long line keep it.
  bool bLineStart = true;
  const auto count = [&notes, &bLineStart](std::string_view piece) {
    if (bLineStart)
      ++notes.nLines;
    bLineStart = !piece.empty() && piece.back() == '\n';
  };
  std::string_view piece;
  CBillLine line;
  while (file.ReadPiece(piece)) {
    count(piece);
    parser.SetLine(notes.nLines);
    switch (parser.Parse(piece, line)) {
    case Outcome::line:
      AddParsedLine(std::move(line));
      break;
    case Outcome::stop:
      notes.nStopLine = notes.nLines;
      notes.strStopText = std::string(WithoutLf(piece));
      for (int nCounted = notes.nLines; file.ReadPiece(piece);) {
        count(piece);
        if (WouldBeRead(piece, nBillMonth, notes.bUnreadAmounts) && nCounted != notes.nLines) {
          nCounted = notes.nLines;
          if (notes.nUnreadLines++ == 0)
            notes.nFirstUnreadLine = notes.nLines;
        }
      }
      notes.nLines = notes.nStopLine;
      return;
    default:
      break;
    }
  }
}

} // namespace wyn
