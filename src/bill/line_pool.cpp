// SPDX-License-Identifier: MIT
#include "bill/line_pool.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace wyn {

#if defined(__SANITIZE_ADDRESS__)

// Under the address sanitizer every object is the general allocator's, so
// that a use after free or an overrun of a line is still found.
void* AllocateLineMemory(std::size_t nBytes) { return ::operator new(nBytes); }
void FreeLineMemory(void* p, std::size_t) noexcept { ::operator delete(p); }
std::size_t LineSlabCount() { return 0; }

#else

namespace {

// A slab starts with this header; each object follows a pointer to its slab.
struct Slab {
  // A large bias while a thread fills the slab, less one per object freed;
  // the filling thread takes off the bias less the objects it placed when it
  // moves on, so the count reaches 0 exactly when both have happened.
  std::atomic<uint64_t> nCount;
  std::size_t nBytes;
};

constexpr uint64_t kFillingBias = uint64_t{1} << 62;
constexpr std::size_t kFirstSlabBytes = std::size_t{16} << 10;
constexpr std::size_t kLargestSlabBytes = std::size_t{1} << 20;
constexpr std::size_t kAlign = 8;
constexpr std::size_t kSlabHeader = (sizeof(Slab) + kAlign - 1) / kAlign * kAlign;

std::atomic<std::size_t> g_nSlabs{0};

void Unmap(Slab* pSlab) {
  munmap(pSlab, pSlab->nBytes);
  g_nSlabs.fetch_sub(1, std::memory_order_relaxed);
}

void Drop(Slab* pSlab, uint64_t nCount) {
  if (pSlab->nCount.fetch_sub(nCount, std::memory_order_acq_rel) == nCount)
    Unmap(pSlab);
}

struct ThreadSlab {
  Slab* pSlab = nullptr;
  char* pNext = nullptr;
  char* pEnd = nullptr;
  uint64_t nPlaced = 0;
  std::size_t nNextBytes = kFirstSlabBytes;

  void Retire() {
    if (pSlab)
      Drop(pSlab, kFillingBias - nPlaced);
    pSlab = nullptr;
    pNext = pEnd = nullptr;
    nPlaced = 0;
  }

  ~ThreadSlab() { Retire(); }
};

thread_local ThreadSlab t_slab;

void StartSlab(ThreadSlab& t, std::size_t nSlot) {
  std::size_t nBytes = t.nNextBytes;
  while (nBytes < kSlabHeader + nSlot)
    nBytes *= 2;
  // Populated at once: one call maps every page instead of a fault each.
  void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  if (p == MAP_FAILED)
    throw std::bad_alloc();
  g_nSlabs.fetch_add(1, std::memory_order_relaxed);
  t.Retire();
  auto* pSlab = new (p) Slab{{kFillingBias}, nBytes};
  t.pSlab = pSlab;
  t.pNext = static_cast<char*>(p) + kSlabHeader;
  t.pEnd = static_cast<char*>(p) + nBytes;
  if (t.nNextBytes < kLargestSlabBytes)
    t.nNextBytes *= 2;
}

std::size_t SlotBytes(std::size_t nBytes) {
  return (sizeof(Slab*) + nBytes + kAlign - 1) / kAlign * kAlign;
}

} // namespace

void* AllocateLineMemory(std::size_t nBytes) {
  const std::size_t nSlot = SlotBytes(nBytes);
  ThreadSlab& t = t_slab;
  if (static_cast<std::size_t>(t.pEnd - t.pNext) < nSlot)
    StartSlab(t, nSlot);
  char* p = t.pNext;
  t.pNext += nSlot;
  ++t.nPlaced;
  *reinterpret_cast<Slab**>(p) = t.pSlab;
  return p + sizeof(Slab*);
}

void FreeLineMemory(void* p, std::size_t nBytes) noexcept {
  if (!p)
    return;
  char* pSlot = static_cast<char*>(p) - sizeof(Slab*);
  Slab* pSlab = *reinterpret_cast<Slab**>(pSlot);
  ThreadSlab& t = t_slab;
  if (pSlab == t.pSlab && pSlot + SlotBytes(nBytes) == t.pNext) {
    t.pNext = pSlot; // the last object this thread made
    --t.nPlaced;
    return;
  }
  Drop(pSlab, 1);
}

std::size_t LineSlabCount() { return g_nSlabs.load(std::memory_order_relaxed); }

#endif

} // namespace wyn
