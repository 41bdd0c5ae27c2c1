// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bill/piece_parser.h"
#include "bill/time_index.h"
#include "bill/time_set.h"
#include "platform/file.h"
#include "platform/thread.h"

namespace wyn {

namespace {

// What a worker thread read from its part, handed over whole once it ended.
struct PartResult {
  // Something the part met between its lines that only the thread putting
  // the lines into the bill can act on, in file order.
  struct Event {
    enum class Type {
      deferred, // piece: a piece to read again there
      repeat,   // the part's first internet line that repeats the start time of
                // an earlier line of the part: dropped, but the bill has
                // internet lines from here on
      stop,     // the bill ends here
    };
    size_t nLinesBefore; // how many of the part's lines come before it
    Type type;
    std::string piece;
  };

  // The part's lines in file order, but for the internet lines that repeat
  // the start time of an earlier line of the part, which the duplicate test
  // drops whatever came before the part.
  std::vector<CBillLine> lines;
  std::vector<Event> events;
  std::exception_ptr error; // what ended the part, after its lines and events
};

// A worker checks now and then whether an earlier part has ended the bill.
constexpr unsigned kCancelCheckPieces = 4096;

} // namespace

void CBill::AddParsedLine(CBillLine&& line) {
  switch (line.m_nKind) {
  case kindInternetTotal:
    m_bHasInternetTotal = true;
    PrependLine(std::move(line));
    break;
  case kindInternet:
    // Set also when the line turns out to be a duplicate.
    m_bHasInternetLines = true;
    if (!HasLineStartingAt(line.m_time))
      AppendLine(std::move(line));
    break;
  default:
    AppendLine(std::move(line));
    break;
  }
}

void CBill::ParseBillText(CTextReader& file, TextBillNotes* pNotes) {
  if (pNotes) {
    RunParse(file.GetBytesLeftHint(), [&] { ReadNoting(file, *pNotes); });
    return;
  }
  CTextReader* parts[] = {&file};
  ParseBillTextParts(parts);
}

void CBill::ParseBillTextParts(std::span<CTextReader* const> parts) {
  uint64_t nBytes = 0;
  for (const CTextReader* pPart : parts)
    nBytes += pPart->GetBytesLeftHint();
  RunParse(nBytes, [this, parts] { ReadParts(parts); });
}

void CBill::ReadParts(std::span<CTextReader* const> parts) {
  const int nBillMonth = BillMonthOf(m_timeMonth);

  // The parts after the first go to worker threads, which only make lines.
  const size_t nWorkers = parts.empty() ? 0 : parts.size() - 1;
  std::vector<PartResult> results(nWorkers);
  std::atomic<bool> bCancel{false};
  const auto readPart = [&](size_t nPart) {
    PartResult& out = results[nPart - 1];
    try {
      try {
        out.lines.reserve(ExpectedLines(parts[nPart]->GetBytesLeftHint()));
      } catch (const std::bad_alloc&) {
      }
      PieceParser<false> parser(nullptr, nBillMonth);
      // Start times of the part's lines so far, kept from the part's first
      // internet line on (the bill's own duplicate index starts there too).
      std::optional<TimeSet> times;
      bool bRepeated = false;
      CBillLine line;
      std::string_view piece;
      unsigned nPieces = 0;
      while (parts[nPart]->ReadPiece(piece)) {
        if (++nPieces % kCancelCheckPieces == 0 && bCancel.load(std::memory_order_relaxed))
          return;
        switch (parser.Parse(piece, line)) {
        case Outcome::none:
          break;
        case Outcome::line: {
          const int64_t time = line.m_time.GetTime();
          if (line.m_nKind == kindInternet && !times) {
            times.emplace(MonthStartTimes(m_timeMonth));
            for (const CBillLine& earlier : out.lines)
              times->Insert(earlier.m_time.GetTime());
          }
          if (times) {
            if (line.m_nKind == kindInternet && times->Contains(time)) {
              if (!bRepeated)
                out.events.push_back({out.lines.size(), PartResult::Event::Type::repeat, {}});
              bRepeated = true;
              break;
            }
            times->Insert(time);
          }
          out.lines.push_back(std::move(line));
          break;
        }
        case Outcome::deferred:
          out.events.push_back(
              {out.lines.size(), PartResult::Event::Type::deferred, std::string(piece)});
          break;
        case Outcome::stop:
          out.events.push_back({out.lines.size(), PartResult::Event::Type::stop, {}});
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
  PieceParser<false> parser(this, nBillMonth);
  CBillLine line;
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
    if (n - 1 < workers.jobs.size())
      workers.jobs[n - 1].Wait();
    else
      readPart(n);
    PartResult& part = results[n - 1];
    // The part's lines go in as AddParsedLine puts them, except that their
    // start times need not go into the bill's duplicate index: the part
    // itself found the internet lines that repeat an earlier line of the
    // part. Only a deferred piece read here can make a line the part did not
    // know of; before one, the times of the part's lines so far are indexed.
    size_t nIndexed = 0;
    const auto indexUpTo = [&](size_t nEnd) {
      if (m_pTimeIndex)
        for (; nIndexed < nEnd; ++nIndexed)
          m_pTimeIndex->Insert(part.lines[nIndexed].m_time.GetTime());
      nIndexed = nEnd;
    };
    const auto apply = [&](size_t nPos) {
      CBillLine& partLine = part.lines[nPos];
      switch (partLine.m_nKind) {
      case kindInternetTotal:
        m_bHasInternetTotal = true;
        PrependLine(std::move(partLine));
        break;
      case kindInternet:
        m_bHasInternetLines = true;
        if (!m_pTimeIndex) {
          AddLineIfNewTime(std::move(partLine)); // makes the index from every line so far
          nIndexed = nPos + 1;
        } else if (!m_pTimeIndex->Contains(partLine.m_time.GetTime())) {
          m_pLines->push_back(std::move(partLine));
        }
        break;
      default:
        m_pLines->push_back(std::move(partLine));
        break;
      }
    };

    size_t nPos = 0;
    for (const PartResult::Event& event : part.events) {
      for (; nPos < event.nLinesBefore; ++nPos)
        apply(nPos);
      switch (event.type) {
      case PartResult::Event::Type::deferred:
        indexUpTo(nPos);
        if (!take(event.piece))
          return; // the workers are cancelled and waited for on the way out
        break;
      case PartResult::Event::Type::repeat:
        m_bHasInternetLines = true;
        break;
      case PartResult::Event::Type::stop:
        return;
      }
    }
    for (; nPos < part.lines.size(); ++nPos)
      apply(nPos);
    if (n + 1 < parts.size())
      indexUpTo(nPos); // the next part's internet lines are tested against these
    std::vector<CBillLine>().swap(part.lines);
    if (part.error)
      std::rethrow_exception(part.error);
  }
}

} // namespace wyn
