// SPDX-License-Identifier: MIT
// A set of 64-bit start times with open addressing: 8 bytes a slot, so that
// a bill of a million lines keeps its duplicate test cheap in time and memory.
#pragma once

#include <cstdint>
#include <vector>

#include "bill/bill.h"

namespace wyn {

class TimeSet {
public:
  bool Contains(int64_t t) const {
    if (t == kEmpty)
      return m_bHasEmptyValue;
    if (m_slots.empty())
      return false;
    for (size_t i = Hash(t) & m_mask;; i = (i + 1) & m_mask) {
      if (m_slots[i] == t)
        return true;
      if (m_slots[i] == kEmpty)
        return false;
    }
  }

  void Insert(int64_t t) {
    if (t == kEmpty) {
      m_bHasEmptyValue = true;
      return;
    }
    if ((m_count + 1) * 2 > m_slots.size())
      Grow();
    for (size_t i = Hash(t) & m_mask;; i = (i + 1) & m_mask) {
      if (m_slots[i] == t)
        return;
      if (m_slots[i] == kEmpty) {
        m_slots[i] = t;
        ++m_count;
        return;
      }
    }
  }

private:
  static constexpr int64_t kEmpty = INT64_MIN;

  static size_t Hash(int64_t t) {
    uint64_t x = static_cast<uint64_t>(t);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<size_t>(x);
  }

  void Grow() {
    std::vector<int64_t> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, kEmpty);
    m_mask = m_slots.size() - 1;
    m_count = 0;
    for (const int64_t t : old)
      if (t != kEmpty)
        Insert(t);
  }

  std::vector<int64_t> m_slots;
  size_t m_mask = 0;
  size_t m_count = 0;
  bool m_bHasEmptyValue = false;
};

class CBill::TimeIndex : public TimeSet {};

} // namespace wyn
