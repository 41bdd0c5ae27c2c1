// SPDX-License-Identifier: MIT
// A set of 64-bit start times with open addressing: 8 bytes a slot, so that
// a bill of a million lines keeps its duplicate test cheap in time and memory.
// The whole minutes of a window of time, where nearly all of a month's times
// fall, can be kept as a bit each instead: a month's minutes then take a few
// kilobytes, which stay in the processor's cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wyn {

// Every int64_t value can be held, INT64_MIN (the free slot's marker)
// included. At most half the slots are used; the table doubles beyond that.
class TimeSet {
public:
  TimeSet() = default;
  // Whole minutes from windowStart (a time of a whole minute) for
  // windowMinutes are kept as bits; every other value as usual.
  TimeSet(int64_t windowStart, int64_t windowMinutes)
      : m_windowStart(windowStart), m_minuteBits(static_cast<size_t>(windowMinutes + 63) / 64) {}

  bool Contains(int64_t t) const {
    if (const size_t bit = WindowBit(t); bit != kNoBit)
      return (m_minuteBits[bit / 64] >> (bit % 64) & 1) != 0;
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
    if (const size_t bit = WindowBit(t); bit != kNoBit) {
      m_minuteBits[bit / 64] |= uint64_t{1} << (bit % 64);
      return;
    }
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
  static constexpr size_t kNoBit = SIZE_MAX;

  // The bit of a whole minute inside the window, else kNoBit. (Unsigned
  // arithmetic: a time before the window wraps far beyond it.)
  size_t WindowBit(int64_t t) const {
    const uint64_t offset = static_cast<uint64_t>(t) - static_cast<uint64_t>(m_windowStart);
    if (offset % 60 != 0 || offset / 60 >= uint64_t{m_minuteBits.size()} * 64)
      return kNoBit;
    return static_cast<size_t>(offset / 60);
  }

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

  int64_t m_windowStart = 0;
  std::vector<uint64_t> m_minuteBits;
  std::vector<int64_t> m_slots;
  size_t m_mask = 0;
  size_t m_count = 0;
  bool m_bHasEmptyValue = false;
};

} // namespace wyn
