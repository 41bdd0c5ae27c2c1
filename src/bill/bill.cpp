// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <stdexcept>

#include "bill/calendar.h"
#include "bill/time_index.h"
#include "platform/crt.h"

namespace wyn {

// The assert keeps CBillLine at 32 bytes, so any field added or widened fails the build instead of
// silently growing every bill held in memory.
static_assert(sizeof(CBillLine) == 32, "a bill may hold a million lines");

// The line array is allocated here, so m_pLines is never null for a new bill; GetLineCount, Lines
// and the loops below dereference it without a test.
CBill::CBill() : m_pLines(std::make_unique<LineArray>()) {}

CBill::~CBill() = default;

// A month the time zone cannot break down counts as one day. February of a year divisible by 4 has
// 29 days; every other month's length comes from kDaysPerMonth, indexed by the month number.
int CBill::GetDaysInMonth() const {
  LocalTime lt;
  try {
    lt = m_timeMonth.GetLocalTime();
  } catch (const CTimeError&) {
    return 1;
  }
  if (lt.nMonth == 2 && lt.nYear % 4 == 0)
    return 29;
  return kDaysPerMonth[lt.nMonth];
}

// Gives the month's name, a space and the year, or an empty string when m_timeMonth cannot be
// broken down.
std::string CBill::GetMonthYearText() const {
  try {
    const LocalTime lt = m_timeMonth.GetLocalTime();
    return std::string(kMonthNames[lt.nMonth]) + " " + std::to_string(lt.nYear);
  } catch (const CTimeError&) {
    return {};
  }
}

// Walks every line and adds secondsOf(line) for the lines that started on day
// nDay of any month; a line whose time the zone cannot break down adds nothing.
template <class Fn> int CBill::SumDayMinutes(int nDay, Fn&& secondsOf) const {
  // Seconds are summed over all matching lines and divided by 60 only once, so two lines of 90
  // seconds give 3 minutes, not 2.
  int64_t seconds = 0;
  for (const CBillLine& line : *m_pLines) {
    const int64_t s = secondsOf(line);
    // A line contributing no seconds is skipped before its time is broken down. Lines of the wrong
    // kind, and zero-length spans, cost no time-zone conversion.
    if (s == 0)
      continue;
    try {
      if (line.m_time.GetLocalTime().nDay == nDay)
        seconds += s;
    } catch (const CTimeError&) {
    }
  }
  return static_cast<int>(seconds / 60);
}

std::array<DayMinutes, 32> CBill::GetAllDayMinutes() const {
  // Totals are indexed by the day of the month, 1..31. Index 0 stays zero, and the result copies
  // only days 1 to 31.
  std::array<int64_t, 32> cheap{}, peak{}, internet{};
  for (const CBillLine& line : *m_pLines) {
    if (line.m_nKind != kindCheap && line.m_nKind != kindPeak && line.m_nKind != kindInternet)
      continue;
    int nDay;
    try {
      nDay = line.m_time.GetLocalTime().nDay;
    } catch (const CTimeError&) {
      // A line whose time cannot be broken down is left out, just as in SumDayMinutes, so both
      // paths give the same figures.
      continue;
    }
    const int64_t span = line.m_span.GetTotalSeconds();
    if (line.m_nKind == kindCheap)
      cheap[nDay] += span;
    else if (line.m_nKind == kindPeak)
      peak[nDay] += span;
    else
      internet[nDay] += InternetSeconds(span);
  }
  std::array<DayMinutes, 32> days{};
  // As in SumDayMinutes, each day's seconds are divided by 60 only after summing. An internet line
  // is first rounded up to whole minutes by InternetSeconds.
  for (int d = 1; d <= 31; ++d)
    days[d] = {static_cast<int>(cheap[d] / 60), static_cast<int>(peak[d] / 60),
               static_cast<int>(internet[d] / 60)};
  return days;
}

int CBill::GetCheapMinutes(int nDay) const {
  return SumDayMinutes(nDay, [](const CBillLine& l) -> int64_t {
    return l.m_nKind == kindCheap ? l.m_span.GetTotalSeconds() : 0;
  });
}

int CBill::GetPeakMinutes(int nDay) const {
  return SumDayMinutes(nDay, [](const CBillLine& l) -> int64_t {
    return l.m_nKind == kindPeak ? l.m_span.GetTotalSeconds() : 0;
  });
}

int CBill::GetInternetMinutes(int nDay) const {
  return SumDayMinutes(nDay, [](const CBillLine& l) -> int64_t {
    return l.m_nKind == kindInternet ? InternetSeconds(l.m_span.GetTotalSeconds()) : 0;
  });
}

float CBill::GetInternetCharges() const {
  // The costs are added in float, in line order, with no rounding to pennies.
  float sum = 0.0f;
  for (const CBillLine& line : *m_pLines)
    if (line.m_nKind == kindInternet)
      sum = sum + line.m_fCost;
  return sum;
}

CBillLine* CBill::GetLine(int nIndex) const {
  // The index is checked against the current count of m_pLines, which excludes the front lines
  // still held aside during a parse.
  if (nIndex < 0 || nIndex >= GetLineCount())
    throw std::out_of_range("bill line index");
  return &(*m_pLines)[static_cast<size_t>(nIndex)];
}

std::string CBill::GetAddressLine(int nIndex) const {
  // at throws std::out_of_range outside 0..4. A negative index becomes a huge size_t and throws as
  // well.
  return m_strAddress.at(static_cast<size_t>(nIndex));
}

int CBill::DayOfWeekIndex(std::string_view text) {
  // Entry 0 is a filler, so the position of a match is already the 1-based weekday index; the
  // search starts at 1.
  static constexpr std::array<uint32_t, 8> kPackedWeekdays = {
      0,                 PackLower3("sun"), PackLower3("mon"), PackLower3("tue"),
      PackLower3("wed"), PackLower3("thu"), PackLower3("fri"), PackLower3("sat")};
  if (text.size() != 3)
    return -1;
  // The names are letters only: a byte matches a lower-case letter exactly
  // when it is the letter with bit 5 set, so one OR folds the case.
  const uint32_t packed = PackBytes3(text) | 0x202020;
  for (int i = 1; i <= 7; ++i)
    if (packed == kPackedWeekdays[static_cast<size_t>(i)])
      return i;
  return -1;
}

std::string CBill::TrimSpaces(const std::string& text) {
  // For example, "  ab  " gives first = 2 and last = 3, so substr(2, 2) is "ab". A text of spaces
  // only, or an empty one, gives an empty string.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void CBill::AppendLine(CBillLine&& line) {
  // The start-time index exists only after HasLineStartingAt has built it. While it exists, each
  // added line must enter it, or later duplicate tests would miss that line.
  if (m_pTimeIndex)
    m_pTimeIndex->Insert(line.m_time.GetTime());
  m_pLines->push_back(std::move(line));
}

void CBill::PrependLine(CBillLine&& line) {
  if (m_pTimeIndex)
    m_pTimeIndex->Insert(line.m_time.GetTime());
  // Front lines wait in m_frontLines. They join m_pLines only when the parse ends, so they are not
  // yet counted by GetLineCount.
  m_frontLines.push_back(std::move(line));
}

bool CBill::HasLineStartingAt(CTime time) {
  if (!m_pTimeIndex) {
    // The index is built on first use from every line so far, the front lines included. Lines
    // added afterwards enter it through AppendLine and PrependLine.
    m_pTimeIndex = std::make_unique<TimeIndex>(m_timeMonth);
    for (const std::vector<CBillLine>* pLines : {&m_frontLines, m_pLines.get()})
      for (const CBillLine& existing : *pLines)
        m_pTimeIndex->Insert(existing.m_time.GetTime());
  }
  return m_pTimeIndex->Contains(time.GetTime());
}

bool CBill::AddLineIfNewTime(CBillLine&& line) {
  // A duplicate is neither moved nor stored; the caller still holds it.
  if (HasLineStartingAt(line.m_time))
    return true;
  AppendLine(std::move(line));
  return false;
}

} // namespace wyn
