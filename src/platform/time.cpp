// SPDX-License-Identifier: MIT
#include "platform/time.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <memory>

namespace wyn {

namespace {

// The zone's offset from UTC at t, in seconds east.
bool OffsetAt(int64_t t, int64_t& offset) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr)
    return false;
  offset = tm.tm_gmtoff;
  return true;
}

// Wall-clock fields to an instant, the same answer whatever was converted
// before: mktime with tm_isdst = -1 settles a time that occurs twice by its
// previous call's guess. A wall-clock time u (the fields read as UTC) means
// u - offset for an offset the zone has at that instant; the offsets in force
// a day either side and at u itself are the only candidates. When both sides
// fit, the hour was repeated as the clocks went back: the later, standard-time
// instant wins, as a clock that has just gone back reads. When none fits, the
// clocks skipped the time going forward: the offset from before the change
// applies, so 01:30 in a skipped hour from 01:00 reads as 02:30.
bool MakeLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
               int64_t& result) {
  // Anything later is refused by the range check; this keeps every step
  // below far from overflowing.
  if (nYear > 3001)
    return false;
  std::tm tm{};
  tm.tm_year = nYear - 1900;
  tm.tm_mon = nMonth - 1;
  tm.tm_mday = nDay;
  tm.tm_hour = nHour;
  tm.tm_min = nMinute;
  tm.tm_sec = nSecond;
  const int64_t u = timegm(&tm);
  int64_t before = 0, at = 0, after = 0;
  if (!OffsetAt(u - 86400, before) || !OffsetAt(u, at) || !OffsetAt(u + 86400, after))
    return false;
  bool bFound = false;
  for (const int64_t offset : {before, at, after}) {
    int64_t actual = 0;
    const int64_t t = u - offset;
    if (OffsetAt(t, actual) && actual == offset && (!bFound || t > result)) {
      result = t;
      bFound = true;
    }
  }
  if (!bFound)
    result = u - before;
  return true;
}

// The converter of CTime::FromLocal on this thread, made anew when TZ
// changes.
struct ThreadConverter {
  std::string tz;
  std::unique_ptr<CLocalTimeConverter> converter;
};

thread_local ThreadConverter t_converter;

} // namespace

CLocalTimeConverter::CLocalTimeConverter() {
  // localtime_r need not look at TZ again by itself (mktime would).
  tzset();
}

// A conversion asks the zone several times and costs far more than the rest
// of a bill line's parse, so conversions are remembered by calendar day.
// Days with a change of offset, and fields that roll into another day, are
// converted one by one.
const CLocalTimeConverter::DayEntry& CLocalTimeConverter::LookUpDay(int nYear, int nMonth,
                                                                    int nDay) {
  const int64_t key = DayKey(nYear, nMonth, nDay);
  DayEntry& e = m_days[static_cast<size_t>(key) % m_days.size()];
  if (e.key == key)
    return e;
  e = DayEntry{};
  e.key = key;
  int64_t midnight = 0, last = 0;
  e.bValid = MakeLocal(nYear, nMonth, nDay, 0, 0, 0, midnight);
  e.midnight = midnight;
  e.bUniform = e.bValid && MakeLocal(nYear, nMonth, nDay, 23, 59, 59, last) &&
               last - midnight == 86399;
  return e;
}

CTime CLocalTimeConverter::Convert(int nYear, int nMonth, int nDay, int nHour, int nMinute,
                                   int nSecond) {
  if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 ||
      nHour > 23 || nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 59)
    throw CTimeError("invalid calendar fields");
  int64_t t = 0;
  const DayEntry& day = LookUpDay(nYear, nMonth, nDay);
  if (day.bUniform)
    t = day.midnight + nHour * 3600 + nMinute * 60 + nSecond;
  else if (!MakeLocal(nYear, nMonth, nDay, nHour, nMinute, nSecond, t))
    throw CTimeError("time not representable");
  if (t < 0 || t > CTime::kMaxSeconds)
    throw CTimeError("time outside 1970 to 3000");
  return CTime(t);
}

CTime CTime::FromLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
  ThreadConverter& own = t_converter;
  const char* tz = std::getenv("TZ");
  if (!own.converter || own.tz != (tz ? tz : "\x01")) {
    own.tz = tz ? tz : "\x01";
    own.converter = std::make_unique<CLocalTimeConverter>();
  }
  return own.converter->FromLocal(nYear, nMonth, nDay, nHour, nMinute, nSecond);
}

LocalTime CTime::GetLocalTime() const {
  const std::time_t t = static_cast<std::time_t>(m_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr)
    throw CTimeError("time cannot be broken down");
  LocalTime lt;
  lt.nYear = tm.tm_year + 1900;
  lt.nMonth = tm.tm_mon + 1;
  lt.nDay = tm.tm_mday;
  lt.nHour = tm.tm_hour;
  lt.nMinute = tm.tm_min;
  lt.nSecond = tm.tm_sec;
  lt.nDayOfWeek = tm.tm_wday + 1;
  return lt;
}

std::string CTime::Format(const char* pattern) const {
  const std::time_t t = static_cast<std::time_t>(m_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr)
    return {};
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buffer[128];
  const size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, c_locale);
  return std::string(buffer, n);
}

} // namespace wyn
