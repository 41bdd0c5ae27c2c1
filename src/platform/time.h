// SPDX-License-Identifier: MIT
// Points in time and durations as the bill formats count them: 64-bit seconds
// since 1970-01-01 00:00 UTC, broken down in the local time zone (TZ).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace wyn {

// Raised when calendar fields do not form a representable time.
class CTimeError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Local-time breakdown of a CTime.
struct LocalTime {
  int nYear = 1970;   // four digits
  int nMonth = 1;     // 1..12
  int nDay = 1;       // 1..31
  int nHour = 0;      // 0..23
  int nMinute = 0;    // 0..59
  int nSecond = 0;    // 0..59 (60 never appears: no leap seconds in TZ data we use)
  int nDayOfWeek = 1; // 1..7, Sunday first
};

class CTimeSpan {
public:
  constexpr CTimeSpan() = default;
  constexpr explicit CTimeSpan(int64_t seconds) : m_seconds(seconds) {}
  constexpr int64_t GetTotalSeconds() const { return m_seconds; }
  friend constexpr bool operator==(CTimeSpan, CTimeSpan) = default;

private:
  int64_t m_seconds = 0;
};

class CTime {
public:
  // Latest time a bill time value may hold: 3000-12-31 23:59:59 UTC.
  static constexpr int64_t kMaxSeconds = 32535215999;

  constexpr CTime() = default;
  constexpr explicit CTime(int64_t seconds) : m_seconds(seconds) {}

  // Local wall-clock fields, daylight saving decided by the zone's rules for
  // that moment. A time that occurs twice (the hour repeated when the clocks
  // go back) is the later, standard-time instant; a time the clocks skipped
  // going forward is read with the offset from before the change. The answer
  // never depends on earlier conversions. Requires year >= 1900, month 1..12, day 1..31, hour 0..23,
  // minute and second 0..59; a day beyond the month rolls over (31 April is
  // 1 May). Throws CTimeError for fields out of range and for results before
  // 1970-01-01 00:00 UTC or after kMaxSeconds.
  static CTime FromLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

  constexpr int64_t GetTime() const { return m_seconds; }

  // Throws CTimeError when the local time zone cannot break the value down.
  LocalTime GetLocalTime() const;

  // strftime in the "C" locale into a 128-byte buffer, local time; empty
  // when the result would not fit.
  std::string Format(const char* pattern) const;

  friend constexpr bool operator==(CTime, CTime) = default;
  friend constexpr auto operator<=>(CTime, CTime) = default;

private:
  int64_t m_seconds = 0;
};

// Converts local wall-clock fields to CTime exactly as CTime::FromLocal does,
// for a run of conversions under one time zone: TZ is looked up once, when
// the converter is made, rather than on every call, and the days already
// converted are remembered. TZ must not change while the converter is in use.
// For a parse of many lines on one thread; a converter is not to be shared
// between threads.
class CLocalTimeConverter {
public:
  CLocalTimeConverter();

  // As CTime::FromLocal, in the zone in force when the converter was made.
  // A day converted already, with one UTC offset throughout, is answered
  // here without a call: a bill parse converts a million times.
  CTime FromLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    if (nYear >= 1900 && nMonth >= 1 && nMonth <= 12 && nDay >= 1 && nDay <= 31 && nHour >= 0 &&
        nHour <= 23 && nMinute >= 0 && nMinute <= 59 && nSecond >= 0 && nSecond <= 59) {
      const int64_t key = DayKey(nYear, nMonth, nDay);
      if (const DayEntry& e = m_days[static_cast<size_t>(key) % m_days.size()];
          e.key == key && e.bUniform) {
        const int64_t t = e.midnight + nHour * 3600 + nMinute * 60 + nSecond;
        if (t >= 0 && t <= CTime::kMaxSeconds)
          return CTime(t);
      }
    }
    return Convert(nYear, nMonth, nDay, nHour, nMinute, nSecond);
  }

private:
  // A converted calendar day: a day without a change of UTC offset is its
  // midnight plus the wall-clock seconds.
  struct DayEntry {
    int64_t key = -1;
    bool bValid = false;   // the day's midnight could be converted
    bool bUniform = false; // one UTC offset from 00:00 to 23:59:59
    int64_t midnight = 0;
  };
  // A bill can name any year up to INT_MAX, so the key needs 64 bits.
  static int64_t DayKey(int nYear, int nMonth, int nDay) {
    return (int64_t{nYear} * 13 + nMonth) * 32 + nDay;
  }
  const DayEntry& LookUpDay(int nYear, int nMonth, int nDay);
  // The whole conversion, which throws as CTime::FromLocal does.
  CTime Convert(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);

  std::array<DayEntry, 512> m_days{};
};

} // namespace wyn
