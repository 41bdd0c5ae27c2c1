// SPDX-License-Identifier: MIT
// The command line of wynprint: the whole tail is one path.
#include "app/command_line.h"

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "app_test_util.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

struct TailCase {
  const char* name;
  std::vector<const char*> argv; // after the program name
  const char* path;              // expected, relative to /work/here
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class DocumentPathTest : public testing::TestWithParam<TailCase> {};

TEST_P(DocumentPathTest, TailGivesPath) {
  const TailCase& c = GetParam();
  std::vector<const char*> argv{"wynprint"};
  argv.insert(argv.end(), c.argv.begin(), c.argv.end());
  const std::string tail = TrimCommandLine(JoinCommandLine(static_cast<int>(argv.size()), argv.data()));
  EXPECT_EQ(DocumentPathFromTail(tail, "/nonexistent/here"), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentPathTest,
    testing::Values(
        TailCase{"Relative", {"Jul13.mbf"}, "/nonexistent/here/Jul13.mbf"},
        TailCase{"Absolute", {"/bills/Jul13.iuf"}, "/bills/Jul13.iuf"},
        // A quoted path with blanks, as one argument or as a shell would
        // split an unquoted one.
        TailCase{"QuotedOneArgument", {"\"/my bills/Jul13.mbf\""}, "/my bills/Jul13.mbf"},
        TailCase{"QuotedSplit", {"\"/my", "bills/Jul13.mbf\""}, "/my bills/Jul13.mbf"},
        // Everything from the last quote on is dropped, with or without a
        // leading one.
        TailCase{"TextAfterLastQuote", {"\"a b.mbf\"", "extra"}, "/nonexistent/here/a b.mbf"},
        TailCase{"NoLeadingQuote", {"Jul13.mbf\"tail"}, "/nonexistent/here/Jul13.mbf"},
        TailCase{"InnerQuotes", {"\"a\"b\"c.mbf\""}, "/nonexistent/here/a\"b\"c.mbf"},
        // Further words stay part of the path, toolkit options included.
        TailCase{"TrailingWords", {"Jul13.mbf", "and", "more"}, "/nonexistent/here/Jul13.mbf and more"},
        TailCase{"PlatformOption", {"-platform", "xcb"}, "/nonexistent/here/-platform xcb"},
        TailCase{"StyleOption", {"/b/Jul13.mbf", "-style", "fusion"}, "/b/Jul13.mbf -style fusion"},
        TailCase{"LeadingBlanksDropped", {"  \t/b/Jul13.mbf"}, "/b/Jul13.mbf"},
        TailCase{"TrailingBlankKept", {"/b/Jul13.mbf "}, "/b/Jul13.mbf "},
        TailCase{"DotsResolvedByName", {"../x/./Jul13.mbf"}, "/nonexistent/x/Jul13.mbf"},
        TailCase{"OnlyQuotes", {"\"\""}, "/nonexistent/here/"}),
    [](const testing::TestParamInfo<TailCase>& info) { return info.param.name; });

TEST(CommandLineTest, EmptyTailMeansNoPath) {
  const char* argv[] = {"wynprint"};
  EXPECT_EQ(JoinCommandLine(1, argv), "");
  const char* blanks[] = {"wynprint", " ", "\t"};
  EXPECT_EQ(TrimCommandLine(JoinCommandLine(3, blanks)), "");
}

TEST(CommandLineTest, SymbolicLinkIsFollowedToItsTarget) {
  TempDir dir;
  fs::create_directories(dir.Get() / "store");
  test::WriteFile(dir.Path("store/Jul13.mbf"), "x");
  fs::create_symlink("store/Jul13.mbf", dir.Get() / "hop");
  fs::create_symlink(dir.Get() / "hop", dir.Get() / "link.mbf");
  EXPECT_EQ(DocumentPathFromTail("link.mbf", dir.Get().string()), dir.Path("store/Jul13.mbf"));
  // A dangling link and a plain missing file stay as they were given.
  fs::create_symlink("gone.mbf", dir.Get() / "dangling.mbf");
  EXPECT_EQ(DocumentPathFromTail("dangling.mbf", dir.Get().string()), dir.Path("dangling.mbf"));
  EXPECT_EQ(DocumentPathFromTail("Aug13.mbf", dir.Get().string()), dir.Path("Aug13.mbf"));
  // A loop ends without hanging.
  fs::create_symlink("loop2.mbf", dir.Get() / "loop1.mbf");
  fs::create_symlink("loop1.mbf", dir.Get() / "loop2.mbf");
  EXPECT_EQ(DocumentPathFromTail("loop1.mbf", dir.Get().string()), dir.Path("loop1.mbf"));
}

// The built program, run as the desktop would run it. With
// WYN_TRACE_STARTUP=1 it reports its first paint with the window caption
// and quits.
class WynprintRunTest : public testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(m_home.dir.Get() / ".config" / "ZAN");
    test::WriteFile(m_home.dir.Path(".config/ZAN/billing.ini"), "[ZANIP]\nEnable=1\n");
  }
  test::CommandResult Run(const std::string& cwd, const std::string& args) {
    return RunCommand("cd " + ShellQuote(cwd) + " && " + m_home.Env() + "WYN_TRACE_STARTUP=1 timeout 30 " +
                      WYN_APP + " " + args);
  }
  void CopyBill(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", to);
  }
  test::TestHome m_home;
};

TEST_F(WynprintRunTest, MissingFilesEndSilentlyWithExitCodeZero) {
  const auto r = Run(m_home.dir.Get().string(), "Aug13.mbf");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  // No window was painted; why each file cannot be opened is said, and no
  // more.
  const std::string folder = m_home.dir.Get().string();
  EXPECT_EQ(r.err, "wynprint: " + folder + "/Aug13.mbf: No such file or directory; " + folder +
                       "/Aug13.iuf: No such file or directory\n");
}

TEST_F(WynprintRunTest, QuotedPathWithBlanksOpens) {
  CopyBill(m_home.dir.Get() / "my  bills" / "Jul13.mbf");
  CopyBill(m_home.dir.Get() / "my bills" / "Jul13.mbf");
  // The desktop passes it as one argument; a hand-typed command may split it.
  for (const std::string& args : {std::string("'\"my  bills/Jul13.mbf\"'"),
                                  std::string("'\"my' 'bills/Jul13.mbf\"'")}) {
    const auto r = Run(m_home.dir.Get().string(), args);
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_NE(r.err.find("first paint"), std::string::npos) << args << ": " << r.err;
    EXPECT_NE(r.err.find("\"Jul13.mbf - WYN Print\""), std::string::npos) << args << ": " << r.err;
  }
}

TEST_F(WynprintRunTest, ToolkitOptionsArePartOfThePath) {
  // Had the toolkit read "-platform", it would look for a platform named
  // "x/Jul13.mbf" and fail; here the words name a folder and its bill.
  CopyBill(m_home.dir.Get() / "-platform x" / "Jul13.mbf");
  const auto r = Run(m_home.dir.Get().string(), "-platform x/Jul13.mbf");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("\"Jul13.mbf - WYN Print\""), std::string::npos) << r.err;

  // Trailing words after an existing bill make a path that does not exist.
  CopyBill(m_home.dir.Get() / "b" / "Jul13.mbf");
  const auto words = Run(m_home.dir.Get().string(), "b/Jul13.mbf -style fusion");
  EXPECT_EQ(words.exitCode, 0);
  const std::string base = m_home.dir.Get().string() + "/b/Jul13.mbf -style fu";
  EXPECT_EQ(words.err, "wynprint: " + base + ".mbf: No such file or directory; " + base +
                           ".iuf: No such file or directory\n");
}

TEST_F(WynprintRunTest, WithoutPathTheWindowOpensWithoutBill) {
  const auto r = Run(m_home.dir.Get().string(), "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("\"Untitled - WYN Print\""), std::string::npos) << r.err;
}

// --help and --version, each alone, are answered as a Qt program answers
// them; with anything beside them, or any other word, the tail is a path.
TEST(CommandLineTest, HelpAndVersionAloneAreAnswered) {
  const struct {
    std::vector<const char*> argv; // after the program name
    const char* answerStart;       // nullptr: the tail is a path
  } cases[] = {
      {{"--help"}, "Usage: wynprint [options] [path]\n"},
      {{"-h"}, "Usage: wynprint [options] [path]\n"},
      {{"--help-all"}, nullptr},
      {{"--version"}, "wynprint 2.1\n"},
      {{"-v"}, "wynprint 2.1\n"},
      {{"Jul13.mbf"}, nullptr},
      {{"--help", "Jul13.mbf"}, nullptr},
      {{"Jul13.mbf", "--version"}, nullptr},
      {{"-platform"}, nullptr},
      {{"--settings"}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"/usr/bin/wynprint"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    const std::string tail = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(tail);
    const std::optional<std::string> answer = CommandLineAnswer(static_cast<int>(argv.size()), argv.data());
    if (!c.answerStart) {
      EXPECT_FALSE(answer.has_value()) << *answer;
      continue;
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind(c.answerStart, 0), 0u) << *answer;
    if (std::string(c.answerStart).rfind("Usage", 0) == 0) {
      EXPECT_NE(answer->find("--version"), std::string::npos) << *answer;
      EXPECT_NE(answer->find("--help"), std::string::npos) << *answer;
    }
  }
}

TEST_F(WynprintRunTest, HelpAndVersionGoToStandardOutputWithExitCodeZero) {
  // The bill of the same name is there: the options win only alone.
  CopyBill(m_home.dir.Get() / "--version" / "Jul13.mbf");
  const auto help = Run(m_home.dir.Get().string(), "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: wynprint [options] [path]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("-v, --version"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const auto version = Run(m_home.dir.Get().string(), "--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "wynprint 2.1\n");
  EXPECT_EQ(version.err, "");
  const auto bill = Run(m_home.dir.Get().string(), "--version/Jul13.mbf");
  EXPECT_NE(bill.err.find("\"Jul13.mbf - WYN Print\""), std::string::npos) << bill.err;
}

} // namespace
} // namespace wyn
