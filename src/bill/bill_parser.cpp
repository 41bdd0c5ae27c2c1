// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "bill/calendar.h"
#include "bill/summary_keywords.h"
#include "bill/text_notes.h"
#include "bill/time_index.h"
#include "bill/time_set.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/thread.h"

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

// What reading one piece of the file gave.
enum class Outcome {
  none,     // nothing for the line array (ignored, dropped, or a header text taken)
  line,     // a line for CBill::AddParsedLine
  stop,     // a usage line of another month: the bill ends before it
  deferred, // read again in file order: the line's reading depends on or changes
            // what earlier lines left (a worker thread cannot know that)
};

// What a worker thread read from its part, in file order: its lines, the
// pieces it deferred and where it stopped. The thread that puts the lines
// into the bill takes the entries as they are published, while the worker
// reads on.
struct PartResult {
  // 16 bytes, as there is one for nearly every line of the part: the line,
  // and one word with its start time (0 to CTime::kMaxSeconds), kind and
  // flag, or with a deferred piece's address.
  class Entry {
  public:
    enum class Type : uint8_t { line, deferred, stop };

    static Entry Line(std::unique_ptr<CBillLine> line, int64_t time, int nKind, bool bRepeats) {
      return Entry(std::move(line), static_cast<uint64_t>(time) << 8 |
                                        static_cast<uint64_t>(nKind) << 3 |
                                        uint64_t{bRepeats} << 2 | uint64_t(Type::line));
    }
    static Entry Deferred(const std::string* pPiece) {
      return Entry(nullptr, reinterpret_cast<uintptr_t>(pPiece) | uint64_t(Type::deferred));
    }
    static Entry Stop() { return Entry(nullptr, uint64_t(Type::stop)); }

    Type GetType() const { return static_cast<Type>(m_packed & 3); }
    // An internet line whose start time an earlier line of the same part
    // has: the duplicate test drops it whatever came before the part, and
    // the part has dropped it.
    bool RepeatsPartTime() const { return (m_packed >> 2 & 1) != 0; }
    int GetKind() const { return static_cast<int>(m_packed >> 3 & 7); }
    int64_t GetTime() const { return static_cast<int64_t>(m_packed >> 8); }
    const std::string& GetPiece() const {
      return *reinterpret_cast<const std::string*>(m_packed & ~uint64_t{7});
    }

    std::unique_ptr<CBillLine> line; // null for a line the part dropped

  private:
    Entry(std::unique_ptr<CBillLine> p, uint64_t packed) : line(std::move(p)), m_packed(packed) {}

    uint64_t m_packed;
  };
  static_assert(CTime::kMaxSeconds < int64_t{1} << 55 && kindInternetTotal < 8 &&
                alignof(std::string) >= 4);

  // Entries go into the room reserved before the worker starts, which never
  // moves, so published entries can be read while the worker adds more;
  // entries beyond it go to the overflow, read once the worker has ended.
  std::vector<Entry> entries;
  std::vector<Entry> overflow;
  std::deque<std::string> pieces; // adding one moves none
  // The number of entries published, with kDone once the worker has ended;
  // error is then set when the part ended with one, after its entries.
  std::atomic<uint64_t> published{0};
  std::exception_ptr error;
  // Start times of the part's lines so far, kept from the part's first
  // internet line on (the bill's own duplicate index starts there too).
  std::unique_ptr<TimeSet> pTimes;
  CTime timeMonth; // the bill's month, which most start times fall in
  size_t nUnpublished = 0;

  static constexpr uint64_t kDone = uint64_t{1} << 63;
  static constexpr size_t kPublishEvery = 1024;

  Entry& At(size_t nPos) {
    return nPos < entries.capacity() ? entries[nPos] : overflow[nPos - entries.capacity()];
  }

  void AddLine(std::unique_ptr<CBillLine> line) {
    const int64_t time = line->m_time.GetTime();
    const int nKind = line->m_nKind;
    bool bRepeats = false;
    if (nKind == kindInternet && !pTimes) {
      pTimes = std::make_unique<TimeSet>(MonthStartTimes(timeMonth));
      for (const std::vector<Entry>* pSegment : {&entries, &overflow})
        for (const Entry& earlier : *pSegment)
          if (earlier.GetType() == Entry::Type::line)
            pTimes->Insert(earlier.GetTime());
    }
    if (pTimes) {
      bRepeats = nKind == kindInternet && pTimes->Contains(time);
      pTimes->Insert(time);
    }
    if (bRepeats)
      line.reset();
    Push(Entry::Line(std::move(line), time, nKind, bRepeats));
  }

  void AddDeferred(std::string_view piece) {
    pieces.emplace_back(piece);
    Push(Entry::Deferred(&pieces.back()));
  }

  void AddStop() { Push(Entry::Stop()); }

  void Push(Entry&& entry) {
    if (entries.size() < entries.capacity())
      entries.push_back(std::move(entry));
    else
      overflow.push_back(std::move(entry));
    if (++nUnpublished == kPublishEvery)
      Publish(false);
  }

  void Publish(bool bDone) {
    published.store(entries.size() | (bDone ? kDone : 0), std::memory_order_release);
    published.notify_one();
    nUnpublished = 0;
  }
};

} // namespace

// Reads single pieces of the text bill. With the bill, it also takes the
// header texts, the addressees and the amounts and keeps the state of the
// addressee rules; without it (on a worker thread) every piece that would
// need or change those comes back deferred.
class CBill::PieceParser {
public:
  // The lines are made in pLineMemory.
  PieceParser(CBill* pBill, int nBillMonth, std::pmr::monotonic_buffer_resource* pLineMemory)
      : m_pBill(pBill), m_pLineMemory(pLineMemory), m_nBillMonth(nBillMonth),
        m_nPackedBillMonth(nBillMonth >= 1 && nBillMonth <= 12
                               ? PackLower3(kMonthAbbreviations[static_cast<size_t>(nBillMonth)])
                               : 0) {}

  Outcome Parse(std::string_view line, std::unique_ptr<CBillLine>& result);

  // Notes of what is read goes to pNotes, each piece counted as a piece of
  // line nLine (SetLine before each Parse).
  void SetNotes(TextBillNotes* pNotes) { m_pNotes = pNotes; }
  void SetLine(int nLine) { m_nLine = nLine; }

private:
  Outcome ParseUsage(const Tokens& tok, std::unique_ptr<CBillLine>& result);
  void NoteDropped(TextDropReason nReason);
  void NoteWord(TextNoteKind nKind, std::string_view word, float fRead);
  void NoteItem(const Tokens& tok, std::string_view line, float fCost);
  void NoteUsage(const Tokens& tok, int nYear, int nMonth, int nDay, std::string_view costText,
                 float fCost);

  CBill* m_pBill;
  std::pmr::monotonic_buffer_resource* m_pLineMemory;
  int m_nBillMonth;
  // The bill month's name as MonthFromName compares it (0, which no text
  // gives, without a month): nearly every usage line names it.
  uint32_t m_nPackedBillMonth;
  bool m_bNoNicknameYet = true;
  int m_nAddressLines = 0;
  CLocalTimeConverter m_timeConverter;
  // Null unless the caller asks what the parse met; then the piece being
  // read and its line.
  TextBillNotes* m_pNotes = nullptr;
  std::string_view m_line;
  int m_nLine = 0;
};

void CBill::PieceParser::NoteDropped(TextDropReason nReason) {
  m_pNotes->Add(noteDroppedLine, m_nLine, m_line).nReason = nReason;
}

void CBill::PieceParser::NoteWord(TextNoteKind nKind, std::string_view word, float fRead) {
  m_pNotes->Add(nKind, m_nLine, m_line, word).fRead = fRead;
}

void CBill::PieceParser::NoteItem(const Tokens& tok, std::string_view line, float fCost) {
  if (IsImpossibleDay(ExpandYear(ReadInt(tok[4])), MonthFromName(tok[3]), ReadInt(tok[2])))
    NoteWord(noteImpossibleDate, tok[2], 0.0f);
  const std::string_view word = ItemAmountWord(line);
  if (!IsPlainDecimal(word))
    NoteWord(noteAmountNotPlain, word, fCost);
  else if (static_cast<float>(AtoF(word)) != fCost)
    NoteWord(noteAmountMisread, word, fCost);
}

void CBill::PieceParser::NoteUsage(const Tokens& tok, int nYear, int nMonth, int nDay,
                                   std::string_view costText, float fCost) {
  if (IsImpossibleDay(ExpandYear(nYear), nMonth, nDay))
    NoteWord(noteImpossibleDate, tok[2], 0.0f);
  if (SaturatesInt(tok[7]))
    NoteWord(noteDurationSaturates, tok[7], static_cast<float>(ReadInt(tok[7])));
  if (!IsPlainDecimal(costText))
    NoteWord(noteAmountNotPlain, costText, fCost);
}

Outcome CBill::PieceParser::Parse(std::string_view line, std::unique_ptr<CBillLine>& result) {
  if (m_pNotes)
    m_line = line;
  if (MayHoldHeaderText(line)) {
    // 1. Forums download date.
    if (const long p = Find(line, "admin program"); p > 0) {
      if (!m_pBill)
        return Outcome::deferred;
      m_pBill->m_strForumsDownloaded = std::string(DropLast(Mid(line, static_cast<size_t>(p) + 14)));
      return Outcome::none;
    }

    // 2. Nickname line: nine characters from two after the first colon.
    // (Both spellings contain "Nickname:", which most lines lack.)
    if (line.find("Nickname:") != std::string_view::npos &&
        (Find(line, "Zan Nickname:") >= 0 || Find(line, "ZAN Nickname:") >= 0)) {
      if (!m_pBill)
        return Outcome::deferred;
      const size_t c = line.find(':');
      m_pBill->m_strNickname = std::string(Mid(line, c + 2, 9));
      m_bNoNicknameYet = false;
      return Outcome::none;
    }

    // 3. Addressee line, left column (before the nickname line). Both
    // addressee forms need a bar, which most lines lack; whether a line with
    // one is an addressee depends on the lines before it.
    const bool bHasBar = line.find('|') != std::string_view::npos;
    if (bHasBar && !m_pBill)
      return Outcome::deferred;
    if (const long p = bHasBar ? Find(line, " | ") : -1;
        m_bNoNicknameYet && p > 0 && m_nAddressLines < 5) {
      m_pBill->m_strAddress[static_cast<size_t>(m_nAddressLines++)] =
          std::string(line.substr(0, static_cast<size_t>(p) - 1));
      return Outcome::none;
    }

    // 4. Addressee line, right column.
    if (const long p = bHasBar ? Find(line, "|") : -1; p > 0 && m_nAddressLines < 5) {
      m_pBill->m_strAddress[static_cast<size_t>(m_nAddressLines++)] =
          std::string(Mid(line, static_cast<size_t>(p) + 1, 30));
      if (const long q = Find(line, "Nickname"); q > 0)
        m_pBill->m_strNickname = std::string(DropLast(Mid(line, static_cast<size_t>(q) + 9)));
      return Outcome::none;
    }
  }

  // 5. Itemised charge: " *" or " !" in the last three characters.
  if (HasItemMark(Right(line, 3))) {
    const Tokens tok(line);
    std::unique_ptr<CBillLine> item(new (m_pLineMemory) CBillLine());
    item->m_nKind = kindItem;
    try {
      item->m_time = m_timeConverter.FromLocal(ExpandYear(ReadInt(tok[4])), MonthFromName(tok[3]),
                                      ReadInt(tok[2]), ReadInt(tok[5]), ReadInt(tok[6]), 0);
    } catch (const CTimeError&) {
      if (m_pNotes)
        NoteDropped(dropNoTime);
      return Outcome::none; // date fields that form no time: the line is dropped
    }
    item->m_strText = TrimSpaces(std::string(Mid(line, 20, 48)));
    item->m_fCost = Amount(Right(line, 10));
    if (m_pNotes)
      NoteItem(tok, line, item->m_fCost);
    result = std::move(item);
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
      if (!m_pBill)
        return Outcome::deferred;
      m_pBill->*keyword.field = Amount(Right(line, kSummaryAmountChars));
      if (m_pNotes)
        m_pNotes->stated[k] = {m_nLine, std::string(WithoutLf(line))};
      return Outcome::none;
    }
  }
  // 8. Any other line is ignored.
  if (m_pNotes && StartsLikeADate(line))
    NoteDropped(dropDateLike);
  return Outcome::none;
}

Outcome CBill::PieceParser::ParseUsage(const Tokens& tok, std::unique_ptr<CBillLine>& result) {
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
  std::string_view costText;
  if (EqualsLowerWord(rate, "cheap") || EqualsLowerWord(rate, "peak")) {
    nKind = EqualsLowerWord(rate, "cheap") ? kindCheap : kindPeak;
    costText = tok[10];
  } else if (EqualsLowerWord(rate, "zan")) {
    const std::string_view s1 = tok[10], s2 = tok[11], s3 = tok[12];
    if (EqualsLowerWord(s1, "conferencing")) {
      if (!StartsWithDigit(s3)) {
        if (m_pNotes)
          NoteDropped(dropNoCost);
        return Outcome::none;
      }
      // Weekend by the exact first token, weekdays by the peak hours.
      if (tok[1] == "Sun" || tok[1] == "Sat")
        nKind = kindCheap;
      else
        nKind = (nHour >= 8 && nHour <= 16) ? kindPeak : kindCheap;
      costText = s3;
    } else if (EqualsLowerWord(s1, "internet") && EqualsLowerWord(s2, "total")) {
      nKind = kindInternetTotal;
      costText = tok[13];
    } else if (EqualsLowerWord(s1, "internet") && StartsWithDigit(s2)) {
      nKind = kindInternet;
      costText = s2;
    } else {
      if (m_pNotes)
        NoteDropped(dropUnknownZan);
      return Outcome::none;
    }
  } else {
    if (m_pNotes)
      NoteDropped(dropUnknownRate);
    return Outcome::none;
  }
  const float fCost = Amount(costText);

  CTime time;
  try {
    time = m_timeConverter.FromLocal(ExpandYear(nYear), nMonth, nDay, nHour, nMinute, 0);
  } catch (const CTimeError&) {
    if (m_pNotes)
      NoteDropped(dropNoTime);
    return Outcome::none; // fields that form no time: the line is dropped
  }
  if (m_pNotes)
    NoteUsage(tok, nYear, nMonth, nDay, costText, fCost);
  std::unique_ptr<CBillLine> usage(new (m_pLineMemory) CBillLine());
  usage->m_time = time;
  usage->m_span = CTimeSpan(static_cast<int64_t>(nDuration) * 60);
  usage->m_strText.assign(tok[8]);
  usage->m_nKind = nKind;
  usage->m_fCost = fCost;
  result = std::move(usage);
  return Outcome::line;
}

void CBill::AddParsedLine(std::unique_ptr<CBillLine> line) {
  switch (line->m_nKind) {
  case kindInternetTotal:
    m_bHasInternetTotal = true;
    PrependLine(std::move(line));
    break;
  case kindInternet:
    // Set also when the line turns out to be a duplicate.
    m_bHasInternetLines = true;
    AddLineIfNewTime(std::move(line));
    break;
  default:
    AppendLine(std::move(line));
    break;
  }
}

namespace {

int BillMonthOf(CTime timeMonth) {
  try {
    return timeMonth.GetLocalTime().nMonth;
  } catch (const CTimeError&) {
    return -1;
  }
}

// More lines than this are not reserved for a part ahead of reading it.
constexpr uint64_t kMaxReservedLines = uint64_t{1} << 24;

// A worker checks now and then whether an earlier part has ended the bill.
constexpr unsigned kCancelCheckPieces = 4096;

} // namespace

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

void CBill::ParseBillText(CTextReader& file, TextBillNotes* pNotes) {
  if (pNotes) {
    ParseBillTextNoting(file, *pNotes);
    return;
  }
  CTextReader* parts[] = {&file};
  ParseBillTextParts(parts);
}

// The parse of one thread, which counts the lines as it goes and tells the
// notes what it meets; after a stop it reads on, only to see what it leaves.
void CBill::ParseBillTextNoting(CTextReader& file, TextBillNotes& notes) {
  struct IndexReset {
    std::unique_ptr<TimeIndex>& index;
    ~IndexReset() { index.reset(); }
  } indexReset{m_pTimeIndex};

  const int nBillMonth = BillMonthOf(m_timeMonth);
  PieceParser parser(this, nBillMonth, &m_lineMemory.emplace_back());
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
  std::unique_ptr<CBillLine> line;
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

void CBill::ParseBillTextParts(std::span<CTextReader* const> parts) {
  // The duplicate index only serves this parse; drop it however the parse ends.
  struct IndexReset {
    std::unique_ptr<TimeIndex>& index;
    ~IndexReset() { index.reset(); }
  } indexReset{m_pTimeIndex};

  const int nBillMonth = BillMonthOf(m_timeMonth);

  // The parts after the first go to worker threads, which only make lines.
  const size_t nWorkers = parts.empty() ? 0 : parts.size() - 1;
  std::vector<PartResult> results(nWorkers);
  for (size_t n = 1; n < parts.size(); ++n) {
    results[n - 1].timeMonth = m_timeMonth;
    // Room for the part's entries at once, as a line takes 40 bytes or more
    // of the text: reserved pages cost nothing until used, and a worker
    // thread's heap grows a page at a time for smaller allocations.
    try {
      results[n - 1].entries.reserve(static_cast<size_t>(
          std::min<uint64_t>(parts[n]->GetBytesLeftHint() / 40, kMaxReservedLines)));
    } catch (const std::bad_alloc&) {
    }
  }
  // The bill's line memory of each part, added before any thread uses one.
  std::vector<std::pmr::monotonic_buffer_resource*> lineMemory;
  for (size_t n = 0; n < parts.size(); ++n)
    lineMemory.push_back(&m_lineMemory.emplace_back());
  std::atomic<bool> bCancel{false};
  const auto readPart = [&](size_t nPart) {
    PartResult& out = results[nPart - 1];
    struct DonePublisher {
      PartResult& out;
      ~DonePublisher() { out.Publish(true); }
    } donePublisher{out};
    try {
      PieceParser parser(nullptr, nBillMonth, lineMemory[nPart]);
      std::string_view piece;
      unsigned nPieces = 0;
      while (parts[nPart]->ReadPiece(piece)) {
        if (++nPieces % kCancelCheckPieces == 0 && bCancel.load(std::memory_order_relaxed))
          return;
        std::unique_ptr<CBillLine> line;
        switch (parser.Parse(piece, line)) {
        case Outcome::none:
          break;
        case Outcome::line:
          out.AddLine(std::move(line));
          break;
        case Outcome::deferred:
          out.AddDeferred(piece);
          break;
        case Outcome::stop:
          out.AddStop();
          return;
        }
      }
    } catch (...) {
      out.error = std::current_exception();
    }
  };

  struct Workers {
    std::vector<CThreadJob<void>> jobs;
    std::atomic<bool>& bCancel;
    ~Workers() {
      bCancel = true;
      jobs.clear();
    }
  } workers{{}, bCancel};
  for (size_t n = 1; n < parts.size(); ++n) {
    try {
      // Beside this thread, which reads the first part meanwhile.
      workers.jobs.push_back(StartNewThreadJob([&readPart, n] { readPart(n); }));
    } catch (const std::system_error&) {
      break; // no thread to be had: the rest are read here, after the first
    }
  }

  if (parts.empty())
    return;
  // The first part straight into the bill; then, in file order, what each
  // worker gave, reading its deferred pieces with the state the lines before
  // them left.
  PieceParser parser(this, nBillMonth, lineMemory[0]);
  std::unique_ptr<CBillLine> line;
  const auto take = [&](std::string_view piece) {
    switch (parser.Parse(piece, line)) {
    case Outcome::line:
      AddParsedLine(std::move(line));
      return true;
    case Outcome::stop:
      return false;
    default:
      return true;
    }
  };
  std::string_view piece;
  while (parts[0]->ReadPiece(piece))
    if (!take(piece))
      return; // the workers are cancelled and waited for on the way out

  for (size_t n = 1; n < parts.size(); ++n) {
    if (n - 1 >= workers.jobs.size())
      readPart(n);
    PartResult& part = results[n - 1];
    // The part's lines go in as AddParsedLine puts them, except that their
    // start times need not go into the bill's duplicate index: the part
    // itself found the internet lines that repeat an earlier line of the
    // part. Only a deferred piece read here can make a line the part did not
    // know of; before one, the times of the part's lines so far are indexed.
    size_t nIndexed = 0;
    // (A line dropped as a duplicate has a time indexed already.)
    const auto indexUpTo = [&](size_t nEnd) {
      if (m_pTimeIndex)
        for (; nIndexed < nEnd; ++nIndexed)
          if (const PartResult::Entry& entry = part.At(nIndexed);
              entry.GetType() == PartResult::Entry::Type::line)
            m_pTimeIndex->Insert(entry.GetTime());
      nIndexed = nEnd;
    };
    // False when the bill ends at the entry.
    const auto apply = [&](PartResult::Entry& entry, size_t nPos) {
      switch (entry.GetType()) {
      case PartResult::Entry::Type::stop:
        return false;
      case PartResult::Entry::Type::deferred:
        indexUpTo(nPos);
        return take(entry.GetPiece());
      case PartResult::Entry::Type::line:
        break;
      }
      switch (entry.GetKind()) {
      case kindInternetTotal:
        m_bHasInternetTotal = true;
        m_pLines->push_front(std::move(entry.line));
        break;
      case kindInternet:
        m_bHasInternetLines = true;
        if (entry.RepeatsPartTime()) {
          // dropped by the part already
        } else if (!m_pTimeIndex) {
          AddLineIfNewTime(std::move(entry.line)); // makes the index from every line so far
          nIndexed = nPos + 1;
        } else if (m_pTimeIndex->Contains(entry.GetTime())) {
          entry.line.reset();
        } else {
          m_pLines->push_back(std::move(entry.line));
        }
        break;
      default:
        m_pLines->push_back(std::move(entry.line));
        break;
      }
      return true;
    };

    // Published entries as they come, then, once the part has ended, the
    // overflow.
    size_t nPos = 0;
    for (uint64_t state = part.published.load(std::memory_order_acquire);;
         state = part.published.load(std::memory_order_acquire)) {
      for (const size_t nReady = state & ~PartResult::kDone; nPos < nReady; ++nPos)
        if (!apply(part.entries[nPos], nPos))
          return; // the workers are cancelled and waited for on the way out
      if (state & PartResult::kDone)
        break;
      part.published.wait(state, std::memory_order_acquire);
    }
    part.pTimes.reset();
    for (PartResult::Entry& entry : part.overflow)
      if (!apply(entry, nPos++))
        return;
    if (n + 1 < parts.size())
      indexUpTo(nPos); // the next part's internet lines are tested against these
    std::vector<PartResult::Entry>().swap(part.entries);
    std::vector<PartResult::Entry>().swap(part.overflow);
    if (part.error)
      std::rethrow_exception(part.error);
  }
}

} // namespace wyn
