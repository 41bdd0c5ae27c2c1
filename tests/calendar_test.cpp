// SPDX-License-Identifier: MIT
#include "bill/calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "platform/time.h"
#include "test_util.h"

namespace wyn {
namespace {

TEST(MonthFromName, TakesTheFirstThreeLettersWithoutRegardToCase) {
  const struct {
    const char* text;
    int month;
  } cases[] = {
      {"jul", 7},  {"JULY", 7}, {"Jul13", 7}, {"Sept", 9}, {"jan", 1},
      {"December", 12}, {"Ju", -1}, {"", -1}, {"Xyz", -1}, {" Jul", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MonthFromName(c.text), c.month) << '"' << c.text << '"';
}

TEST(MonthFromName, MatchesEveryByteAsACaseBlindComparisonDoes) {
  test::ForEachOneByteChange(kMonthAbbreviations, 12,
                             [](const std::string& text, int nExpected, const std::string& where) {
                               ASSERT_EQ(MonthFromName(text), nExpected) << where;
                             });
}

TEST(ExpandYear, TwoDigitYearsPivotAtFifty) {
  const int cases[][2] = {{13, 2013}, {49, 2049}, {50, 1950}, {95, 1995}, {99, 1999},
                          {0, 2000},  {-1, 1999}, {100, 100}, {1998, 1998}};
  for (const auto& c : cases)
    EXPECT_EQ(ExpandYear(c[0]), c[1]) << c[0];
}

TEST(TimeFromFields, RollsDaysOverAndRefusesFieldsOutOfRange) {
  const CTime may1 = CTime::FromLocal(2013, 5, 1, 0, 0, 0);
  EXPECT_EQ(CTime::FromLocal(2013, 4, 31, 0, 0, 0), may1);
  EXPECT_EQ(CTime::FromLocal(2013, 6, 31, 12, 0, 0), CTime::FromLocal(2013, 7, 1, 12, 0, 0));

  const int bad[][6] = {
      {2013, 7, 1, 24, 0, 0}, {2013, 7, 1, 0, 60, 0}, {2013, 7, 1, 0, 0, 60},
      {2013, 0, 1, 0, 0, 0},  {2013, 13, 1, 0, 0, 0}, {2013, 7, 0, 0, 0, 0},
      {2013, 7, 32, 0, 0, 0}, {1899, 7, 1, 0, 0, 0},  {2013, -1, 1, 0, 0, 0},
      // Before 1970-01-01 00:00 UTC, and after the year 3000.
      {1969, 12, 31, 23, 59, 59}, {1950, 1, 1, 0, 0, 0}, {3001, 1, 1, 0, 0, 0},
  };
  for (const auto& f : bad)
    EXPECT_THROW(CTime::FromLocal(f[0], f[1], f[2], f[3], f[4], f[5]), CTimeError)
        << f[0] << "-" << f[1] << "-" << f[2] << " " << f[3] << ":" << f[4] << ":" << f[5];
}

TEST(TimeFromFields, FollowsBritishSummerTime) {
  // 1 July is in summer time (UTC+1), 1 January is not.
  EXPECT_EQ(CTime::FromLocal(2013, 7, 1, 0, 0, 0).GetTime(), 1372633200);
  EXPECT_EQ(CTime::FromLocal(2013, 1, 1, 0, 0, 0).GetTime(), 1356998400);
  // The UK kept UTC+1 all through 1970, so its first local hour came before
  // the epoch.
  EXPECT_THROW(CTime::FromLocal(1970, 1, 1, 0, 0, 0), CTimeError);
  EXPECT_EQ(CTime::FromLocal(1970, 1, 1, 1, 0, 0).GetTime(), 0);
  // Days on which the clocks change: 00:30 to 02:30 on 31 March 2013 is one
  // real hour, 00:30 to 03:30 on 27 October 2013 four.
  EXPECT_EQ(CTime::FromLocal(2013, 3, 31, 2, 30, 0).GetTime() -
                CTime::FromLocal(2013, 3, 31, 0, 30, 0).GetTime(),
            3600);
  EXPECT_EQ(CTime::FromLocal(2013, 10, 27, 3, 30, 0).GetTime() -
                CTime::FromLocal(2013, 10, 27, 0, 30, 0).GetTime(),
            4 * 3600);
  // Consecutive minutes across the autumn change stay one minute apart in
  // wall-clock terms; the local breakdown gives back the fields.
  const CTime t = CTime::FromLocal(2013, 10, 27, 3, 15, 30);
  const LocalTime lt = t.GetLocalTime();
  EXPECT_EQ(lt.nYear, 2013);
  EXPECT_EQ(lt.nMonth, 10);
  EXPECT_EQ(lt.nDay, 27);
  EXPECT_EQ(lt.nHour, 3);
  EXPECT_EQ(lt.nMinute, 15);
  EXPECT_EQ(lt.nSecond, 30);
  EXPECT_EQ(lt.nDayOfWeek, 1); // Sunday
}

TEST(TimeFromFields, RepeatedConversionsOfOneMinuteStayExact) {
  // Conversions are cached per day; seconds and a changed zone must not
  // leak through the cache.
  const CTime a = CTime::FromLocal(2013, 7, 3, 21, 10, 0);
  const CTime b = CTime::FromLocal(2013, 7, 3, 21, 10, 59);
  EXPECT_EQ(b.GetTime() - a.GetTime(), 59);
  setenv("TZ", "UTC", 1);
  tzset();
  const CTime utc = CTime::FromLocal(2013, 7, 3, 21, 10, 0);
  setenv("TZ", "Europe/London", 1);
  tzset();
  EXPECT_EQ(a.GetTime() - utc.GetTime(), -3600);
  EXPECT_EQ(CTime::FromLocal(2013, 7, 3, 21, 10, 0), a);
}

TEST(TimeFromFields, FollowsAZoneChangedWithoutTzset) {
  // As mktime did, conversions take up a changed TZ at once.
  setenv("TZ", "UTC", 1);
  const int64_t utc = CTime::FromLocal(2013, 7, 4, 21, 10, 0).GetTime();
  setenv("TZ", "Europe/London", 1);
  const int64_t london = CTime::FromLocal(2013, 7, 4, 21, 10, 0).GetTime();
  tzset();
  EXPECT_EQ(utc, 1372972200);
  EXPECT_EQ(london, 1372972200 - 3600);
}

// The autumn change in the UK (22 October 1995, then the last Sunday of
// October): 01:00 to 01:59 comes twice, first in summer time, then in GMT.
struct AutumnChange {
  int nYear, nDay;
  int64_t laterInstant; // 01:30 GMT that day
};
constexpr AutumnChange kAutumnChanges[] = {
    {1995, 22, 814325400},
    {2013, 27, 1382837400},
    {2017, 29, 1509240600},
};

TEST(TimeFromFields, RepeatedHourIsTheLaterInstantWhateverCameBefore) {
  for (const AutumnChange& c : kAutumnChanges) {
    SCOPED_TRACE(c.nYear);
    // Conversions before it in summer time, in winter time, on the day of
    // the change and on uniform days that the per-day cache serves; each
    // is met both after a summer and after a winter one.
    const int before[][3] = {{c.nDay, 0, 30}, {c.nDay, 3, 0}, {c.nDay - 1, 12, 0},
                             {31, 12, 0},     {c.nDay, 0, 59}, {c.nDay, 2, 0}};
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 6; ++i) {
        const int* b = before[pass == 0 ? i : 5 - i];
        CTime::FromLocal(c.nYear, 10, b[0], b[1], b[2], 0);
        EXPECT_EQ(CTime::FromLocal(c.nYear, 10, c.nDay, 1, 30, 0).GetTime(), c.laterInstant)
            << "after " << b[0] << " October " << b[1] << ":" << b[2];
      }
    }
    // The whole repeated hour is the GMT one: 00:59 summer time to 01:00 GMT
    // is an hour and a minute, 01:59 to 02:00 one minute.
    const int64_t t0059 = CTime::FromLocal(c.nYear, 10, c.nDay, 0, 59, 0).GetTime();
    const int64_t t0100 = CTime::FromLocal(c.nYear, 10, c.nDay, 1, 0, 0).GetTime();
    const int64_t t0159 = CTime::FromLocal(c.nYear, 10, c.nDay, 1, 59, 0).GetTime();
    const int64_t t0200 = CTime::FromLocal(c.nYear, 10, c.nDay, 2, 0, 0).GetTime();
    EXPECT_EQ(t0100 - t0059, 3660);
    EXPECT_EQ(t0200 - t0159, 60);
    EXPECT_EQ(CTime(c.laterInstant).GetLocalTime().nHour, 1);
  }
}

TEST(TimeFromFields, SkippedHourReadsWithTheOffsetFromBeforeTheChange) {
  // 31 March 2013: 01:00 GMT became 02:00 summer time; 01:30 is read as GMT,
  // which the clock shows as 02:30, after a summer or a winter conversion.
  for (const int nHourBefore : {12, 0, 12, 0}) {
    CTime::FromLocal(2013, 3, 31, nHourBefore, 0, 0);
    EXPECT_EQ(CTime::FromLocal(2013, 3, 31, 1, 30, 0).GetTime(), 1364693400);
    EXPECT_EQ(CTime::FromLocal(2013, 3, 31, 1, 30, 0), CTime::FromLocal(2013, 3, 31, 2, 30, 0));
  }
}

TEST(LocalTimeConverter, GivesFromLocalsAnswers) {
  // Every half hour of the days around both changes of 2013, in two zones,
  // each converted twice (the second time from the converter's memory), and
  // fields out of range refused alike.
  for (const char* zone : {"Europe/London", "America/New_York"}) {
    setenv("TZ", zone, 1);
    tzset();
    CLocalTimeConverter converter;
    for (const auto& [nMonth, nFirstDay] : {std::pair{3, 8}, std::pair{3, 28}, std::pair{10, 26},
                                           std::pair{11, 2}}) {
      for (int nPass = 0; nPass < 2; ++nPass)
        for (int nDay = nFirstDay; nDay < nFirstDay + 4; ++nDay)
          for (int nHalfHour = 0; nHalfHour < 48; ++nHalfHour) {
            const int nHour = nHalfHour / 2, nMinute = nHalfHour % 2 * 30;
            EXPECT_EQ(converter.FromLocal(2013, nMonth, nDay, nHour, nMinute, 7),
                      CTime::FromLocal(2013, nMonth, nDay, nHour, nMinute, 7))
                << zone << " " << nMonth << "/" << nDay << " " << nHour << ":" << nMinute;
          }
    }
    EXPECT_THROW(converter.FromLocal(2013, 13, 1, 0, 0, 0), CTimeError);
    EXPECT_THROW(converter.FromLocal(1969, 12, 31, 12, 0, 0), CTimeError);
    EXPECT_THROW(converter.FromLocal(3001, 1, 1, 0, 0, 0), CTimeError);
  }
  setenv("TZ", "Europe/London", 1);
  tzset();
}

TEST(DownloadDateText, UsesTheCLocaleFormat) {
  EXPECT_EQ(DownloadDateText(CTime::FromLocal(2013, 8, 1, 6, 0, 0)), "Thu Aug 01 06:00:00 2013");
  EXPECT_EQ(DownloadDateText(CTime::FromLocal(2009, 1, 5, 23, 7, 9)), "Mon Jan 05 23:07:09 2009");
}

} // namespace
} // namespace wyn
