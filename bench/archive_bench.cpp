// SPDX-License-Identifier: MIT
// Reading and merging a usage archive of a million lines whose start times
// come in ascending, descending or random order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bill/bill_archive.h"
#include "platform/file.h"

namespace {

using namespace wyn;

// Line count of each generated archive; SetCounters also reports it as the items processed per
// iteration.
constexpr int kLines = 1000000;

// The enumerator values index both kNames and the static archives array, so their order must match
// these.
enum class Order { ascending, descending, random };

// The archive of one order, in memory and in a file in the temporary folder.
struct GeneratedArchive {
  std::vector<uint8_t> bytes;
  std::string path;

  explicit GeneratedArchive(Order order) {
    std::vector<CBillLine> lines(kLines);
    const int64_t start = 1372633200; // 1 July 2013 00:00 BST
    for (int i = 0; i < kLines; ++i) {
      CBillLine& line = lines[static_cast<size_t>(i)];
      line.m_time = CTime(start + int64_t{i} * 2);
      line.m_span = CTimeSpan(60 + i % 3600);
      line.m_strText = "modem";
      line.m_nKind = kindInternet;
      line.m_fCost = 0.01f * static_cast<float>(1 + i % 100);
    }
    // The lines are reordered only after they are built, so every order holds the same set of
    // lines; the fixed seed gives the same random order on every run.
    if (order == Order::descending)
      std::reverse(lines.begin(), lines.end());
    else if (order == Order::random)
      std::shuffle(lines.begin(), lines.end(), std::mt19937(20130701));
    // The archive is serialized into bytes first, and those same bytes are then written to the
    // file, so the memory and file benchmarks read identical data.
    CArchive ar(&bytes, "bench.iuf");
    WriteBillLines(ar, lines);

    static const char* kNames[] = {"asc", "desc", "random"};
    // The process id keeps concurrent runs from sharing a file, and the order name keeps the three
    // archives apart.
    path = (std::filesystem::temp_directory_path() /
            ("wyn-bench-" + std::to_string(::getpid()) + "-" + kNames[static_cast<int>(order)] +
             "Jul13.iuf"))
               .string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The archives are function-statics, so this removal runs at program exit.
  ~GeneratedArchive() { std::remove(path.c_str()); }
};

const GeneratedArchive& Archive(Order order) {
  // All three archives are built on the first call, which every benchmark makes before its timing
  // loop, so generation is never timed.
  static const GeneratedArchive archives[] = {GeneratedArchive(Order::ascending),
                                              GeneratedArchive(Order::descending),
                                              GeneratedArchive(Order::random)};
  return archives[static_cast<int>(order)];
}

// Bytes are iterations times archive size, and items are iterations times kLines.
void SetCounters(benchmark::State& state, const GeneratedArchive& archive) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(archive.bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}

// The reader alone: file, 4096-byte buffer, a new line per element.
void BM_ReadArchive(benchmark::State& state, Order order) {
  const GeneratedArchive& archive = Archive(order);
  for (auto _ : state) {
    CReadFile file;
    if (!file.Open(archive.path))
      state.SkipWithError("cannot open the archive");
    CArchive ar(file, 4096);
    auto lines = ReadBillLines(ar);
    benchmark::DoNotOptimize(lines.data());
    // Freeing the million lines is kept out of the measured time.
    state.PauseTiming();
    lines.clear();
    state.ResumeTiming();
  }
  SetCounters(state, archive);
}

// The merge alone, into an empty bill.
void BM_MergeLines(benchmark::State& state, Order order) {
  const GeneratedArchive& archive = Archive(order);
  for (auto _ : state) {
    // Reading the lines from memory is paused, so only MergeLines is timed.
    state.PauseTiming();
    CArchive ar(archive.bytes, "bench.iuf");
    auto lines = ReadBillLines(ar);
    auto bill = std::make_unique<CBill>();
    state.ResumeTiming();
    bill->MergeLines(lines);
    benchmark::DoNotOptimize(bill->GetLineCount());
    state.PauseTiming();
    bill.reset();
    state.ResumeTiming();
  }
  SetCounters(state, archive);
}

// What opening the month costs: CBill::LoadFile with the archive.
void BM_LoadFile(benchmark::State& state, Order order) {
  const GeneratedArchive& archive = Archive(order);
  for (auto _ : state) {
    // Constructing the bill is timed along with LoadFile, which counts as a success only when it
    // returns 1.
    auto bill = std::make_unique<CBill>();
    if (bill->LoadFile(archive.path, loadArchive) != 1)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bill->m_fInternetCharges);
    state.PauseTiming();
    bill.reset();
    state.ResumeTiming();
  }
  SetCounters(state, archive);
}

// Each capture registers one benchmark per order, named by the suffix and reported in
// milliseconds.
BENCHMARK_CAPTURE(BM_ReadArchive, ascending, Order::ascending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadArchive, descending, Order::descending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadArchive, random, Order::random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergeLines, ascending, Order::ascending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergeLines, descending, Order::descending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MergeLines, random, Order::random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFile, ascending, Order::ascending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFile, descending, Order::descending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFile, random, Order::random)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
