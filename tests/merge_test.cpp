// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <gtest/gtest.h>

#include "literal_merge.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>

#include "bill/bill_archive.h"
#include "test_util.h"

namespace wyn {
namespace {

using Lines = std::vector<std::unique_ptr<CBillLine>>;

// Each line made has a span of its own, which tells lines of one start apart.
CBillLine Line(int64_t time, int kind = kindInternet) {
  static int64_t serial = 0;
  CBillLine line;
  line.m_time = CTime(time);
  line.m_span = CTimeSpan(++serial);
  line.m_nKind = kind;
  return line;
}

Lines Archive(std::initializer_list<int64_t> times) {
  Lines lines;
  for (const int64_t t : times)
    lines.push_back(std::make_unique<CBillLine>(Line(t)));
  return lines;
}

std::vector<int64_t> Times(const CBill& bill) {
  std::vector<int64_t> times;
  for (int i = 0; i < bill.GetLineCount(); ++i)
    times.push_back(bill.GetLine(i)->m_time.GetTime());
  return times;
}

// The literal merge over the bill's current lines.
std::vector<CBillLine> LiteralMerge(const CBill& bill, const Lines& add) {
  const std::span<const CBillLine> lines = bill.Lines();
  const std::deque<CBillLine> merged =
      test::LiteralMerge(std::deque<CBillLine>(lines.begin(), lines.end()), add);
  return {merged.begin(), merged.end()};
}

TEST(MergeLines, IntoAnEmptyBillInTimeOrder) {
  CBill bill;
  Lines lines = Archive({1372924800, 1372885800});
  lines[0]->m_strText = "modem";
  const CBillLine jul4 = *lines[0];
  bill.MergeLines(lines);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Times(bill), (std::vector<int64_t>{1372885800, 1372924800}));
  EXPECT_TRUE(test::SameLine(*bill.GetLine(1), jul4));
}

TEST(MergeLines, PositionsAsTheSearchFindsThem) {
  const struct {
    const char* name;
    std::vector<int64_t> bill;
    std::initializer_list<int64_t> archive;
    std::vector<int64_t> result;
  } cases[] = {
      // The search meets the text line with the same start and goes before it.
      {"same start", {100, 200, 300}, {200}, {100, 200, 200, 300}},
      {"same start, first probe", {100, 200, 300, 400, 500}, {300}, {100, 200, 300, 300, 400, 500}},
      // Within a run of equal times the first one met decides, not the first
      // of the run.
      {"equal run", {5, 5, 5, 5, 5}, {5}, {5, 5, 5, 5, 5, 5}},
      // An internet total at the front (its time is the month's end) is
      // searched past as though the lines were in order.
      {"total in front, middle", {1000, 100, 200, 300}, {250}, {1000, 100, 200, 250, 300}},
      {"total in front, early", {1000, 100, 200, 300}, {50}, {50, 1000, 100, 200, 300}},
      {"total in front, late", {1000, 100, 200, 300}, {2000}, {1000, 100, 200, 300, 2000}},
      {"nothing to add", {3, 1, 2}, {}, {3, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBill bill;
    for (const int64_t t : c.bill)
      bill.m_pLines->push_back(Line(t, kindCheap));
    Lines lines = Archive(c.archive);
    bill.MergeLines(lines);
    EXPECT_EQ(Times(bill), c.result);
  }
  // The archive line goes before the text line it matched.
  CBill bill;
  for (const int64_t t : {100, 200, 300})
    bill.m_pLines->push_back(Line(t, kindCheap));
  Lines lines = Archive({200});
  bill.MergeLines(lines);
  EXPECT_EQ(bill.GetLine(1)->m_nKind, kindInternet);
  EXPECT_EQ(bill.GetLine(2)->m_nKind, kindCheap);
}

enum class Order { ascending, descending, shuffled, totalInFront };

std::vector<int64_t> MakeTimes(std::mt19937_64& rng, size_t n, int64_t range, Order order) {
  std::vector<int64_t> times(n);
  std::uniform_int_distribution<int64_t> dist(0, range - 1);
  for (int64_t& t : times)
    t = dist(rng);
  switch (order) {
  case Order::ascending:
    std::sort(times.begin(), times.end());
    break;
  case Order::descending:
    std::sort(times.rbegin(), times.rend());
    break;
  case Order::shuffled:
    break;
  case Order::totalInFront:
    std::sort(times.begin(), times.end());
    if (!times.empty())
      times.front() = range; // after every other line
    break;
  }
  return times;
}

void CheckAgainstLiteral(std::mt19937_64& rng, size_t nBill, size_t nArchive, int64_t range,
                         Order billOrder, Order archiveOrder) {
  CBill bill;
  for (const int64_t t : MakeTimes(rng, nBill, range, billOrder))
    bill.m_pLines->push_back(Line(t, kindCheap));
  Lines lines;
  for (const int64_t t : MakeTimes(rng, nArchive, range, archiveOrder))
    lines.push_back(std::make_unique<CBillLine>(Line(t)));
  const std::vector<CBillLine> expected = LiteralMerge(bill, lines);
  bill.MergeLines(lines);
  ASSERT_EQ(static_cast<size_t>(bill.GetLineCount()), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_TRUE(test::SameLine(*bill.GetLine(static_cast<int>(i)), expected[i])) << "position " << i;
}

TEST(MergeLines, MatchesInsertingOneByOne) {
  std::mt19937_64 rng(20130701);
  const Order orders[] = {Order::ascending, Order::descending, Order::shuffled,
                          Order::totalInFront};
  // Small bills, with few distinct times (many equal starts) and with many.
  for (int trial = 0; trial < 3000; ++trial) {
    const size_t nBill = rng() % 40, nArchive = rng() % 40;
    const int64_t range = trial % 2 ? 6 : 1000000;
    const Order billOrder = orders[rng() % 4], archiveOrder = orders[rng() % 4];
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    CheckAgainstLiteral(rng, nBill, nArchive, range, billOrder, archiveOrder);
  }
  // Large enough for the inserts to fill and split many blocks.
  for (const Order billOrder : orders) {
    for (const Order archiveOrder : orders) {
      for (const int64_t range : {int64_t{50}, int64_t{1} << 40}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(billOrder) << " "
                                        << static_cast<int>(archiveOrder) << " " << range);
        CheckAgainstLiteral(rng, 1500, 6000, range, billOrder, archiveOrder);
      }
    }
  }
}

TEST(MergeLines, DropsTheDuplicateIndexOfTheTextBill) {
  // The duplicate test of internet lines keeps an index of start times; after
  // a merge it must see the merged lines too.
  CBill bill;
  EXPECT_FALSE(bill.AddLineIfNewTime(Line(100)));
  Lines lines = Archive({200});
  bill.MergeLines(lines);
  EXPECT_TRUE(bill.AddLineIfNewTime(Line(200)));
  EXPECT_EQ(bill.GetLineCount(), 2);
}

// Seconds LoadFile takes for the archive at path; the best of three.
double LoadSeconds(const std::string& path, size_t nExpected) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    CBill bill;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(bill.LoadFile(path, loadArchive), 1);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
    EXPECT_EQ(static_cast<size_t>(bill.GetLineCount()), nExpected);
    EXPECT_TRUE(std::is_sorted(bill.m_pLines->begin(), bill.m_pLines->end(),
                               [](const auto& a, const auto& b) { return a.m_time < b.m_time; }));
  }
  return best;
}

TEST(MergeLines, DescendingArchiveLoadsAboutAsFastAsAscending) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr size_t kLines = 200000; // a million takes a minute under the sanitizer
#else
  constexpr size_t kLines = 1000000;
#endif
  const int64_t start = 1372633200;
  test::TempDir dir;
  std::vector<CBillLine> lines(kLines);
  for (size_t i = 0; i < kLines; ++i) {
    lines[i].m_time = CTime(start + static_cast<int64_t>(i) * 2);
    lines[i].m_span = CTimeSpan(60);
    lines[i].m_strText = "modem";
    lines[i].m_nKind = kindInternet;
    lines[i].m_fCost = 0.01f;
  }
  const auto write = [&lines](const std::string& path) {
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes, path);
    WriteBillLines(ar, lines);
    test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  };
  write(dir.Path("ascJul13.iuf"));
  std::reverse(lines.begin(), lines.end());
  write(dir.Path("descJul13.iuf"));

  const double ascending = LoadSeconds(dir.Path("ascJul13.iuf"), kLines);
  const double descending = LoadSeconds(dir.Path("descJul13.iuf"), kLines);
  RecordProperty("ascending_seconds", std::to_string(ascending));
  RecordProperty("descending_seconds", std::to_string(descending));
  EXPECT_LE(descending, 3 * ascending) << ascending << " s ascending";
}

} // namespace
} // namespace wyn
