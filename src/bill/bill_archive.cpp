// SPDX-License-Identifier: MIT
#include "bill/bill_archive.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

#include "bill/line_sequence.h"
#include "bill/time_index.h"
#include "platform/file.h"

namespace wyn {

namespace {

// The span has 32 bits in the file; a longer one would come back as another
// value, so it is refused.
void CheckSpan(const CArchive& ar, const CBillLine& line) {
  const int64_t span = line.m_span.GetTotalSeconds();
  if (span < std::numeric_limits<int32_t>::min() || span > std::numeric_limits<int32_t>::max())
    ar.ThrowError(ArchiveCause::generic, ar.GetPosition(),
                  "span of " + std::to_string(span) + " seconds does not fit in 32 bits");
}

void StoreLine(CArchive& ar, const CBillLine& line) {
  CheckSpan(ar, line);
  const int64_t span = line.m_span.GetTotalSeconds();
  ar.WriteTime(line.m_time);
  ar.WriteDWord(static_cast<uint32_t>(static_cast<int32_t>(span)));
  ar.WriteString(line.m_strText);
  ar.WriteWord(static_cast<uint16_t>(line.m_nKind));
  ar.WriteFloat(line.m_fCost);
}

// Reads the five fields; a text the same as lastText shares it, and the
// text read becomes lastText (an archive repeats its few descriptions).
void LoadLine(CArchive& ar, CBillLine& line, SharedText& lastText) {
  line.m_time = ar.ReadTime();
  line.m_span = CTimeSpan(static_cast<int32_t>(ar.ReadDWord()));
  const std::string text = ar.ReadString();
  if (lastText != text)
    lastText = text;
  line.m_strText = lastText;
  line.m_nKind = ar.ReadWord();
  line.m_fCost = ar.ReadFloat();
}

} // namespace

void CBillLine::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreLine(ar, *this);
    return;
  }
  SharedText text;
  LoadLine(ar, *this, text);
}

// As ReadObjectArray reads them, with the texts shared.
std::vector<std::unique_ptr<CBillLine>> ReadBillLines(CArchive& ar) {
  const uint32_t count = ar.ReadCount();
  std::vector<std::unique_ptr<CBillLine>> lines;
  SharedText lastText;
  for (uint32_t i = 0; i < count; ++i) {
    ar.ReadNewObjectTag(kBillLineClass);
    auto line = std::make_unique<CBillLine>();
    LoadLine(ar, *line, lastText);
    lines.push_back(std::move(line));
  }
  return lines;
}

void WriteBillLine(CArchive& ar, const CBillLine& line) {
  // Checked before the reference is written, so that a refused line leaves
  // no half element behind.
  CheckSpan(ar, line);
  ar.WriteNewObjectTag(kBillLineClass);
  StoreLine(ar, line);
}

void WriteBillLines(CArchive& ar, std::span<const CBillLine> lines) {
  if (lines.size() > std::numeric_limits<uint32_t>::max())
    ar.ThrowError(ArchiveCause::generic, ar.GetPosition(), "too many lines for one archive");
  ar.WriteCount(static_cast<uint32_t>(lines.size()));
  for (const CBillLine& line : lines)
    WriteBillLine(ar, line);
}

bool CBill::LoadArchive(CReadFile& file, ArchiveCause* pCause) {
  const auto fail = [pCause](ArchiveCause cause) {
    if (pCause)
      *pCause = cause;
    return false;
  };
  try {
    std::vector<std::unique_ptr<CBillLine>> lines;
    {
      CArchive ar(file, 4096);
      lines = ReadBillLines(ar);
    }
    MergeLines(lines);
  } catch (const CArchiveException& e) {
    return fail(e.m_cause);
  } catch (const std::system_error&) {
    return fail(ArchiveCause::generic); // the file could not be read
  } catch (const std::bad_alloc&) {
    return fail(ArchiveCause::generic);
  } catch (const std::length_error&) {
    return fail(ArchiveCause::generic);
  }
  return true;
}

void CBill::MergeLines(std::vector<std::unique_ptr<CBillLine>>& lines) {
  // Lines are about to move: an index of the text bill's start times would
  // no longer tell the truth.
  m_pTimeIndex.reset();

  LineArray& existing = *m_pLines;
  const size_t nExisting = existing.size();
  const size_t nTotal = nExisting + lines.size();
  if (nTotal > std::numeric_limits<uint32_t>::max())
    throw std::length_error("too many bill lines to merge");

  // Each archive line goes where a binary search over the lines present at
  // that moment puts it, one after the other. Inserting into the deque
  // itself would be quadratic, so the searches run over LineSequence and
  // the deque is rebuilt once in the final order. Nothing of the bill
  // changes until every position is known.
  // A time beyond every line's time sends each step of the search the same
  // way, so its place is known without searching.
  int64_t minTime = std::numeric_limits<int64_t>::max();
  int64_t maxTime = std::numeric_limits<int64_t>::min();
  LineSequence seq(nTotal);
  for (size_t i = 0; i < nExisting; ++i) {
    const int64_t t = existing[i].m_time.GetTime();
    seq.Append(t, static_cast<uint32_t>(i));
    minTime = std::min(minTime, t);
    maxTime = std::max(maxTime, t);
  }
  seq.FinishBuild();

  for (size_t k = 0; k < lines.size(); ++k) {
    assert(lines[k]);
    const int64_t t = lines[k]->m_time.GetTime();
    const size_t n = seq.Size();
    size_t pos = 0;
    if (n == 0) {
      pos = 0;
    } else if (t > maxTime) {
      pos = n; // later than every line: the search ends past the last
    } else if (t < minTime) {
      pos = 0; // earlier than every line: the search ends before the first
    } else {
      // As the bill has always searched: stop at the first line met with the
      // same start time, whether or not the lines are in order.
      int64_t lo = 0, hi = static_cast<int64_t>(n) - 1, mid;
      int64_t c;
      do {
        mid = (lo + hi) / 2;
        c = seq.TimeAt(static_cast<size_t>(mid));
        if (t >= c)
          lo = mid + 1;
        else
          hi = mid - 1;
      } while (t != c && lo <= hi);
      pos = static_cast<size_t>(t > c ? mid + 1 : mid);
    }
    seq.Insert(pos, t, static_cast<uint32_t>(nExisting + k));
    minTime = std::min(minTime, t);
    maxTime = std::max(maxTime, t);
  }

  auto merged = std::make_unique<LineArray>();
  merged->reserve(nTotal);
  seq.ForEachId([&](uint32_t id) {
    merged->push_back(id < nExisting ? std::move(existing[id]) : std::move(*lines[id - nExisting]));
  });
  m_pLines = std::move(merged);
  lines.clear();
}

} // namespace wyn
