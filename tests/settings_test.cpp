// SPDX-License-Identifier: MIT
#include "settings/bill_settings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/profile.h"
#include "test_util.h"

namespace wyn {
namespace {

// Reads settings from profile text held in memory rather than a file. The text is parsed into a
// CProfile, then CBillSettings::Load reads from it, so each case sees only the keys it writes.
CBillSettings Load(const std::string& ini) {
  CProfile profile;
  profile.LoadText(ini);
  CBillSettings settings;
  settings.Load(profile);
  return settings;
}

TEST(Settings, EmptyProfileGivesEveryDefault) {
  const CBillSettings s = Load("");
  // The expected default path is the working folder with one separator added. The folder "/" stays
  // "/" instead of becoming "//". The assertion stops the test if getcwd cannot fit the folder
  // name in 4096 bytes.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(s.m_strPath, std::string(cwd) + (std::string(cwd) == "/" ? "" : "/"));
  EXPECT_EQ(s.m_nReadme, 0);
  EXPECT_EQ(s.m_clrBackground, RGB(255, 255, 255));
  EXPECT_EQ(s.m_clrAxis, RGB(0, 0, 0));
  EXPECT_EQ(s.m_clrXLabel, RGB(0, 0, 0));
  EXPECT_EQ(s.m_clrYLabel, RGB(0, 0, 0));
  EXPECT_EQ(s.m_clrPeak, RGB(255, 0, 0));
  EXPECT_EQ(s.m_clrCheap, RGB(0, 0, 255));
  EXPECT_EQ(s.m_clrZanIP, RGB(0, 255, 0));
  EXPECT_EQ(s.m_clrAverage, RGB(0, 0, 0));
  EXPECT_EQ(s.m_nMarkAverage, 1);
  EXPECT_EQ(s.m_bAutoEnable, 0);
  EXPECT_EQ(s.m_bAutoInform, 1);
  EXPECT_EQ(s.m_bAutoCollect, 0);
  EXPECT_EQ(s.m_timeAutoLast, CTime::FromLocal(1990, 1, 1, 6, 0, 0));
  EXPECT_EQ(s.m_bZanIPEnable, 0);
  EXPECT_EQ(s.m_bZanIPShowGetInfo, 1);
  EXPECT_EQ(s.m_timeZanIPStart, CTime::FromLocal(1995, 10, 6, 0, 0, 0));
  // The default start date and EarliestZanIPStart() are checked to be the same instant: 6 October
  // 1995 at midnight, local time.
  EXPECT_EQ(s.m_timeZanIPStart, EarliestZanIPStart());
  EXPECT_EQ(s.m_strColorNames[6], "ZANIP");
}

TEST(Settings, FileThatIsNotRegularIsAMissingProfile) {
  // A FIFO nobody writes to, a folder and a device read as no file at all,
  // and reading the FIFO does not wait for a writer.
  test::TempDir dir;
  test::MakeFifo(dir.Path("fifo.ini"));
  std::filesystem::create_directory(dir.Path("folder.ini"));
  for (const std::string& path :
       {dir.Path("fifo.ini"), dir.Path("folder.ini"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // All three paths, not only the FIFO, are loaded through the helper given the FIFO's path, so
    // each is read under the same conditions.
    const CBillSettings s = test::RunWithoutWaitingOnFifo(dir.Path("fifo.ini"), [&] {
      CBillSettings settings;
      settings.Load(path);
      return settings;
    });
    // The profile path is kept as given even though nothing was read from it. The folder default
    // is compared with Load(""), so the case follows whatever the working folder is.
    EXPECT_EQ(s.m_strProfilePath, path);
    EXPECT_EQ(s.m_strPath, Load("").m_strPath);
    EXPECT_EQ(s.m_nMarkAverage, 1);
    EXPECT_EQ(s.m_timeAutoLast, CTime::FromLocal(1990, 1, 1, 6, 0, 0));
  }
}

// What is read as a zero or kept at a default because it is not a number, a
// colour or a date is noted; the values used stay as read.
TEST(Settings, ValuesThatAreNoNumberColourOrDateAreNoted) {
  // The problems are listed in the order the loader notes them, not the order of the text. In
  // "words", [File] comes first and PeakColor comes before CheapColor. nKeysFound counts keys that
  // are present, including empty ones.
  const struct {
    const char* name;
    const char* ini;
    std::vector<std::string> problems;
    int nKeysFound;
  } cases[] = {
      {"nothing", "", {}, 0},
      {"numbers with words after", "[ZANIP]\nEnable= 1 please\n[Auto]\nEnable=-0\n", {}, 2},
      {"empty values", "[ZANIP]\nEnable=\n[Graphs]\nPeakColor=\n", {}, 2},
      {"words",
       "[ZANIP]\nEnable=yes please\nShow Get Info=+\n[Graphs]\nCheapColor=0 0 blue\nPeakColor=red\n"
       "MarkAverage=x1\n[File]\nReadme=none\n",
       {"[File] Readme = none is not a number; 0 is used",
        "[Graphs] PeakColor = red is not a colour of three numbers (R G B); 0 0 0 is used",
        "[Graphs] CheapColor = 0 0 blue is not a colour of three numbers (R G B); 0 0 0 is used",
        "[Graphs] MarkAverage = x1 is not a number; 0 is used",
        "[ZANIP] Enable = yes please is not a number; 0 is used",
        "[ZANIP] Show Get Info = + is not a number; 0 is used"},
       6},
      {"a colour short of numbers is as written", "[Graphs]\nPeakColor=255\n", {}, 1},
      {"start date",
       "[ZANIP]\nStart Date=99/99/99\n",
       {"[ZANIP] Start Date = 99/99/99 is not a date from 06/10/95 to 31/12/99 (dd/mm/yy); 01/01/1970 is used"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CBillSettings s = Load(c.ini);
    EXPECT_EQ(s.m_problems, c.problems);
    EXPECT_EQ(s.m_nKeysFound, c.nKeysFound);
  }
  // A noted value is used as zero, not as the default. "Enable=yes" gives 0, and "PeakColor=red"
  // gives black rather than the default red.
  const CBillSettings s = Load("[ZANIP]\nEnable=yes\n[Graphs]\nPeakColor=red\n");
  EXPECT_EQ(s.m_bZanIPEnable, 0);
  EXPECT_EQ(s.m_clrPeak, RGB(0, 0, 0));
}

// Both section and key names match in any case, and spaces around "=" are dropped. "ENABLE = 1"
// still sets the key.
TEST(Settings, SectionAndKeyNamesIgnoreCase) {
  const CBillSettings s = Load("[zanip]\nENABLE = 1\nshow get info=0\n"
                               "[FILE]\npath=/srv/bills\nreadme=7\n"
                               "[Graphs]\npeakcolor=1 2 3\n");
  EXPECT_EQ(s.m_bZanIPEnable, 1);
  EXPECT_EQ(s.m_bZanIPShowGetInfo, 0);
  EXPECT_EQ(s.m_strPath, "/srv/bills/");
  EXPECT_EQ(s.m_nReadme, 7);
  EXPECT_EQ(s.m_clrPeak, RGB(1, 2, 3));
}

TEST(Settings, PathEndsWithOneSeparator) {
  EXPECT_EQ(Load("[File]\nPath=/home/a/Bills\n").m_strPath, "/home/a/Bills/");
  EXPECT_EQ(Load("[File]\nPath=/home/a/Bills/\n").m_strPath, "/home/a/Bills/");
  EXPECT_EQ(Load("[File]\nPath=/\n").m_strPath, "/");
  // An empty Path is not the working folder: it becomes "/" once the separator is added.
  EXPECT_EQ(Load("[File]\nPath=\n").m_strPath, "/");
  // Surrounding quotes are removed, and the spaces inside them are kept.
  EXPECT_EQ(Load("[File]\nPath=\"  spaced \"\n").m_strPath, "  spaced /");
  // Stored texts pass through a 132-character buffer.
  EXPECT_EQ(Load("[File]\nPath=/" + std::string(200, 'a') + "\n").m_strPath,
            "/" + std::string(130, 'a') + "/");
}

// ParseColor reads up to three numbers and keeps each one's low byte. 256 gives 0 and -1 gives
// 255. Missing numbers are 0, and numbers after the third are ignored. "1\t2 3" reads as 1 and 3,
// so the tab-joined 2 is lost.
TEST(Settings, Colours) {
  const struct {
    const char* text;
    COLORREF colour;
  } cases[] = {
      {"0   128     255", RGB(0, 128, 255)},
      {"256 0 0", RGB(0, 0, 0)},
      {"-1 0 0", RGB(255, 0, 0)},
      {"1 2 3 4 5", RGB(1, 2, 3)},
      {"10 20", RGB(10, 20, 0)},
      {"", RGB(0, 0, 0)},
      {"red green blue", RGB(0, 0, 0)},
      {"1\t2 3", RGB(1, 3, 0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CBillSettings::ParseColor(c.text), c.colour) << '"' << c.text << '"';
}

// Day, month and year must each be two digits, separated by "/", "-" or "\" in any mix. Only
// 06/10/95 through 31/12/99 pass. Overflowing days roll forward: 31/02/96 is 29 February plus two
// days, which is 2 March. A letter after the year is allowed, but a third year digit is not.
TEST(Settings, StartDates) {
  const CTime kUnset(0);
  const struct {
    const char* text;
    CTime expected; // kUnset: refused
  } cases[] = {
      {"06/10/95", CTime::FromLocal(1995, 10, 6, 0, 0, 0)},
      {"06-10-95", CTime::FromLocal(1995, 10, 6, 0, 0, 0)},
      {"06\\10\\95", CTime::FromLocal(1995, 10, 6, 0, 0, 0)},
      {"06/10-95", CTime::FromLocal(1995, 10, 6, 0, 0, 0)},
      {"31/02/96", CTime::FromLocal(1996, 3, 2, 0, 0, 0)},
      {"15/07/99", CTime::FromLocal(1999, 7, 15, 0, 0, 0)},
      {"01/01/95x", kUnset}, // 1 January 1995 is before the service started
      {"07/10/95x", CTime::FromLocal(1995, 10, 7, 0, 0, 0)},
      {"6/10/95", kUnset},
      {"05/10/95", kUnset},
      {"06/10/1995", kUnset},
      {"01/01/00", kUnset},
      {"01/01/2000", kUnset},
      {"06/10/950", kUnset},
      {"00/10/95", kUnset},
      {"32/10/95", kUnset},
      {"06/13/95", kUnset},
      {"06/1a/95", kUnset},
      {"06/10/9", kUnset},
      {"06/10", kUnset},
      {"", kUnset},
  };
  for (const auto& c : cases) {
    // Each case starts from CTime(0). Every refused text expects the result to stay equal to it.
    CTime t(0);
    const bool ok = CBillSettings::ParseStartDate(c.text, &t);
    EXPECT_EQ(ok, !(c.expected == kUnset)) << c.text;
    EXPECT_EQ(t, c.expected) << c.text;
  }
  // Through Load, a refused start date also leaves CTime(0), the 01/01/1970 named in the noted
  // problem, instead of the 1995 default.
  EXPECT_EQ(Load("[ZANIP]\nStart Date=6/10/95\n").m_timeZanIPStart, kUnset);
}

// "Last" is read at fixed positions: any character may separate the fields. 31x02x2001 rolls to 3
// March, because February 2001 has 28 days. The time is set to 06:00. Bad texts throw CTimeError
// instead of being noted as problems.
TEST(Settings, LastDateUsesFixedPositions) {
  EXPECT_EQ(Load("[Auto]\nLast=15-07-2001\n").m_timeAutoLast,
            CTime::FromLocal(2001, 7, 15, 6, 0, 0));
  EXPECT_EQ(Load("[Auto]\nLast=31x02x2001\n").m_timeAutoLast,
            CTime::FromLocal(2001, 3, 3, 6, 0, 0));
  const char* bad[] = {"", "1/1/1990", "01/13/1990", "00/01/1990", "01/01/1899", "01/01/1969"};
  for (const char* text : bad)
    EXPECT_THROW(Load(std::string("[Auto]\nLast=") + text + "\n"), CTimeError) << text;
}

TEST(Settings, ProfileFile) {
  test::TempDir dir;
  // A missing file means every default.
  CBillSettings missing;
  // A missing file is not an error here: every value keeps its default, as the blue cheap colour
  // shows.
  missing.Load(dir.Path("none.ini"));
  EXPECT_EQ(missing.m_clrCheap, RGB(0, 0, 255));

  // The lines end in CRLF and start with a ";" comment. The value "9 8 7 " has spaces on both
  // sides.
  test::WriteFile(dir.Path("billing.ini"),
                  "; comment\r\n[ZANIP]\r\nEnable=1\r\nEnable=0\r\n[Graphs]\r\n"
                  "CheapColor = 9 8 7 \r\n");
  CBillSettings s;
  s.Load(dir.Path("billing.ini"));
  EXPECT_EQ(s.m_bZanIPEnable, 1); // the first of a repeated key counts
  EXPECT_EQ(s.m_clrCheap, RGB(9, 8, 7));

  // An absolute XDG_CONFIG_HOME is used as the base. The section name becomes a folder, and
  // "Billing" becomes "billing.ini".
  setenv("XDG_CONFIG_HOME", dir.Get().c_str(), 1);
  EXPECT_EQ(CProfile::DefaultPath("ZAN", "Billing"), dir.Path("ZAN/billing.ini"));
  // A relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME followed by ".config".
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(CProfile::DefaultPath("ZAN", "Billing"), "/home/u/.config/ZAN/billing.ini");
}

} // namespace
} // namespace wyn
