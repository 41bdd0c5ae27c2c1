// SPDX-License-Identifier: MIT
#include "bill/line_sequence.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wyn {
namespace {

constexpr size_t kBlock = LineSequence::kCapacity;

struct Entry {
  int64_t time;
  uint32_t id;
};

// Each id's time is its own, so that a time read at the wrong place or an
// id moved without its time shows.
int64_t TimeOf(uint32_t id) { return 1372633200 - 37 * static_cast<int64_t>(id); }

struct SequenceCase {
  const char* name;
  size_t nBuilt;   // entries appended before FinishBuild
  size_t nInserts; // entries inserted after it
  // Position of the k-th insert into a sequence of size n (0 .. n).
  std::function<size_t(size_t k, size_t n)> position;
};

void ExpectSame(LineSequence& seq, const std::vector<Entry>& oracle, const std::string& when) {
  SCOPED_TRACE(when);
  ASSERT_EQ(seq.Size(), oracle.size());
  std::vector<uint32_t> ids;
  seq.ForEachId([&ids](uint32_t id) { ids.push_back(id); });
  ASSERT_EQ(ids.size(), oracle.size());
  for (size_t i = 0; i < oracle.size(); ++i) {
    ASSERT_EQ(ids[i], oracle[i].id) << "position " << i;
    ASSERT_EQ(seq.TimeAt(i), oracle[i].time) << "position " << i;
  }
  // Backwards too: the cursor must not trust a block it has left.
  for (size_t i = oracle.size(); i-- > 0;)
    ASSERT_EQ(seq.TimeAt(i), oracle[i].time) << "position " << i;
}

class LineSequenceCases : public testing::TestWithParam<SequenceCase> {};

// Every insert is mirrored into a plain vector; after each the places around
// it are read back (the cursor is at its most fragile then), and the whole
// sequence is compared now and then and at the end.
TEST_P(LineSequenceCases, AgreesWithVector) {
  const SequenceCase& c = GetParam();
  LineSequence seq(c.nBuilt + c.nInserts);
  std::vector<Entry> oracle;
  uint32_t nextId = 0;
  for (size_t i = 0; i < c.nBuilt; ++i, ++nextId) {
    seq.Append(TimeOf(nextId), nextId);
    oracle.push_back({TimeOf(nextId), nextId});
  }
  seq.FinishBuild();
  ExpectSame(seq, oracle, "after building");

  for (size_t k = 0; k < c.nInserts; ++k, ++nextId) {
    const size_t n = oracle.size();
    const size_t pos = c.position(k, n);
    ASSERT_LE(pos, n);
    // Leave the cursor somewhere else first, as the merge's search does.
    if (n > 0)
      seq.TimeAt((pos + n / 2) % n);
    seq.Insert(pos, TimeOf(nextId), nextId);
    oracle.insert(oracle.begin() + static_cast<ptrdiff_t>(pos), {TimeOf(nextId), nextId});
    for (const size_t p : {pos, pos - 1, pos + 1, size_t{0}, n}) {
      if (p < oracle.size()) {
        ASSERT_EQ(seq.TimeAt(p), oracle[p].time) << "insert " << k << ", position " << p;
      }
    }
    if (k % 257 == 0)
      ExpectSame(seq, oracle, "after insert " + std::to_string(k));
  }
  ExpectSame(seq, oracle, "at the end");
}

size_t Random(size_t k, size_t n) {
  static std::mt19937 rng;
  if (k == 0)
    rng.seed(1372633200);
  return std::uniform_int_distribution<size_t>(0, n)(rng);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, LineSequenceCases,
    testing::Values(
        SequenceCase{"NothingInserted", 3 * kBlock, 0, nullptr},
        SequenceCase{"FrontIntoEmpty", 0, 3 * kBlock, [](size_t, size_t) { return size_t{0}; }},
        SequenceCase{"BackIntoEmpty", 0, 3 * kBlock, [](size_t, size_t n) { return n; }},
        SequenceCase{"Front", 2 * kBlock, 3 * kBlock, [](size_t, size_t) { return size_t{0}; }},
        SequenceCase{"Back", 2 * kBlock, 3 * kBlock, [](size_t, size_t n) { return n; }},
        SequenceCase{"BeforeTheLast", 2 * kBlock, 3 * kBlock,
                     [](size_t, size_t n) { return n == 0 ? 0 : n - 1; }},
        SequenceCase{"Middle", 2 * kBlock, 3 * kBlock, [](size_t, size_t n) { return n / 2; }},
        // The same place again and again: one block fills and splits, and
        // its halves fill and split in turn.
        SequenceCase{"ManyIntoOneBlock", kBlock, 4 * kBlock,
                     [](size_t, size_t) { return size_t{10}; }},
        SequenceCase{"AtABlockBoundary", 2 * kBlock, 3 * kBlock,
                     [](size_t, size_t n) { return std::min<size_t>(n, kBlock * 3 / 4); }},
        SequenceCase{"FrontAndBackInTurn", kBlock, 3 * kBlock,
                     [](size_t k, size_t n) { return k % 2 == 0 ? 0 : n; }},
        SequenceCase{"Random", 3 * kBlock, 6 * kBlock, Random}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace wyn
