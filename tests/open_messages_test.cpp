// SPDX-License-Identifier: MIT
#include "document/open_messages.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

// Checks the texts built from an OpenResult: OpenFailureMessage when no bill opened,
// ArchiveWarning when the archive of an opened bill was skipped, and SettingsFailureMessage when
// the profile gives no Last date. Result fills a fixed OpenResult for the pair bills/Jul13.mbf and
// bills/Jul13.iuf, so the table cases vary only the bad-name flag and the archive cause. The later
// tests open real files with OpenBillPair, which fills the OpenResult it is given. They then pass
// that same result to the message functions.
OpenResult Result(bool bBadName, ArchiveCause cause = ArchiveCause::none) {
  OpenResult r;
  r.bBadName = bBadName;
  r.archiveCause = cause;
  // The two paths are fixed whatever name a case opens, so the expected messages show which fields
  // the formatter reads.
  r.strTextPath = "bills/Jul13.mbf";
  r.strArchivePath = "bills/Jul13.iuf";
  return r;
}

TEST(OpenMessages, FailureTellsWhyNoBillWasOpened) {
  // With bBadName false the message names the two probed paths from the result, whatever path is
  // passed; with it true it names the path passed and says nothing of the archive cause.
  const struct {
    const char* name;
    std::string path;
    OpenResult result;
    std::string message;
  } cases[] = {
      {"neither file", "bills/Jul13.mbf", Result(false),
       "bills/Jul13.mbf: No such file or directory; bills/Jul13.iuf: No such file or directory"},
      // The names probed, not the name given, so that a wrong extension shows.
      {"other extension", "bills/Jul13.txt", Result(false),
       "bills/Jul13.mbf: No such file or directory; bills/Jul13.iuf: No such file or directory"},
      {"bad name", "bills/Julyy.mbf", Result(true),
       "bills/Julyy.mbf: the file name gives no bill month: it must end in a month "
       "abbreviation, two digits of the year and a four-character extension, for example "
       "Jul13.mbf (years 50 to 69 stand for 1950 to 1969, which are too early)"},
      {"bad name with a damaged archive", "Jan60.iuf", Result(true, ArchiveCause::badIndex),
       "Jan60.iuf: the file name gives no bill month: it must end in a month abbreviation, two "
       "digits of the year and a four-character extension, for example Jul13.mbf (years 50 to "
       "69 stand for 1950 to 1969, which are too early)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenFailureMessage(c.path, c.result), c.message);
  }
}

TEST(OpenMessages, WarningNamesTheCauseOfTheSkippedArchive) {
  const struct {
    ArchiveCause cause;
    std::string warning;
  } cases[] = {
      {ArchiveCause::none, ""},
      {ArchiveCause::endOfFile, "bills/Jul13.iuf: damaged archive skipped (end of file)"},
      {ArchiveCause::badClass, "bills/Jul13.iuf: damaged archive skipped (bad class)"},
      {ArchiveCause::badSchema, "bills/Jul13.iuf: damaged archive skipped (bad schema)"},
      {ArchiveCause::badIndex, "bills/Jul13.iuf: damaged archive skipped (bad index)"},
      {ArchiveCause::generic, "bills/Jul13.iuf: damaged archive skipped (generic)"},
  };
  // ArchiveCause::none gives an empty warning; every other cause gives the archive path and that
  // cause's name in parentheses.
  for (const auto& c : cases) {
    SCOPED_TRACE(ArchiveCauseName(c.cause));
    EXPECT_EQ(ArchiveWarning(Result(false, c.cause)), c.warning);
  }
}

// What opening real files leaves behind words as the tool prints it.
TEST(OpenMessages, OpeningADamagedArchiveWarns) {
  test::TempDir dir;
  // The settings come from an empty billing.ini in the temporary folder, so no profile elsewhere
  // on the machine affects the result.
  test::WriteFile(dir.Path("billing.ini"), "");
  CBillSettings settings;
  settings.Load(dir.Path("billing.ini"));
  OpenResult result;
  // WYN_TEST_DATA is pasted onto the literal; the fixture bill opens even though its archive is
  // damaged, and the cause is kept in the result.
  ASSERT_NE(OpenBillPair(WYN_TEST_DATA "/archive_damaged_Jul13.mbf", settings, result), nullptr);
  EXPECT_EQ(ArchiveWarning(result),
            WYN_TEST_DATA "/archive_damaged_Jul13.iuf: damaged archive skipped (bad index)");

  // The same result is reused: after a failed open ArchiveWarning is empty again, so the badIndex
  // cause of the earlier open does not linger.
  ASSERT_EQ(OpenBillPair(dir.Path("Jul13.mbf"), settings, result), nullptr);
  EXPECT_EQ(OpenFailureMessage(dir.Path("Jul13.mbf"), result),
            dir.Path("Jul13.mbf") + ": No such file or directory; " + dir.Path("Jul13.iuf") +
                ": No such file or directory");
  EXPECT_EQ(ArchiveWarning(result), "");
}

// Each file of a month that cannot be opened says why, as the system says
// it, and without waiting on a FIFO or a device.
TEST(OpenMessages, EachFileThatCannotBeOpenedSaysWhy) {
  test::TempDir dir;
  CBillSettings settings;
  std::filesystem::create_directory(dir.Path("Jul13.mbf"));
  test::MakeFifo(dir.Path("Jul13.iuf"));
  std::filesystem::create_symlink("/dev/zero", dir.Path("Aug13.mbf"));
  test::WriteFile(dir.Path("Sep13.mbf"), "bill");
  ::chmod(dir.Path("Sep13.mbf").c_str(), 0);
  std::filesystem::create_symlink("Oct13.mbf", dir.Path("Oct13.mbf"));
  // Each case opens one name of a month and expects the whole pair, .mbf first, whichever
  // extension it gave: opening Aug13.iuf reports the link Aug13.mbf and the missing Aug13.iuf.
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"Jul13.mbf", dir.Path("Jul13.mbf") + ": is a folder; " + dir.Path("Jul13.iuf") + ": is not a regular file"},
      {"Aug13.iuf", dir.Path("Aug13.mbf") + ": is not a regular file; " + dir.Path("Aug13.iuf") +
                        ": No such file or directory"},
      {"Sep13.mbf", dir.Path("Sep13.mbf") + ": Permission denied; " + dir.Path("Sep13.iuf") +
                        ": No such file or directory"},
      {"Oct13.mbf", dir.Path("Oct13.mbf") + ": Too many levels of symbolic links; " + dir.Path("Oct13.iuf") +
                        ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "Sep13.mbf" && ::geteuid() == 0)
      continue; // the superuser reads a file of mode 000
    OpenResult result;
    ASSERT_EQ(OpenBillPair(dir.Path(c.name), settings, result), nullptr);
    EXPECT_EQ(OpenFailureMessage(dir.Path(c.name), result), c.message);
  }
}

TEST(OpenMessages, SettingsFailureNamesTheProfileFile) {
  EXPECT_EQ(SettingsFailureMessage("/etc/wyn/billing.ini"),
            "the settings in /etc/wyn/billing.ini give no valid date for Last in section [Auto] "
            "(dd/mm/yyyy)");
  // The old value is copied before setenv, which may invalidate the pointer getenv returned, and
  // is put back afterwards, or the variable removed if it was unset, so later tests see the
  // environment unchanged.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/home/user/.cfg", 1);
  // An empty path makes the message name billing.ini under ZAN in the folder that XDG_CONFIG_HOME
  // gives.
  EXPECT_EQ(SettingsFailureMessage(""),
            "the settings in /home/user/.cfg/ZAN/billing.ini give no valid date for Last in "
            "section [Auto] (dd/mm/yyyy)");
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace wyn
