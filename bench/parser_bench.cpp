// SPDX-License-Identifier: MIT
// Loading a one-month bill text of a million usage lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "big_bill.h"
#include "bill/bill.h"
#include "platform/crt.h"
#include "platform/file.h"

// This file replaces the global operator new and delete with malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Heap accounting: every allocation's usable size, with the peak, so that the
// memory a bill costs per line can be read off. The counts are atomic, as a
// library may allocate on a thread of its own.
namespace {
std::atomic<size_t> g_heapNow{0};
std::atomic<size_t> g_heapPeak{0};

void* Counted(void* p) {
  if (!p)
    throw std::bad_alloc();
  const size_t now = g_heapNow.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_heapPeak.load();
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
} // namespace

void* operator new(size_t size) { return Counted(std::malloc(size ? size : 1)); }
// Over-aligned allocations, should a library make any, are counted too.
void* operator new(size_t size, std::align_val_t align) {
  void* p = nullptr;
  const size_t nAlign = std::max(static_cast<size_t>(align), sizeof(void*));
  return Counted(posix_memalign(&p, nAlign, size ? size : 1) == 0 ? p : nullptr);
}
void operator delete(void* p) noexcept {
  if (p)
    g_heapNow.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

using namespace wyn;

constexpr int kLines = bench::kBigBillLines;

// A July 2013 bill with the header, kLines usage lines of every kind spread
// over the month, and the summary lines.
struct GeneratedBill {
  std::string path;
  size_t bytes = 0;

  GeneratedBill() {
    path = (std::filesystem::temp_directory_path() / "wyn-bench-Jul13.mbf").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = bench::MakeBigBillText(kLines);
    out << text;
    bytes = text.size();
  }
  ~GeneratedBill() { std::remove(path.c_str()); }
};

const GeneratedBill& Bill() {
  static const GeneratedBill bill;
  return bill;
}

void BM_LoadBillText(benchmark::State& state) {
  const GeneratedBill& generated = Bill();
  int nLines = 0;
  double peakPerLine = 0, heldPerLine = 0;
  for (auto _ : state) {
    const size_t before = g_heapNow;
    g_heapPeak = before;
    CBill bill;
    bill.LoadFile(generated.path, loadText);
    nLines = bill.GetLineCount();
    // The descriptions ("dialup", "forums", "modem") are shared by the
    // lines, so this is the lines themselves and the room reserved for them.
    peakPerLine = static_cast<double>(g_heapPeak - before) / nLines;
    heldPerLine = static_cast<double>(g_heapNow - before) / nLines;
    benchmark::DoNotOptimize(nLines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(generated.bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
  state.counters["lines_kept"] = nLines;
  state.counters["peak_heap_per_line"] = peakPerLine;
  state.counters["held_heap_per_line"] = heldPerLine;
  state.counters["file_MB"] = static_cast<double>(generated.bytes) / 1e6;
}
BENCHMARK(BM_LoadBillText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file parsed from a reader the benchmark opens, without LoadFile.
void BM_ParseBillText(benchmark::State& state) {
  const GeneratedBill& generated = Bill();
  int nLines = 0;
  for (auto _ : state) {
    CBill bill;
    bill.m_timeMonth = CTime::FromLocal(2013, 7, 1, 0, 0, 0);
    CReadFile file;
    if (!file.Open(generated.path))
      state.SkipWithError("cannot open the bill");
    CTextReader reader(file);
    bill.ParseBillText(reader);
    nLines = bill.GetLineCount();
    benchmark::DoNotOptimize(nLines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(generated.bytes));
  state.counters["lines_kept"] = nLines;
}
BENCHMARK(BM_ParseBillText)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
