// SPDX-License-Identifier: MIT
// The start times of the bill's lines in their current order, with the
// time at a position and insertion at a position both in about O(log n):
// blocks of up to kCapacity entries and a Fenwick tree over the block sizes.
// A block's entries may start after free slots, so that lines arriving at
// the front cost no more than lines arriving at the end. Each entry carries
// the id of its line so that the final order can be built once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wyn {

class LineSequence {
public:
  static constexpr uint32_t kCapacity = 512; // entries a block holds before it splits

  // nExpected: the entries the sequence will end with, to size its block list.
  explicit LineSequence(size_t nExpected);
  ~LineSequence();
  LineSequence(const LineSequence&) = delete;
  LineSequence& operator=(const LineSequence&) = delete;

  size_t Size() const { return m_nSize; }

  // Only while building, before any Insert: entries go to the end, blocks
  // filled to three quarters.
  void Append(int64_t time, uint32_t id);

  // Call once after the last Append (also when there was none), before
  // TimeAt or Insert.
  void FinishBuild() { RebuildTree(); }

  // pos < Size().
  int64_t TimeAt(size_t pos) {
    Locate(pos);
    const Block& b = *m_blocks[m_nCursorBlock];
    return b.times[b.begin + (pos - m_nCursorStart)];
  }

  // Puts the entry before the one at pos; pos <= Size(), Size() appends.
  void Insert(size_t pos, int64_t time, uint32_t id);

  // Calls fn(id) for every entry in order.
  template <class Fn> void ForEachId(Fn&& fn) const {
    for (const auto& b : m_blocks)
      for (uint32_t i = b->begin; i < b->begin + b->n; ++i)
        fn(b->ids[i]);
  }

private:
  static constexpr uint32_t kFill = kCapacity * 3 / 4;

  struct Block {
    uint32_t begin = 0; // slot of the first entry
    uint32_t n = 0;
    int64_t times[kCapacity];
    uint32_t ids[kCapacity];
  };

  static void Move(Block& b, uint32_t from, uint32_t to, uint32_t count);

  // Points the cursor at the block holding pos (pos < Size()). The merge's
  // binary search comes back to the same block again and again, so that case
  // stays inline.
  void Locate(size_t pos) {
    if (m_bCursorValid && pos >= m_nCursorStart &&
        pos - m_nCursorStart < m_blocks[m_nCursorBlock]->n)
      return;
    Descend(pos);
  }
  void Descend(size_t pos);

  void Split(size_t nBlock);
  void RebuildTree();

  std::vector<std::unique_ptr<Block>> m_blocks;
  std::vector<uint32_t> m_tree; // 1-based
  size_t m_nTopStep = 1;
  size_t m_nSize = 0;
  bool m_bCursorValid = false;
  size_t m_nCursorBlock = 0;
  size_t m_nCursorStart = 0;
};

} // namespace wyn
