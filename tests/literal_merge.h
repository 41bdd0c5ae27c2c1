// SPDX-License-Identifier: MIT
// The merge of archive lines into a bill exactly as its rule reads: each line
// inserted in turn into the current lines at the place a binary search on
// start time gives. Quadratic; the tests and the archive fuzz target hold
// CBill::MergeLines to it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "bill/bill.h"

namespace wyn::test {

// The same line in every field, the cost to the bit.
inline bool SameLine(const CBillLine& a, const CBillLine& b) {
  return a.m_time == b.m_time && a.m_span == b.m_span && a.m_strText == b.m_strText &&
         a.m_nKind == b.m_nKind && std::bit_cast<uint32_t>(a.m_fCost) == std::bit_cast<uint32_t>(b.m_fCost);
}

inline std::deque<CBillLine> LiteralMerge(std::deque<CBillLine> lines,
                                          const std::vector<std::unique_ptr<CBillLine>>& add) {
  for (const auto& p : add) {
    const int64_t t = p->m_time.GetTime();
    size_t pos = 0;
    if (!lines.empty()) {
      int64_t lo = 0, hi = static_cast<int64_t>(lines.size()) - 1, mid;
      int64_t c;
      do {
        mid = (lo + hi) / 2;
        c = lines[static_cast<size_t>(mid)].m_time.GetTime();
        if (t >= c)
          lo = mid + 1;
        else
          hi = mid - 1;
      } while (t != c && lo <= hi);
      pos = static_cast<size_t>(t > c ? mid + 1 : mid);
    }
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(pos), *p);
  }
  return lines;
}

} // namespace wyn::test
