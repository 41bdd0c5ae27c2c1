// SPDX-License-Identifier: MIT
// Loading a one-month bill text of a million usage lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "bill/bill.h"
#include "platform/crt.h"

// This file replaces the global operator new and delete with malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Heap accounting: every allocation's usable size, with the peak, so that the
// memory a bill costs per line can be read off.
namespace {
size_t g_heapNow = 0;
size_t g_heapPeak = 0;
} // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p)
    throw std::bad_alloc();
  g_heapNow += malloc_usable_size(p);
  if (g_heapNow > g_heapPeak)
    g_heapPeak = g_heapNow;
  return p;
}
void operator delete(void* p) noexcept {
  if (p)
    g_heapNow -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace wyn;

constexpr int kLines = 1000000;

// A July 2013 bill with the header, kLines usage lines of every kind spread
// over the month, and the summary lines.
struct GeneratedBill {
  std::string path;
  size_t bytes = 0;

  GeneratedBill() {
    path = (std::filesystem::temp_directory_path() / "wyn-bench-Jul13.mbf").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n"
                       "Mr J Smith  | Account 1234\n"
                       "12 Acacia Avenue  | Page 1\n"
                       "ZAN Nickname: jsmith123\n";
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < kLines; ++i) {
      const int day = 1 + i % 31;
      const int hour = (i / 31) % 24;
      const int minute = (i / 744) % 60;
      const char* weekday = kDays[(day + 0) % 7]; // 1 July 2013 was a Monday
      switch (i % 4) {
      case 0:
        text += FormatC("%s %02d Jul 13 %02d:%02d %5d dialup   cheap %9.2f\n", weekday, day, hour,
                        minute, 1 + i % 90, 0.01 * (i % 300));
        break;
      case 1:
        text += FormatC("%s %02d Jul 13 %02d:%02d %5d dialup   peak  %9.2f\n", weekday, day, hour,
                        minute, 1 + i % 90, 0.01 * (i % 300));
        break;
      case 2:
        text += FormatC("%s %02d Jul 13 %02d:%02d %5d forums   ZAN conferencing peak %.2f\n",
                        weekday, day, hour, minute, 1 + i % 90, 0.01 * (i % 300));
        break;
      default:
        text += FormatC("%s %02d Jul 13 %02d:%02d %5d modem    ZAN internet %.2f\n", weekday, day,
                        hour, minute, 1 + i % 90, 0.01 * (i % 300));
        break;
      }
    }
    text += "  Usage Charge                            1.85\n"
            "  Other vattable charges                  5.00\n"
            "  non-vattable Charges                    0.00\n"
            "  Surcharge                              13.15\n"
            "  VAT                                     3.50\n";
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
    g_heapPeak = g_heapNow;
    CBill bill;
    bill.LoadFile(generated.path, loadText);
    nLines = bill.GetLineCount();
    // The descriptions ("dialup", "forums", "modem") fit in the strings
    // themselves, so all of this is overhead beyond the text.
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

} // namespace

BENCHMARK_MAIN();
