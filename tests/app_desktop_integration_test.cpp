// SPDX-License-Identifier: MIT
// Registration of the bill type with the desktop, per user.
#include "app/desktop_integration.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app_test_util.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One case per path: the executable path handed to QuoteExecArgument and the exact text expected
// after Exec=.
struct QuoteCase {
  const char* name;
  const char* path;
  const char* exec; // as written after "Exec="
};

// Printing only the name makes gtest label each failure with the case name instead of the raw
// fields.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuoteExecTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteExecTest, QuotesAndEscapes) {
  EXPECT_EQ(QuoteExecArgument(GetParam().path), GetParam().exec);
}

// Expected values are C++ literals: "\"/a\\\\$b/w\"" is the text "/a\\$b/w" in quotes, one
// backslash added before $ and then doubled; Tab expects a backslash and t in place of the tab;
// Plain and Percent stay unquoted while SingleQuote and the escape cases are quoted.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteExecTest,
    testing::Values(QuoteCase{"Plain", "/usr/bin/wynprint", "/usr/bin/wynprint"},
                    QuoteCase{"Blank", "/opt/WYN Print/wynprint", "\"/opt/WYN Print/wynprint\""},
                    // Inside quotes ", `, $ and \ take a backslash; the
                    // entry's string escape then doubles every backslash.
                    QuoteCase{"Dollar", "/a$b/w", "\"/a\\\\$b/w\""},
                    QuoteCase{"Backslash", "/a\\b/w", "\"/a\\\\\\\\b/w\""},
                    QuoteCase{"DoubleQuote", "/a\"b/w", "\"/a\\\\\"b/w\""},
                    QuoteCase{"SingleQuote", "/it's/w", "\"/it's/w\""},
                    // A field code would be expanded; a literal % is doubled.
                    QuoteCase{"Percent", "/100%/w", "/100%%/w"},
                    QuoteCase{"Tab", "/a\tb/w", "\"/a\\tb/w\""}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return info.param.name; });

TEST(MimeAppsTest, DefaultIsAddedOnlyWhereTheUserHasNone) {
  // The exact section and key written when the user has no choice for the type.
  const std::string added = "[Default Applications]\napplication/x-zanbil=wynprint.desktop;\n";
  EXPECT_EQ(MimeAppsWithDefault(""), added);
  // Other sections and other types are kept as they are.
  EXPECT_EQ(MimeAppsWithDefault("[Added Associations]\ntext/plain=a.desktop;\n"),
            "[Added Associations]\ntext/plain=a.desktop;\n\n" + added);
  // When a [Default Applications] section exists, the key goes at the end of that section, before
  // the blank line and [Other], not at the end of the file.
  EXPECT_EQ(MimeAppsWithDefault("[Default Applications]\ntext/plain=a.desktop;\n\n[Other]\nx=y\n"),
            "[Default Applications]\ntext/plain=a.desktop;\n"
            "application/x-zanbil=wynprint.desktop;\n\n[Other]\nx=y\n");
  // The key with no program in it is no choice.
  EXPECT_EQ(MimeAppsWithDefault("[Default Applications]\napplication/x-zanbil= ;\n"), added);
  // The user's own choice stays, before ours or without it; ours first
  // already: not a byte changes.
  for (const std::string current :
       {"[Default Applications]\napplication/x-zanbil=other.desktop;wynprint.desktop\n",
        "[Default Applications]\napplication/x-zanbil=other.desktop;\n",
        "# mine\n[Default Applications]\napplication/x-zanbil = wynprint.desktop ;x.desktop\n"})
    EXPECT_EQ(MimeAppsWithDefault(current), current);
}

TEST(GlobsTest, OtherTypeOwningTheExtension) {
  // Lines read weight:type:pattern with optional flags; a line for application/x-zanbil itself is
  // not another type, and comment lines are skipped.
  EXPECT_EQ(OtherTypeOfExtension("# comment\n50:text/plain:*.txt\n50:application/x-zanbil:*.mbf\n"), "");
  // Without the cs flag, *.MBF matches case-insensitively, so x-other owns .mbf.
  EXPECT_EQ(OtherTypeOfExtension("50:text/plain:*.txt\n60:application/x-other:*.MBF\n"),
            "application/x-other");
  // A case-sensitive upper-case pattern does not match *.mbf.
  EXPECT_EQ(OtherTypeOfExtension("50:application/x-other:*.MBF:cs\n"), "");
  // With cs, a lower-case pattern matches exactly and still claims the extension.
  EXPECT_EQ(OtherTypeOfExtension("50:application/x-other:*.mbf:cs\n"), "application/x-other");
  // Lines with fewer than three fields are skipped, not treated as errors.
  EXPECT_EQ(OtherTypeOfExtension("garbage\n50:only-two\n"), "");
}

TEST(DesktopFilesTest, InstalledFilesMatchThePerUserOnes) {
  const fs::path resources = fs::path(WYN_SOURCE_DIR) / "src" / "app" / "resources";
  // The installed files must match byte for byte what the program writes per user, so both routes
  // register the same type and entry.
  EXPECT_EQ(ReadFile((resources / "wynprint.xml").string()), BillMimePackageXml());
  EXPECT_EQ(ReadFile((resources / "wynprint.desktop").string()), DesktopEntryText("wynprint"));
}

class RegistrationTest : public testing::Test {
protected:
  // All three XDG places lie under the test's temporary folder, so registration never writes into
  // the real home.
  DesktopPlaces Places() const {
    DesktopPlaces places;
    places.strDataHome = m_dir.Path("data");
    places.strConfigHome = m_dir.Path("config");
    places.dataDirs = {m_dir.Path("system")};
    return places;
  }
  DesktopRegistration Registration() const {
    DesktopRegistration registration;
    registration.strExecutable = "/opt/WYN Print/wynprint";
    registration.strIconPng = "PNG bytes";
    // The external database rebuild is left out; the icon is arbitrary bytes, and the test expects
    // them written unchanged.
    registration.bRunUpdateMimeDatabase = false;
    return registration;
  }
  TempDir m_dir;
};

TEST_F(RegistrationTest, WritesTypeEntryIconAndDefaultOnce) {
  const DesktopRegistrationResult first = RegisterDesktopIntegration(Registration(), Places());
  EXPECT_TRUE(first.errors.empty());
  EXPECT_TRUE(first.bMimeWritten);
  EXPECT_TRUE(first.bDesktopEntryWritten);
  EXPECT_TRUE(first.bIconWritten);
  EXPECT_TRUE(first.bDefaultWritten);
  EXPECT_FALSE(first.bExtensionTaken);
  // With no other type claiming .mbf, the package is the variant with the glob (true); compare the
  // false variant when the extension is taken.
  EXPECT_EQ(ReadFile(m_dir.Path("data/mime/packages/wynprint.xml")), BillMimePackageXml(true));
  const std::string entry = ReadFile(m_dir.Path("data/applications/wynprint.desktop"));
  // The blank in the executable path gets the path quoted, as in the Blank quoting case, and %f
  // passes one file.
  EXPECT_NE(entry.find("\nExec=\"/opt/WYN Print/wynprint\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-zanbil;\n"), std::string::npos);
  EXPECT_EQ(ReadFile(m_dir.Path("data/icons/hicolor/256x256/apps/wynprint.png")), "PNG bytes");
  EXPECT_EQ(ReadFile(m_dir.Path("config/mimeapps.list")),
            "[Default Applications]\napplication/x-zanbil=wynprint.desktop;\n");

  // At the next start everything is already right: nothing is rewritten.
  struct stat before {};
  // The inode is kept so that the later comparison can show the list was not replaced by a new
  // file.
  ASSERT_EQ(stat(m_dir.Path("config/mimeapps.list").c_str(), &before), 0);
  const DesktopRegistrationResult second = RegisterDesktopIntegration(Registration(), Places());
  EXPECT_TRUE(second.errors.empty());
  EXPECT_FALSE(second.bMimeWritten || second.bDesktopEntryWritten || second.bIconWritten ||
               second.bDefaultWritten);
  struct stat after {};
  ASSERT_EQ(stat(m_dir.Path("config/mimeapps.list").c_str(), &after), 0);
  // Same inode and all flags false: the second run left the list as it was.
  EXPECT_EQ(before.st_ino, after.st_ino);

  // The program moved: only the entry follows it.
  DesktopRegistration moved = Registration();
  // Only the executable changes, so the entry's Exec line is the one thing on disk that no longer
  // matches.
  moved.strExecutable = "/usr/bin/wynprint";
  const DesktopRegistrationResult third = RegisterDesktopIntegration(moved, Places());
  EXPECT_TRUE(third.bDesktopEntryWritten);
  EXPECT_FALSE(third.bMimeWritten || third.bDefaultWritten);
  EXPECT_NE(ReadFile(m_dir.Path("data/applications/wynprint.desktop")).find("\nExec=/usr/bin/wynprint %f\n"),
            std::string::npos);
}

TEST_F(RegistrationTest, ExtensionOfAnotherTypeIsLeftAlone) {
  fs::create_directories(m_dir.Get() / "system" / "mime");
  // A system globs2, under the data dir from Places(), gives .mbf to another type.
  WriteFile(m_dir.Path("system/mime/globs2"), "50:application/x-music-box:*.mbf\n");
  fs::create_directories(m_dir.Get() / "config");
  // MimeAppsWithDefault("") would add our default, yet an empty list must stay empty here because
  // the extension is taken.
  WriteFile(m_dir.Path("config/mimeapps.list"), "");
  const DesktopRegistrationResult result = RegisterDesktopIntegration(Registration(), Places());
  EXPECT_TRUE(result.bExtensionTaken);
  EXPECT_FALSE(result.bDefaultWritten);
  EXPECT_EQ(ReadFile(m_dir.Path("config/mimeapps.list")), "");
  // The type still exists, without claiming the extension.
  EXPECT_EQ(ReadFile(m_dir.Path("data/mime/packages/wynprint.xml")), BillMimePackageXml(false));
  EXPECT_TRUE(result.bDesktopEntryWritten);
}

TEST_F(RegistrationTest, FailuresAreReportedNotThrown) {
  // The data folder is a file: nothing can be created under it.
  WriteFile(m_dir.Path("data"), "not a folder");
  // The failure under data does not stop the later config step.
  const DesktopRegistrationResult result = RegisterDesktopIntegration(Registration(), Places());
  EXPECT_FALSE(result.errors.empty());
  EXPECT_FALSE(result.bMimeWritten || result.bDesktopEntryWritten || result.bIconWritten);
  // The configuration folder is usable, so the default is still set.
  EXPECT_TRUE(result.bDefaultWritten);
}

// The user's files as a hostile or unlucky desktop has them: each case is a
// fresh home, what is in it before the start, and what must hold after.
TEST_F(RegistrationTest, TheUsersFilesAreKept) {
  const std::string ours = "[Default Applications]\napplication/x-zanbil=wynprint.desktop;\n";
  // theirs names another viewer for the same type; ours is exactly what registration adds to an
  // empty list.
  const std::string theirs = "[Default Applications]\napplication/x-zanbil=viewer.desktop;\n";
  const auto mimeApps = [&] { return m_dir.Path("config/mimeapps.list"); };
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void(const DesktopRegistrationResult&)> check;
  };
  // A failed stat gives mode 0, which matches no permission check.
  const auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  };
  const std::vector<Case> cases = {
      {"installed on the system: nothing is written",
       [&] {
         fs::create_directories(m_dir.Get() / "system" / "applications");
         // A system copy of the entry marks the program as installed, and then neither the data
         // nor the config folder is created.
         WriteFile(m_dir.Path("system/applications/wynprint.desktop"), DesktopEntryText("wynprint"));
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_TRUE(r.bInstalled);
         EXPECT_FALSE(fs::exists(m_dir.Path("data")));
         EXPECT_FALSE(fs::exists(m_dir.Path("config")));
       }},
      {"the user's default viewer stays",
       [&] {
         fs::create_directories(m_dir.Get() / "config");
         WriteFile(mimeApps(), theirs);
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_FALSE(r.bDefaultWritten);
         EXPECT_TRUE(r.bDesktopEntryWritten);
         EXPECT_EQ(ReadFile(mimeApps()), theirs);
       }},
      {"a link to a dotfiles copy stays a link, the copy keeps its mode",
       [&] {
         fs::create_directories(m_dir.Get() / "dotfiles");
         fs::create_directories(m_dir.Get() / "config");
         WriteFile(m_dir.Path("dotfiles/mimeapps.list"), "[Added Associations]\ntext/plain=a.desktop;\n");
         ::chmod(m_dir.Path("dotfiles/mimeapps.list").c_str(), 0600);
         // The link target is relative to config/; the check expects the link intact and its
         // target appended to, with mode 0600 kept.
         fs::create_symlink("../dotfiles/mimeapps.list", mimeApps());
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_TRUE(r.bDefaultWritten);
         EXPECT_TRUE(fs::is_symlink(mimeApps()));
         EXPECT_EQ(ReadFile(m_dir.Path("dotfiles/mimeapps.list")),
                   "[Added Associations]\ntext/plain=a.desktop;\n\n" + ours);
         EXPECT_EQ(mode(m_dir.Path("dotfiles/mimeapps.list")) & 07777, 0600u);
       }},
      {"a hard link with the user's default is not split",
       [&] {
         fs::create_directories(m_dir.Get() / "config");
         WriteFile(m_dir.Path("dotfiles.list"), theirs);
         // Both names share one inode holding theirs; replacing mimeApps with a new file would
         // drop the link count to 1.
         fs::create_hard_link(m_dir.Path("dotfiles.list"), mimeApps());
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_FALSE(r.bDefaultWritten);
         EXPECT_EQ(fs::hard_link_count(mimeApps()), 2u);
       }},
      {"a FIFO for mimeapps.list is not opened",
       [&] {
         fs::create_directories(m_dir.Get() / "config");
         // Opening a FIFO for reading blocks until a writer comes, which is why the run below sits
         // under an alarm.
         test::MakeFifo(mimeApps());
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_FALSE(r.bDefaultWritten);
         EXPECT_TRUE(fs::is_fifo(mimeApps()));
         EXPECT_EQ(r.errors, std::vector<std::string>{mimeApps() + ": not a regular file; left as it is"});
       }},
      {"a FIFO for the desktop entry and the type is not opened",
       [&] {
         fs::create_directories(m_dir.Get() / "data" / "applications");
         fs::create_directories(m_dir.Get() / "data" / "mime" / "packages");
         test::MakeFifo(m_dir.Path("data/applications/wynprint.desktop"));
         test::MakeFifo(m_dir.Path("data/mime/packages/wynprint.xml"));
         // globs2 in the user's data folder is a FIFO as well as the entry and the package.
         test::MakeFifo(m_dir.Path("data/mime/globs2"));
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_FALSE(r.bDesktopEntryWritten || r.bMimeWritten);
         EXPECT_TRUE(fs::is_fifo(m_dir.Path("data/applications/wynprint.desktop")));
         EXPECT_TRUE(fs::is_fifo(m_dir.Path("data/mime/packages/wynprint.xml")));
         // Three FIFOs give exactly two errors, while the icon and default steps still succeed.
         EXPECT_EQ(r.errors.size(), 2u);
         EXPECT_TRUE(r.bIconWritten && r.bDefaultWritten);
       }},
      {"a device for mimeapps.list is not opened",
       [&] {
         fs::create_directories(m_dir.Get() / "config");
         // The link leads to a character device, which gives zeros without end; the link itself
         // must stay.
         fs::create_symlink("/dev/zero", mimeApps());
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_FALSE(r.bDefaultWritten);
         EXPECT_EQ(fs::read_symlink(mimeApps()), "/dev/zero");
       }},
      {"a mimeapps.list over 1 MB is left alone with a warning",
       [&] {
         fs::create_directories(m_dir.Get() / "config");
         // One byte over the limit; the check expects the size unchanged and a warning, not an
         // error.
         WriteFile(mimeApps(), std::string(kMaxMimeAppsBytes + 1, '#'));
       },
       [&](const DesktopRegistrationResult& r) {
         EXPECT_FALSE(r.bDefaultWritten);
         EXPECT_EQ(fs::file_size(mimeApps()), kMaxMimeAppsBytes + 1);
         ASSERT_EQ(r.warnings.size(), 1u);
         EXPECT_EQ(r.warnings[0], mimeApps() + ": larger than 1 MB, which no list of default programs is; "
                                               "left as it is");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // m_dir is shared by every case, so each one starts from a fresh tree; dotfiles.list sits at
    // the top and is removed on its own.
    for (const char* sub : {"data", "config", "system", "dotfiles"})
      fs::remove_all(m_dir.Get() / sub);
    fs::remove(m_dir.Get() / "dotfiles.list");
    c.prepare();
    // A start that waits on a FIFO fails the test instead of hanging it.
    ::alarm(60);
    const DesktopRegistrationResult result = RegisterDesktopIntegration(Registration(), Places());
    ::alarm(0);
    c.check(result);
  }
}

TEST(DesktopPlacesTest, DefaultsAndRelativeValues) {
  test::TempDir dir;
  // HOME points at the temporary folder so the defaults can be compared with its paths.
  setenv("HOME", dir.Get().c_str(), 1);
  // A relative XDG_DATA_HOME is ignored in favour of HOME/.local/share, and the relative "rel" is
  // dropped from XDG_DATA_DIRS while the absolute entries keep their order.
  setenv("XDG_DATA_HOME", "relative/data", 1);
  // With XDG_CONFIG_HOME unset, the config home falls back to HOME/.config.
  unsetenv("XDG_CONFIG_HOME");
  setenv("XDG_DATA_DIRS", "/sys1:rel:/sys2", 1);
  const DesktopPlaces places = DesktopPlaces::FromEnvironment();
  EXPECT_EQ(places.strDataHome, dir.Path(".local/share"));
  EXPECT_EQ(places.strConfigHome, dir.Path(".config"));
  EXPECT_EQ(places.dataDirs, (std::vector<std::string>{"/sys1", "/sys2"}));
}

// The program registers at every start, even when it then finds no bill.
TEST(DesktopRunTest, EveryStartRegisters) {
  test::TestHome home;
  // WYN_APP is joined to the literals beside it at compile time; Aug13.mbf does not exist, yet
  // registration still happens and the exit code is 0.
  const auto r = test::RunCommand(home.Env() + "timeout 30 " WYN_APP " " +
                                  test::ShellQuote(home.dir.Path("Aug13.mbf")));
  EXPECT_EQ(r.exitCode, 0);
  const std::string entry = ReadFile(home.dir.Path(".local/share/applications/wynprint.desktop"));
  // The expected Exec holds the canonical path of the program, quoted by the same rule tested
  // above.
  EXPECT_NE(entry.find("\nExec=" + QuoteExecArgument(fs::canonical(WYN_APP).string()) + " %f\n"),
            std::string::npos)
      << entry;
  EXPECT_TRUE(fs::exists(home.dir.Path(".local/share/mime/packages/wynprint.xml")));
  EXPECT_NE(ReadFile(home.dir.Path(".config/mimeapps.list")).find("application/x-zanbil=wynprint.desktop;"),
            std::string::npos);
  // The desktop's database is rebuilt in the background, without the
  // program waiting for it.
  const fs::path cache = home.dir.Get() / ".local/share/mime/mime.cache";
  // Polls up to 200 times at 50 ms, about 10 seconds, for the cache written by the background
  // rebuild.
  for (int i = 0; i < 200 && !fs::exists(cache); ++i)
    usleep(50 * 1000);
  EXPECT_TRUE(fs::exists(cache));
  // A further 300 ms passes before globs2 is read, giving the rebuild time beyond the moment the
  // cache first appears.
  usleep(300 * 1000);
  EXPECT_NE(ReadFile(home.dir.Path(".local/share/mime/globs2")).find("application/x-zanbil:*.mbf"),
            std::string::npos);
}

} // namespace
} // namespace wyn
