// SPDX-License-Identifier: MIT
#include "bill/bill_archive.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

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

// The start times of the bill's lines in their current order, with the
// time at a position and insertion at a position both in about O(log n):
// blocks of up to kCapacity entries and a Fenwick tree over the block sizes.
// A block's entries may start after free slots, so that lines arriving at
// the front cost no more than lines arriving at the end. Each entry carries
// the id of its line so that the final order can be built once at the end.
class LineSequence {
public:
  explicit LineSequence(size_t nExpected) {
    m_blocks.reserve(nExpected / kFill + 2);
    m_blocks.push_back(std::make_unique<Block>());
  }

  size_t Size() const { return m_nSize; }

  // Only while building: entries go to the end, blocks filled to kFill.
  void Append(int64_t time, uint32_t id) {
    if (m_blocks.back()->n == kFill)
      m_blocks.push_back(std::make_unique<Block>());
    Block& b = *m_blocks.back();
    b.times[b.n] = time;
    b.ids[b.n] = id;
    ++b.n;
    ++m_nSize;
  }

  // Call once after the last Append.
  void FinishBuild() { RebuildTree(); }

  int64_t TimeAt(size_t pos) {
    Locate(pos);
    const Block& b = *m_blocks[m_nCursorBlock];
    return b.times[b.begin + (pos - m_nCursorStart)];
  }

  void Insert(size_t pos, int64_t time, uint32_t id) {
    size_t nBlock, nOffset;
    if (pos == m_nSize) {
      nBlock = m_blocks.size() - 1;
      nOffset = m_blocks[nBlock]->n;
    } else {
      Locate(pos);
      nBlock = m_nCursorBlock;
      nOffset = pos - m_nCursorStart;
    }
    Block& b = *m_blocks[nBlock];
    const uint32_t off = static_cast<uint32_t>(nOffset);
    // Move the shorter side that has room: the entries before the place one
    // slot down, or those after it one slot up.
    const bool bRoomBelow = b.begin > 0;
    const bool bRoomAbove = b.begin + b.n < kCapacity;
    uint32_t slot;
    if (bRoomBelow && (!bRoomAbove || off < b.n - off)) {
      Move(b, b.begin, b.begin - 1, off);
      --b.begin;
      slot = b.begin + off;
    } else {
      assert(bRoomAbove);
      slot = b.begin + off;
      Move(b, slot, slot + 1, b.n - off);
    }
    b.times[slot] = time;
    b.ids[slot] = id;
    ++b.n;
    ++m_nSize;
    if (m_bCursorValid && m_nCursorBlock > nBlock)
      ++m_nCursorStart;
    if (b.n == kCapacity)
      Split(nBlock);
    else
      for (size_t i = nBlock + 1; i < m_tree.size(); i += i & (~i + 1))
        ++m_tree[i];
  }

  template <class Fn> void ForEachId(Fn&& fn) const {
    for (const auto& b : m_blocks)
      for (uint32_t i = b->begin; i < b->begin + b->n; ++i)
        fn(b->ids[i]);
  }

private:
  static constexpr uint32_t kCapacity = 512;
  static constexpr uint32_t kFill = kCapacity * 3 / 4;

  struct Block {
    uint32_t begin = 0; // slot of the first entry
    uint32_t n = 0;
    int64_t times[kCapacity];
    uint32_t ids[kCapacity];
  };

  static void Move(Block& b, uint32_t from, uint32_t to, uint32_t count) {
    std::memmove(b.times + to, b.times + from, count * sizeof b.times[0]);
    std::memmove(b.ids + to, b.ids + from, count * sizeof b.ids[0]);
  }

  // Points the cursor at the block holding pos (pos < Size()).
  void Locate(size_t pos) {
    if (m_bCursorValid && pos >= m_nCursorStart &&
        pos - m_nCursorStart < m_blocks[m_nCursorBlock]->n)
      return;
    // Fenwick descent: the most blocks whose sizes add up to no more than pos.
    size_t idx = 0, rest = pos;
    for (size_t step = m_nTopStep; step != 0; step >>= 1) {
      if (idx + step < m_tree.size() && m_tree[idx + step] <= rest) {
        idx += step;
        rest -= m_tree[idx];
      }
    }
    m_nCursorBlock = idx;
    m_nCursorStart = pos - rest;
    m_bCursorValid = true;
  }

  // The lower half keeps its free slots below it and the upper half gets
  // them above it, so that either can grow at the outer end.
  void Split(size_t nBlock) {
    Block& b = *m_blocks[nBlock];
    assert(b.begin == 0 && b.n == kCapacity);
    auto upper = std::make_unique<Block>();
    const uint32_t half = b.n / 2;
    upper->n = b.n - half;
    std::memcpy(upper->times, b.times + half, upper->n * sizeof b.times[0]);
    std::memcpy(upper->ids, b.ids + half, upper->n * sizeof b.ids[0]);
    Move(b, 0, kCapacity - half, half);
    b.begin = kCapacity - half;
    b.n = half;
    m_blocks.insert(m_blocks.begin() + static_cast<ptrdiff_t>(nBlock) + 1, std::move(upper));
    RebuildTree();
  }

  void RebuildTree() {
    m_tree.assign(m_blocks.size() + 1, 0);
    for (size_t i = 1; i < m_tree.size(); ++i) {
      m_tree[i] += m_blocks[i - 1]->n;
      const size_t parent = i + (i & (~i + 1));
      if (parent < m_tree.size())
        m_tree[parent] += m_tree[i];
    }
    m_nTopStep = 1;
    while (m_nTopStep * 2 < m_tree.size())
      m_nTopStep *= 2;
    m_bCursorValid = false;
  }

  std::vector<std::unique_ptr<Block>> m_blocks;
  std::vector<uint32_t> m_tree; // 1-based
  size_t m_nTopStep = 1;
  size_t m_nSize = 0;
  bool m_bCursorValid = false;
  size_t m_nCursorBlock = 0;
  size_t m_nCursorStart = 0;
};

} // namespace

void CBillLine::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreLine(ar, *this);
    return;
  }
  m_time = ar.ReadTime();
  m_span = CTimeSpan(static_cast<int32_t>(ar.ReadDWord()));
  m_strText = ar.ReadString();
  m_nKind = ar.ReadWord();
  m_fCost = ar.ReadFloat();
}

std::vector<std::unique_ptr<CBillLine>> ReadBillLines(CArchive& ar) {
  return ReadObjectArray<CBillLine>(ar, kBillLineClass);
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
    assert(existing[i]);
    const int64_t t = existing[i]->m_time.GetTime();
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

  auto merged = std::make_unique<LineArray>(nTotal);
  size_t out = 0;
  seq.ForEachId([&](uint32_t id) {
    (*merged)[out++] = id < nExisting ? std::move(existing[id]) : std::move(lines[id - nExisting]);
  });
  m_pLines = std::move(merged);
  lines.clear();
}

} // namespace wyn
