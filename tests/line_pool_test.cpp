// SPDX-License-Identifier: MIT
#include "bill/line_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "bill/bill.h"

namespace wyn {
namespace {

#if !defined(__SANITIZE_ADDRESS__)

// Fills n objects of nBytes, each with its own byte pattern.
std::vector<void*> Fill(size_t n, size_t nBytes) {
  std::vector<void*> objects;
  for (size_t i = 0; i < n; ++i) {
    void* p = AllocateLineMemory(nBytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    std::memset(p, static_cast<int>(i % 251), nBytes);
    objects.push_back(p);
  }
  return objects;
}

// Every object still holds its pattern: none overlaps another.
void ExpectIntact(const std::vector<void*>& objects, size_t nBytes) {
  for (size_t i = 0; i < objects.size(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(objects[i]);
    for (size_t b = 0; b < nBytes; ++b)
      ASSERT_EQ(bytes[b], i % 251) << "object " << i << " byte " << b;
  }
}

TEST(LinePool, ObjectsMadeOnThreadsAndFreedOnAnotherGiveTheirSlabsBack) {
  const size_t nBefore = LineSlabCount();
  // Sizes from a line to more than a first slab holds, with the largest that
  // share a slab's 16 KB granules and the smallest that take a slab alone.
  for (const size_t nBytes : {sizeof(CBillLine), size_t{1}, size_t{100}, size_t{40000},
                              size_t{16360}, size_t{16361}}) {
    SCOPED_TRACE(nBytes);
    std::vector<void*> first, second;
    const size_t n = nBytes > 1000 ? 50 : 100000;
    std::thread a([&] { first = Fill(n, nBytes); });
    std::thread b([&] { second = Fill(n, nBytes); });
    a.join();
    b.join();
    EXPECT_GT(LineSlabCount(), nBefore);
    ExpectIntact(first, nBytes);
    ExpectIntact(second, nBytes);
    // Freed here, half in the order made and half in reverse.
    for (void* p : first)
      FreeLineMemory(p, nBytes);
    for (auto it = second.rbegin(); it != second.rend(); ++it)
      FreeLineMemory(*it, nBytes);
    EXPECT_EQ(LineSlabCount(), nBefore);
  }
}

TEST(LinePool, TheSlabAThreadFillsStaysWhenItsObjectsAreFreed) {
  std::thread([] {
    void* p = AllocateLineMemory(sizeof(CBillLine));
    const size_t nSlabs = LineSlabCount();
    FreeLineMemory(p, sizeof(CBillLine));
    EXPECT_EQ(LineSlabCount(), nSlabs);
    // Still filled from: the next object is written without a fault.
    const std::vector<void*> more = Fill(10, sizeof(CBillLine));
    ExpectIntact(more, sizeof(CBillLine));
    for (void* q : more)
      FreeLineMemory(q, sizeof(CBillLine));
  }).join();
  FreeLineMemory(nullptr, 0);
}

TEST(LinePool, TheObjectMadeLastTakesNoRoomOnceFreed) {
  std::thread([] {
    void* kept = AllocateLineMemory(sizeof(CBillLine));
    void* dropped = AllocateLineMemory(sizeof(CBillLine));
    FreeLineMemory(dropped, sizeof(CBillLine));
    // Its room is the next object's, which is intact beside the kept one.
    void* next = AllocateLineMemory(sizeof(CBillLine));
    EXPECT_EQ(next, dropped);
    std::memset(next, 0x5A, sizeof(CBillLine));
    std::memset(kept, 0xA5, sizeof(CBillLine));
    EXPECT_EQ(static_cast<unsigned char*>(next)[0], 0x5A);
    // Freed out of order, the slab is still given back when the thread ends.
    FreeLineMemory(kept, sizeof(CBillLine));
    FreeLineMemory(next, sizeof(CBillLine));
  }).join();
}

#endif

TEST(LinePool, BillLinesComeAndGoThroughIt) {
  // Made and dropped as the parser and the bill do, on several threads.
  std::vector<std::unique_ptr<CBillLine>> lines(1000);
  std::thread maker([&] {
    for (auto& line : lines) {
      line = std::make_unique<CBillLine>();
      line->m_strText = std::string(40, 'x'); // beyond the string's own buffer
    }
  });
  maker.join();
  for (const auto& line : lines)
    EXPECT_EQ(line->m_strText, std::string(40, 'x'));
  lines.clear();
}

} // namespace
} // namespace wyn
