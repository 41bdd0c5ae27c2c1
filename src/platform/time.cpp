#include "platform/time.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>

namespace wyn {

namespace {

// mktime re-reads the zone on every call and is far slower than the rest of a
// bill line's parse, so the last conversion is remembered. Zone transitions
// fall on whole minutes, so a minute's start plus its seconds is exact.
struct MinuteCache {
  int nYear = -1, nMonth = -1, nDay = -1, nHour = -1, nMinute = -1;
  std::string tz;
  bool bValid = false;
  int64_t seconds = 0;
};

thread_local MinuteCache t_cache;

const char* CurrentTz() {
  const char* tz = std::getenv("TZ");
  return tz ? tz : "\x01<unset>";
}

int64_t MakeLocalMinute(int nYear, int nMonth, int nDay, int nHour, int nMinute, bool& bOk) {
  MinuteCache& c = t_cache;
  const char* tz = CurrentTz();
  if (c.nYear == nYear && c.nMonth == nMonth && c.nDay == nDay && c.nHour == nHour &&
      c.nMinute == nMinute && c.tz == tz) {
    bOk = c.bValid;
    return c.seconds;
  }
  std::tm tm{};
  tm.tm_year = nYear - 1900;
  tm.tm_mon = nMonth - 1;
  tm.tm_mday = nDay;
  tm.tm_hour = nHour;
  tm.tm_min = nMinute;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&tm);
  // -1 is also a real time (1969-12-31 23:59:59 UTC), but that one is
  // refused below anyway.
  bOk = !(t == static_cast<std::time_t>(-1));
  c = {nYear, nMonth, nDay, nHour, nMinute, tz, bOk, static_cast<int64_t>(t)};
  return t;
}

} // namespace

CTime CTime::FromLocal(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
  if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 ||
      nHour > 23 || nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 59)
    throw CTimeError("invalid calendar fields");
  bool bOk = false;
  const int64_t minute = MakeLocalMinute(nYear, nMonth, nDay, nHour, nMinute, bOk);
  if (!bOk)
    throw CTimeError("time not representable");
  const int64_t t = minute + nSecond;
  if (t < 0 || t > kMaxSeconds)
    throw CTimeError("time outside 1970 to 3000");
  return CTime(t);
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
