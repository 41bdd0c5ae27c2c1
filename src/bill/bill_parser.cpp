// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "bill/piece_parser.h"
#include "bill/time_index.h"
#include "bill/time_set.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace wyn {

namespace {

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

  // Gives back the line when the part drops it.
  std::unique_ptr<CBillLine> AddLine(std::unique_ptr<CBillLine> line) {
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
    Push(Entry::Line(bRepeats ? nullptr : std::move(line), time, nKind, bRepeats));
    return line;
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

std::unique_ptr<CBillLine> CBill::AddParsedLine(std::unique_ptr<CBillLine> line) {
  switch (line->m_nKind) {
  case kindInternetTotal:
    m_bHasInternetTotal = true;
    PrependLine(std::move(line));
    break;
  case kindInternet:
    // Set also when the line turns out to be a duplicate.
    m_bHasInternetLines = true;
    if (HasLineStartingAt(line->m_time))
      return line;
    AppendLine(std::move(line));
    break;
  default:
    AppendLine(std::move(line));
    break;
  }
  return nullptr;
}

namespace {

// More lines than this are not reserved for a part ahead of reading it.
constexpr uint64_t kMaxReservedLines = uint64_t{1} << 24;

// A worker checks now and then whether an earlier part has ended the bill.
constexpr unsigned kCancelCheckPieces = 4096;

} // namespace

void CBill::ParseBillText(CTextReader& file, TextBillNotes* pNotes) {
  if (pNotes) {
    ParseBillTextNoting(file, *pNotes);
    return;
  }
  CTextReader* parts[] = {&file};
  ParseBillTextParts(parts);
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
      PieceParser<false> parser(nullptr, nBillMonth, lineMemory[nPart]);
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
          parser.Recycle(out.AddLine(std::move(line)));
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
  PieceParser<false> parser(this, nBillMonth, lineMemory[0]);
  std::unique_ptr<CBillLine> line;
  const auto take = [&](std::string_view piece) {
    switch (parser.Parse(piece, line)) {
    case Outcome::line:
      parser.Recycle(AddParsedLine(std::move(line)));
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
