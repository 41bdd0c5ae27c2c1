// SPDX-License-Identifier: MIT
#include "bill/time_set.h"

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace wyn {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

std::vector<int64_t> Range(int64_t first, int64_t step, int n) {
  std::vector<int64_t> v;
  for (int i = 0; i < n; ++i)
    v.push_back(first + step * i);
  return v;
}

std::vector<int64_t> Random(int n) {
  std::mt19937_64 rng(20130701);
  std::vector<int64_t> v;
  for (int i = 0; i < n; ++i)
    v.push_back(static_cast<int64_t>(rng()));
  return v;
}

struct SetCase {
  const char* name;
  std::vector<int64_t> inserts;
  std::vector<int64_t> absent; // must not be found, whatever else was inserted
};

// Every inserted value is found, before and after every growth of the table,
// and the neighbours of every value, and the values listed as absent, are
// found exactly when inserted.
class TimeSetCases : public testing::TestWithParam<SetCase> {};

// The window of whole minutes the bill's sets keep as bits: a July's.
constexpr int64_t kWindowStart = 1372633200 - 2 * 86400;
constexpr int64_t kWindowMinutes = 35 * 1440;
constexpr int64_t kWindowEnd = kWindowStart + 60 * kWindowMinutes;

void ExpectAgreesWithStdSet(const SetCase& c, TimeSet set) {
  std::set<int64_t> oracle;
  const auto check = [&](int64_t t) {
    EXPECT_EQ(set.Contains(t), oracle.count(t) == 1) << "time " << t;
  };
  for (size_t i = 0; i < c.inserts.size(); ++i) {
    set.Insert(c.inserts[i]);
    oracle.insert(c.inserts[i]);
    // A cheap look after each insert; all of them at powers of two, where
    // the table has just grown.
    check(c.inserts[i]);
    if ((i & (i + 1)) == 0)
      for (const int64_t t : c.inserts)
        check(t);
  }
  for (const int64_t t : c.inserts) {
    check(t);
    if (t != kMin)
      check(t - 1);
    if (t != kMax)
      check(t + 1);
  }
  for (const int64_t t : c.absent) {
    EXPECT_EQ(oracle.count(t), 0u) << "the case lists " << t << " as absent and inserts it";
    check(t);
  }
}

TEST_P(TimeSetCases, AgreesWithStdSet) {
  ExpectAgreesWithStdSet(GetParam(), TimeSet());
  SCOPED_TRACE("with a window of minutes");
  ExpectAgreesWithStdSet(GetParam(), TimeSet(kWindowStart, kWindowMinutes));
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, TimeSetCases,
    testing::Values(
        SetCase{"Empty", {}, {0, kMin, kMax}},
        SetCase{"Duplicates", {5, 5, -5, 5, -5, 0, 0}, {4, 6, -4, kMin}},
        // INT64_MIN marks a free slot, so it is held apart from the table.
        SetCase{"EmptyMarkerAlone", {kMin}, {0, kMin + 1, kMax}},
        SetCase{"EmptyMarkerAmongOthers", {0, kMin, kMax, -1, kMin, kMin + 1}, {1, -2}},
        SetCase{"MarkerNotInsertedIsAbsent", Range(1, 1, 100), {kMin}},
        SetCase{"NegativeTimes", Range(-1, -60, 2000), {60, 1, kMin}},
        SetCase{"AroundZero", Range(-1000, 1, 2001), {-1001, 1001}},
        // Values that differ only in their high bits, and only in their low.
        SetCase{"HighBits", Range(1, int64_t{1} << 40, 5000), {2, kMin}},
        SetCase{"GrowthPastManyInserts", Range(1372633200, 30, 100000), {1372633201, kMin}},
        SetCase{"RandomSpread", Random(50000), {kMin}},
        // Inside the window whole minutes are bits, other seconds and times
        // beyond either end the table's.
        SetCase{"WindowEdges",
                {kWindowStart - 60, kWindowStart, kWindowStart + 1, kWindowStart + 59,
                 kWindowEnd - 60, kWindowEnd - 1, kWindowEnd, kWindowEnd + 60},
                {kWindowStart - 1, kWindowStart + 60, kWindowEnd - 120, kWindowEnd + 1}},
        SetCase{"WholeWindow", Range(kWindowStart, 60 * 7, 50400 / 7), {kWindowStart + 60}},
        SetCase{"WindowSecondsAndMinutes", Range(kWindowStart - 600, 13, 20000), {kMin}}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace wyn
