// SPDX-License-Identifier: MIT
// The reader of single pieces of the text bill (CBill::PieceParser) with its
// helpers, shared by the bill's own parse (bill_parser.cpp) and the parse
// that notes what it meets for the bill check (bill_parser_notes.cpp); each
// of the two files makes its own variant of it, so that the first is
// compiled as if the second did not exist. Included by those two only.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "bill/summary_keywords.h"
#include "bill/text_notes.h"
#include "bill/time_index.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/time.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace wyn {

namespace {

// The set bits of each byte value, lowest first (the rest 0), and how many.
struct BytePositions {
  std::array<std::array<uint8_t, 8>, 256> positions{};
  std::array<uint8_t, 256> counts{};
};

constexpr BytePositions MakeBytePositions() {
  BytePositions table;
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned bit = 0; bit < 8; ++bit)
      if (b >> bit & 1)
        table.positions[b][table.counts[b]++] = static_cast<uint8_t>(bit);
  return table;
}

constexpr BytePositions kBytePositions = MakeBytePositions();

// Tokens of a line split at runs of " :\t\n", as strtok gives them; only the
// first few are ever needed. The line is a piece of the text (at most
// CTextReader::kMaxPiece bytes), so offsets fit in 16 bits.
class Tokens {
public:
  explicit Tokens(std::string_view line) : m_pLine(line.data()) {
    static_assert(CTextReader::kMaxPiece <= UINT16_MAX);
    assert(line.size() <= UINT16_MAX);
    // A bit per byte that is a delimiter, 64 bytes at a time; where a byte
    // differs in that from the byte before, a token starts or ends, and
    // starts and ends alternate. The edges of a block are written out eight
    // bits of it at a time, from a table, until the tokens needed are found.
    const size_t n = line.size();
    size_t nEdges = 0;
    uint64_t inToken = 0; // the byte before the block belongs to a token
    for (size_t base = 0; base < n; base += 64) {
      const size_t width = n - base < 64 ? n - base : 64;
      uint64_t delimiters = DelimiterMask(line.data() + base, width);
      if (width < 64)
        delimiters |= ~uint64_t{0} << width; // beyond the end counts as a delimiter
      const uint64_t tokenBytes = ~delimiters;
      uint64_t edges = tokenBytes ^ (tokenBytes << 1 | inToken);
      inToken = tokenBytes >> 63;
      for (size_t at = base; edges != 0; at += 8, edges >>= 8) {
        const auto bits = static_cast<uint8_t>(edges);
#ifdef __SSE2__
        // All eight entries are written, those beyond the count too: the
        // array has room for them, and the next byte's entries overwrite them.
        const __m128i offsets = _mm_add_epi16(
            _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBytePositions.positions[bits].data())),
                _mm_setzero_si128()),
            _mm_set1_epi16(static_cast<short>(at)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_edges[nEdges]), offsets);
#else
        for (size_t i = 0; i < 8; ++i)
          m_edges[nEdges + i] = static_cast<uint16_t>(at + kBytePositions.positions[bits][i]);
#endif
        nEdges += kBytePositions.counts[bits];
      }
      if (nEdges >= 2 * kMaxTokens || width < 64)
        break;
    }
    if (nEdges % 2 != 0)
      m_edges[nEdges++] = static_cast<uint16_t>(n); // the last token runs to the end
    m_count = std::min(nEdges / 2, kMaxTokens);
  }

  // Token n counted from 1; a missing token reads as empty text.
  std::string_view operator[](size_t n) const {
    return n - 1 < m_count ? std::string_view(m_pLine + m_edges[2 * n - 2],
                                              m_edges[2 * n - 1] - m_edges[2 * n - 2])
                           : "";
  }

private:
  static constexpr size_t kMaxTokens = 13;

  static uint64_t DelimiterMask(const char* p, size_t width) {
    uint64_t mask = 0;
#ifdef __SSE2__
    const auto hits = [](const char* q) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':'))),
          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))))));
    };
    size_t i = 0;
    for (; i + 16 <= width; i += 16)
      mask |= hits(p + i) << i;
    if (i < width && width >= 16) {
      // The last 16 bytes again, of which the ones not yet seen count.
      mask |= hits(p + width - 16) >> (16 - (width - i)) << i;
      i = width;
    }
    for (; i < width; ++i)
      mask |= static_cast<uint64_t>(IsDelimiter(p[i])) << i;
#else
    for (size_t i = 0; i < width; ++i)
      mask |= static_cast<uint64_t>(IsDelimiter(p[i])) << i;
#endif
    return mask;
  }

  static bool IsDelimiter(char c) { return c == ' ' || c == ':' || c == '\t' || c == '\n'; }

  // Left unset beyond m_count: a line is split a million times.
  const char* m_pLine;
  // Where tokens start and end, in turn: a block adds at most 64 to fewer
  // than the edges of kMaxTokens, and its last eight bits write eight.
  std::array<uint16_t, 2 * kMaxTokens - 1 + 64 + 8> m_edges;
  size_t m_count;
};

// Whether the line may hold one of the texts the header and addressee tests
// look for ("admin program", "Nickname:", a bar). A line without the byte
// pairs "ad" and "Ni" and without a bar holds none of them, and nearly every
// line of a bill is such a line: one pass over it spares the searches.
bool MayHoldHeaderText(std::string_view line) {
  const char* p = line.data();
  const size_t n = line.size();
#ifdef __SSE2__
  if (n >= 16) {
    // Each chunk beside the 16 bytes one back, which puts a pair's first
    // byte in the lane of its second; the first chunk has no byte before it.
    const auto load = [](const char* q) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    const auto chunkHolds = [](__m128i bytes, __m128i before) {
      const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      const __m128i hits =
          _mm_or_si128(is(bytes, '|'), _mm_or_si128(_mm_and_si128(is(before, 'a'), is(bytes, 'd')),
                                                    _mm_and_si128(is(before, 'N'), is(bytes, 'i'))));
      return _mm_movemask_epi8(hits) != 0;
    };
    const __m128i first = load(p);
    if (chunkHolds(first, _mm_slli_si128(first, 1)))
      return true;
    size_t i = 16;
    for (; i + 16 <= n; i += 16)
      if (chunkHolds(load(p + i), load(p + i - 1)))
        return true;
    // The last 16 bytes again: a byte seen twice adds no false pair.
    return i < n && chunkHolds(load(p + n - 16), load(p + n - 17));
  }
#endif
  bool bAfterA = false, bAfterN = false; // the byte before i is 'a' / 'N'
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '|' || (bAfterA && c == 'd') || (bAfterN && c == 'i'))
      return true;
    bAfterA = c == 'a';
    bAfterN = c == 'N';
  }
  return false;
}

// " *" or " !" in the text (the last three characters of a line).
bool HasItemMark(std::string_view tail) {
  for (size_t i = 0; i + 1 < tail.size(); ++i)
    if (tail[i] == ' ' && (tail[i + 1] == '*' || tail[i + 1] == '!'))
      return true;
  return false;
}

bool StartsWithDigit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

std::string_view Right(std::string_view s, size_t n) {
  return n >= s.size() ? s : s.substr(s.size() - n);
}

std::string_view Mid(std::string_view s, size_t start, size_t n = std::string_view::npos) {
  return start >= s.size() ? std::string_view() : s.substr(start, n);
}

// The text without its last character (the line's LF when it has one).
std::string_view DropLast(std::string_view s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

// Position of the first occurrence, or -1.
long Find(std::string_view line, std::string_view what) {
  const size_t p = line.find(what);
  return p == std::string_view::npos ? -1 : static_cast<long>(p);
}

// AtoI of a token. The fields of a usage line are short runs of digits,
// which are read here without the general routine's sign and space rules.
[[gnu::always_inline]] inline int ReadInt(std::string_view token) {
  // Two digits, as most fields have, at once.
  if (token.size() == 2) {
    const unsigned tens = static_cast<unsigned char>(token[0]) - unsigned{'0'};
    const unsigned ones = static_cast<unsigned char>(token[1]) - unsigned{'0'};
    if (tens <= 9 && ones <= 9)
      return static_cast<int>(tens * 10 + ones);
  }
  if (token.empty() || token.size() > 9)
    return AtoI(token);
  int value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9')
      return AtoI(token);
    value = value * 10 + (c - '0');
  }
  return value;
}

float Amount(std::string_view text) { return static_cast<float>(AtoFAmount(text)); }

// What reading one piece of the file gave.
enum class Outcome {
  none, // nothing for the line array (ignored, dropped, or a header text taken)
  line, // a line for CBill::AddParsedLine
  stop, // a usage line of another month: the bill ends before it
};

// The bill's month, 1..12, as usage lines are compared with it; -1 without one.
int BillMonthOf(CTime timeMonth) {
  try {
    return timeMonth.GetLocalTime().nMonth;
  } catch (const CTimeError&) {
    return -1;
  }
}

// A line takes 40 bytes or more of the text (in practice 50), so this many
// lines are reserved ahead for a text of that size: reserved pages cost
// nothing until used.
size_t ExpectedLines(uint64_t nBytes) {
  constexpr uint64_t kMinLineBytes = 40;
  constexpr uint64_t kMaxReservedLines = uint64_t{1} << 24;
  return static_cast<size_t>(std::min(nBytes / kMinLineBytes, kMaxReservedLines));
}

} // namespace

template <class Fn> void CBill::RunParse(uint64_t nBytes, Fn&& parse) {
  struct IndexReset {
    std::unique_ptr<TimeIndex>& index;
    ~IndexReset() { index.reset(); }
  } indexReset{m_pTimeIndex};
  try {
    m_pLines->reserve(m_pLines->size() + ExpectedLines(nBytes));
  } catch (const std::bad_alloc&) {
    // Then the vector grows as lines come.
  }
  // The lines read before a read error stay, those for the front among them.
  const auto putFrontLines = [this] {
    m_pLines->insert(m_pLines->begin(), std::make_move_iterator(m_frontLines.rbegin()),
                     std::make_move_iterator(m_frontLines.rend()));
    std::vector<CBillLine>().swap(m_frontLines);
  };
  try {
    parse();
  } catch (...) {
    putFrontLines();
    throw;
  }
  putFrontLines();
}

// Reads single pieces of the text bill, in file order: it takes the header
// texts, the addressees and the amounts into the bill and keeps the state of
// the addressee rules, and gives back the lines it makes.
//
// With kNoting, it also tells a TextBillNotes what it meets; the parser of a
// bill opened to be printed is compiled without a trace of that.
template <bool kNoting> class CBill::PieceParser {
public:
  PieceParser(CBill& bill, int nBillMonth)
      : m_bill(bill), m_nBillMonth(nBillMonth),
        m_nPackedBillMonth(nBillMonth >= 1 && nBillMonth <= 12
                               ? PackLower3(kMonthAbbreviations[static_cast<size_t>(nBillMonth)])
                               : 0) {}

  // Sets every field of result when it makes a line (Outcome::line).
  Outcome Parse(std::string_view line, CBillLine& result);

  // Notes of what is read go to pNotes (kNoting only), each piece counted as a piece of
  // line nLine (SetLine before each Parse).
  void SetNotes(TextBillNotes* pNotes) { m_pNotes = pNotes; }
  void SetLine(int nLine) { m_nLine = nLine; }

private:
  Outcome ParseUsage(const Tokens& tok, CBillLine& result);
  // The description of a usage line, shared with the lines before it that
  // had the same: a bill repeats a few words on nearly every line.
  const SharedText& SharedWord(std::string_view word) {
    for (const SharedText& known : m_words)
      if (known == word)
        return known;
    SharedText& slot = m_words[m_nNextWord];
    m_nNextWord = (m_nNextWord + 1) % m_words.size();
    return slot = SharedText(word);
  }
  void NoteDropped(TextDropReason nReason);
  void NoteWord(TextNoteKind nKind, std::string_view word, float fRead);
  void NoteItem(const Tokens& tok, std::string_view line, float fCost);
  void NoteUsage(const Tokens& tok, int nYear, int nMonth, int nDay, std::string_view costText,
                 float fCost);
  void NoteStated(size_t nKeyword, std::string_view line);
  void NoteIgnored(std::string_view line);

  CBill& m_bill;
  int m_nBillMonth;
  // The bill month's name as MonthFromName compares it (0, which no text
  // gives, without a month): nearly every usage line names it.
  uint32_t m_nPackedBillMonth;
  bool m_bNoNicknameYet = true;
  int m_nAddressLines = 0;
  CLocalTimeConverter m_timeConverter;
  std::array<SharedText, 4> m_words; // the last words met, in turn
  size_t m_nNextWord = 0;
  // Null unless the caller asks what the parse met; then the piece being
  // read and its line.
  TextBillNotes* m_pNotes = nullptr;
  std::string_view m_line;
  int m_nLine = 0;
};

template <bool kNoting>
Outcome CBill::PieceParser<kNoting>::Parse(std::string_view line, CBillLine& result) {
  if constexpr (kNoting)
    m_line = line;
  if (MayHoldHeaderText(line)) {
    // 1. Forums download date.
    if (const long p = Find(line, "admin program"); p > 0) {
      m_bill.m_strForumsDownloaded = std::string(DropLast(Mid(line, static_cast<size_t>(p) + 14)));
      return Outcome::none;
    }

    // 2. Nickname line: nine characters from two after the first colon.
    // (Both spellings contain "Nickname:", which most lines lack.)
    if (line.find("Nickname:") != std::string_view::npos &&
        (Find(line, "Zan Nickname:") >= 0 || Find(line, "ZAN Nickname:") >= 0)) {
      const size_t c = line.find(':');
      m_bill.m_strNickname = std::string(Mid(line, c + 2, 9));
      m_bNoNicknameYet = false;
      return Outcome::none;
    }

    // 3. Addressee line, left column (before the nickname line). Both
    // addressee forms need a bar, which most lines lack; whether a line with
    // one is an addressee depends on the lines before it.
    const bool bHasBar = line.find('|') != std::string_view::npos;
    if (const long p = bHasBar ? Find(line, " | ") : -1;
        m_bNoNicknameYet && p > 0 && m_nAddressLines < 5) {
      m_bill.m_strAddress[static_cast<size_t>(m_nAddressLines++)] =
          std::string(line.substr(0, static_cast<size_t>(p) - 1));
      return Outcome::none;
    }

    // 4. Addressee line, right column.
    if (const long p = bHasBar ? Find(line, "|") : -1; p > 0 && m_nAddressLines < 5) {
      m_bill.m_strAddress[static_cast<size_t>(m_nAddressLines++)] =
          std::string(Mid(line, static_cast<size_t>(p) + 1, 30));
      if (const long q = Find(line, "Nickname"); q > 0)
        m_bill.m_strNickname = std::string(DropLast(Mid(line, static_cast<size_t>(q) + 9)));
      return Outcome::none;
    }
  }

  // 5. Itemised charge: " *" or " !" in the last three characters.
  if (HasItemMark(Right(line, 3))) {
    const Tokens tok(line);
    try {
      result.m_time = m_timeConverter.FromLocal(ExpandYear(ReadInt(tok[4])), MonthFromName(tok[3]),
                                                ReadInt(tok[2]), ReadInt(tok[5]), ReadInt(tok[6]), 0);
    } catch (const CTimeError&) {
      if constexpr (kNoting)
        NoteDropped(dropNoTime);
      return Outcome::none; // date fields that form no time: the line is dropped
    }
    result.m_span = CTimeSpan(0);
    result.m_strText = TrimSpaces(std::string(Mid(line, 20, 48)));
    result.m_nKind = kindItem;
    result.m_fCost = Amount(Right(line, 10));
    if constexpr (kNoting)
      NoteItem(tok, line, result.m_fCost);
    return Outcome::line;
  }

  // 6. Usage line: the first token is a weekday abbreviation.
  const Tokens tok(line);
  if (DayOfWeekIndex(tok[1]) > 0)
    return ParseUsage(tok, result);

  // 7. Summary amount, right-aligned in the last seven columns.
  for (size_t k = 0; k < kSummaryKeywords.size(); ++k) {
    const SummaryKeyword& keyword = kSummaryKeywords[k];
    if (Find(line, keyword.text) > 0) {
      m_bill.*keyword.field = Amount(Right(line, kSummaryAmountChars));
      if constexpr (kNoting)
        NoteStated(k, line);
      return Outcome::none;
    }
  }
  // 8. Any other line is ignored.
  if constexpr (kNoting)
    NoteIgnored(line);
  return Outcome::none;
}

template <bool kNoting>
Outcome CBill::PieceParser<kNoting>::ParseUsage(const Tokens& tok, CBillLine& result) {
  const int nDay = ReadInt(tok[2]);
  const std::string_view monthName = tok[3];
  const int nMonth = monthName.size() >= 3 && (PackBytes3(monthName) | 0x202020) == m_nPackedBillMonth
                         ? m_nBillMonth
                         : MonthFromName(monthName);
  const int nYear = ReadInt(tok[4]);
  const int nHour = ReadInt(tok[5]);
  const int nMinute = ReadInt(tok[6]);
  const int nDuration = ReadInt(tok[7]);

  // The first usage line of another month ends the bill.
  if (nMonth != m_nBillMonth)
    return Outcome::stop;

  // Lines of an unknown rate are dropped; finding that first saves making
  // their time.
  const std::string_view rate = tok[9];
  int nKind;
  float fCost;
  std::string_view costText; // for the notes
  if (EqualsLowerWord(rate, "cheap") || EqualsLowerWord(rate, "peak")) {
    nKind = EqualsLowerWord(rate, "cheap") ? kindCheap : kindPeak;
    costText = tok[10];
    fCost = Amount(costText);
  } else if (EqualsLowerWord(rate, "zan")) {
    const std::string_view s1 = tok[10], s2 = tok[11], s3 = tok[12];
    if (EqualsLowerWord(s1, "conferencing")) {
      if (!StartsWithDigit(s3)) {
        if constexpr (kNoting)
          NoteDropped(dropNoCost);
        return Outcome::none;
      }
      // Weekend by the exact first token, weekdays by the peak hours.
      if (tok[1] == "Sun" || tok[1] == "Sat")
        nKind = kindCheap;
      else
        nKind = (nHour >= 8 && nHour <= 16) ? kindPeak : kindCheap;
      costText = s3;
      fCost = Amount(costText);
    } else if (EqualsLowerWord(s1, "internet") && EqualsLowerWord(s2, "total")) {
      nKind = kindInternetTotal;
      costText = tok[13];
      fCost = Amount(costText);
    } else if (EqualsLowerWord(s1, "internet") && StartsWithDigit(s2)) {
      nKind = kindInternet;
      costText = s2;
      fCost = Amount(costText);
    } else {
      if constexpr (kNoting)
        NoteDropped(dropUnknownZan);
      return Outcome::none;
    }
  } else {
    if constexpr (kNoting)
      NoteDropped(dropUnknownRate);
    return Outcome::none;
  }

  CTime time;
  try {
    time = m_timeConverter.FromLocal(ExpandYear(nYear), nMonth, nDay, nHour, nMinute, 0);
  } catch (const CTimeError&) {
    if constexpr (kNoting)
      NoteDropped(dropNoTime);
    return Outcome::none; // fields that form no time: the line is dropped
  }
  if constexpr (kNoting)
    NoteUsage(tok, nYear, nMonth, nDay, costText, fCost);
  result.m_time = time;
  result.m_span = CTimeSpan(static_cast<int64_t>(nDuration) * 60);
  result.m_strText = SharedWord(tok[8]);
  result.m_nKind = nKind;
  result.m_fCost = fCost;
  return Outcome::line;
}

} // namespace wyn
