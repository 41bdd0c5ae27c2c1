// SPDX-License-Identifier: MIT
#include "bill/line_sequence.h"

#include <cassert>
#include <cstring>

namespace wyn {

LineSequence::LineSequence(size_t nExpected) {
  m_blocks.reserve(nExpected / kFill + 2);
  m_blocks.push_back(std::make_unique<Block>());
}

LineSequence::~LineSequence() = default;

void LineSequence::Append(int64_t time, uint32_t id) {
  if (m_blocks.back()->n == kFill)
    m_blocks.push_back(std::make_unique<Block>());
  Block& b = *m_blocks.back();
  b.times[b.n] = time;
  b.ids[b.n] = id;
  ++b.n;
  ++m_nSize;
}

void LineSequence::Insert(size_t pos, int64_t time, uint32_t id) {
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

void LineSequence::Move(Block& b, uint32_t from, uint32_t to, uint32_t count) {
  std::memmove(b.times + to, b.times + from, count * sizeof b.times[0]);
  std::memmove(b.ids + to, b.ids + from, count * sizeof b.ids[0]);
}

void LineSequence::Descend(size_t pos) {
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

// The lower half keeps its free slots below it and the upper half gets them
// above it, so that either can grow at the outer end.
void LineSequence::Split(size_t nBlock) {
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

void LineSequence::RebuildTree() {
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

} // namespace wyn
