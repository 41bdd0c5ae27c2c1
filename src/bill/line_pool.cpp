// SPDX-License-Identifier: MIT
#include "bill/line_pool.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace wyn {

#if defined(__SANITIZE_ADDRESS__)

// Under the address sanitizer every object is the general allocator's, so
// that a use after free or an overrun of a line is still found.
void* AllocateLineMemory(std::size_t nBytes) { return ::operator new(nBytes); }
void FreeLineMemory(void* p, std::size_t) noexcept { ::operator delete(p); }
std::size_t LineSlabCount() { return 0; }

#else

namespace {

// A slab is a run of granules, each kGranule bytes at a multiple of kGranule
// that starts with the address of its slab's header: an object's slab is
// found from the object's own address, so an object takes no more than its
// own size. Objects do not cross into the next granule; one too big for a
// granule gets a slab of its own.
struct Slab {
  // First, as the first granule's slab address is the header's own.
  Slab* pSelf;
  // A large bias while a thread fills the slab, less one per object freed;
  // the filling thread takes off the bias less the objects it placed when it
  // moves on, so the count reaches 0 exactly when both have happened.
  std::atomic<uint64_t> nCount;
  std::size_t nBytes;
};

constexpr uint64_t kFillingBias = uint64_t{1} << 62;
constexpr std::size_t kGranule = std::size_t{16} << 10;
constexpr std::size_t kFirstSlabBytes = kGranule;
// Not huge pages: where the system has them they are mapped faster on the
// whole, but now and then one takes tens of milliseconds to come.
constexpr std::size_t kLargestSlabBytes = std::size_t{1} << 20;
constexpr std::size_t kAlign = 8;
constexpr std::size_t kSlabHeader = (sizeof(Slab) + kAlign - 1) / kAlign * kAlign;
constexpr std::size_t kGranuleHeader = sizeof(Slab*);
// The most any granule of a shared slab has room for.
constexpr std::size_t kLargestSharedSlot = kGranule - kSlabHeader;

std::atomic<std::size_t> g_nSlabs{0};

void Unmap(Slab* pSlab) {
  munmap(pSlab, pSlab->nBytes);
  g_nSlabs.fetch_sub(1, std::memory_order_relaxed);
}

void Drop(Slab* pSlab, uint64_t nCount) {
  if (pSlab->nCount.fetch_sub(nCount, std::memory_order_acq_rel) == nCount)
    Unmap(pSlab);
}

Slab* SlabOf(const void* p) {
  return *reinterpret_cast<Slab* const*>(reinterpret_cast<uintptr_t>(p) & ~(kGranule - 1));
}

// nBytes (a multiple of kGranule) of fresh memory at a multiple of kGranule,
// its pages mapped in one call instead of faulted in one by one (the few of
// the slack around it too, which is given back at once). Throws
// std::bad_alloc.
char* MapGranules(std::size_t nBytes) {
  static const auto nPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t nSlack = kGranule > nPage ? kGranule - nPage : 0;
  void* p = mmap(nullptr, nBytes + nSlack, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kGranule - 1) & ~(kGranule - 1);
  if (aligned > start)
    munmap(p, aligned - start);
  if (const uintptr_t end = start + nBytes + nSlack; end > aligned + nBytes)
    munmap(reinterpret_cast<void*>(aligned + nBytes), end - (aligned + nBytes));
  return reinterpret_cast<char*>(aligned);
}

Slab* MakeSlab(std::size_t nBytes, uint64_t nCount) {
  char* p = MapGranules(nBytes);
  g_nSlabs.fetch_add(1, std::memory_order_relaxed);
  auto* pSlab = reinterpret_cast<Slab*>(p);
  new (pSlab) Slab{pSlab, {nCount}, nBytes};
  return pSlab;
}

struct ThreadSlab {
  Slab* pSlab = nullptr;
  char* pNext = nullptr;
  char* pGranuleEnd = nullptr;
  char* pSlabEnd = nullptr;
  uint64_t nPlaced = 0;
  std::size_t nNextBytes = kFirstSlabBytes;

  void Retire() {
    if (pSlab)
      Drop(pSlab, kFillingBias - nPlaced);
    pSlab = nullptr;
    pNext = pGranuleEnd = pSlabEnd = nullptr;
    nPlaced = 0;
  }

  ~ThreadSlab() { Retire(); }
};

thread_local ThreadSlab t_slab;

// Moves t on to the next granule of its slab, or to a new slab: either has
// room for kLargestSharedSlot bytes.
void NextGranule(ThreadSlab& t) {
  if (t.pGranuleEnd != t.pSlabEnd) {
    *reinterpret_cast<Slab**>(t.pGranuleEnd) = t.pSlab;
    t.pNext = t.pGranuleEnd + kGranuleHeader;
    t.pGranuleEnd += kGranule;
    return;
  }
  const std::size_t nBytes = t.nNextBytes;
  Slab* pSlab = MakeSlab(nBytes, kFillingBias);
  t.Retire();
  t.pSlab = pSlab;
  t.pNext = reinterpret_cast<char*>(pSlab) + kSlabHeader;
  t.pGranuleEnd = reinterpret_cast<char*>(pSlab) + kGranule;
  t.pSlabEnd = reinterpret_cast<char*>(pSlab) + nBytes;
  if (t.nNextBytes < kLargestSlabBytes)
    t.nNextBytes *= 2;
}

std::size_t SlotBytes(std::size_t nBytes) {
  return nBytes == 0 ? kAlign : (nBytes + kAlign - 1) / kAlign * kAlign;
}

} // namespace

void* AllocateLineMemory(std::size_t nBytes) {
  const std::size_t nSlot = SlotBytes(nBytes);
  if (nSlot > kLargestSharedSlot) {
    // Its own slab, freed with the object.
    const std::size_t nSlabBytes = (kSlabHeader + nSlot + kGranule - 1) / kGranule * kGranule;
    return reinterpret_cast<char*>(MakeSlab(nSlabBytes, 1)) + kSlabHeader;
  }
  ThreadSlab& t = t_slab;
  if (static_cast<std::size_t>(t.pGranuleEnd - t.pNext) < nSlot)
    NextGranule(t);
  char* p = t.pNext;
  t.pNext += nSlot;
  ++t.nPlaced;
  return p;
}

void FreeLineMemory(void* p, std::size_t nBytes) noexcept {
  if (!p)
    return;
  Slab* pSlab = SlabOf(p);
  ThreadSlab& t = t_slab;
  if (pSlab == t.pSlab && static_cast<char*>(p) + SlotBytes(nBytes) == t.pNext) {
    t.pNext = static_cast<char*>(p); // the last object this thread made
    --t.nPlaced;
    return;
  }
  Drop(pSlab, 1);
}

std::size_t LineSlabCount() { return g_nSlabs.load(std::memory_order_relaxed); }

#endif

} // namespace wyn
