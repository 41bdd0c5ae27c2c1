// SPDX-License-Identifier: MIT
#include "bill/line_text.h"

#include "bill/calendar.h"
#include "platform/crt.h"

namespace wyn {

std::string LineDateText(const LocalTime& lt) {
  return FormatC("%s %2i %s %i", kWeekdayAbbreviations[lt.nDayOfWeek], lt.nDay,
                 kMonthAbbreviations[lt.nMonth], ExpandYear(lt.nYear));
}

std::string LineTimeText(const LocalTime& lt) { return FormatC("%02i:%02i", lt.nHour, lt.nMinute); }

std::string MonthTotalDateText(const LocalTime& lt) {
  return FormatC("       %s %2i    ", kMonthAbbreviations[lt.nMonth], ExpandYear(lt.nYear));
}

std::string LineDurationText(const CTimeSpan& span) {
  const long s = static_cast<long>(span.GetTotalSeconds());
  const long m = s / 60;
  const long r = s - 60 * m;
  return r == 0 ? FormatC("%lim", m) : FormatC("%lim  %is", m, static_cast<int>(r));
}

} // namespace wyn
