// SPDX-License-Identifier: MIT
// What the command-line tool writes, tried as an unlucky user and as an
// attacker would: outputs over inputs, odd names, lost standard output,
// unreadable settings, names that are not ASCII, cells a spreadsheet runs.
#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_util.h"

namespace wyn {
namespace {

using nlohmann::json;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// Builds the command line with no --settings, so the tool looks for its default settings file; the
// tests of CliOutput go through Run instead, which names the folder's own settings.
std::string Cli(const std::string& args) { return std::string(WYN_CLI) + " " + args; }

// Each test gets a temporary folder holding a settings file with the internet service on and
// copies of the August 2013 sample bill and archive, so a command may write beside or over them
// without touching the sources.
class CliOutput : public testing::Test {
protected:
  void SetUp() override {
    m_settings = m_dir.Path("billing.ini");
    test::WriteFile(m_settings, "[ZANIP]\nEnable=1\n");
    for (const char* ext : {".mbf", ".iuf"})
      std::filesystem::copy_file(std::string(WYN_SOURCE_DIR "/examples/Aug13") + ext,
                                 m_dir.Path(std::string("Aug13") + ext));
  }
  // The settings path is shell-quoted because RunCommand hands the whole line to a shell.
  std::string Run(const std::string& args) {
    return Cli("--settings " + ShellQuote(m_settings) + " " + args);
  }
  // Quoting the full path keeps names with spaces, quotes or bytes above 127 as one argument to
  // the shell.
  std::string Q(const std::string& name) { return ShellQuote(m_dir.Path(name)); }
  // The names in the folder that the tool left behind as temporary files.
  std::vector<std::string> LeftOvers() {
    // Only the folder's top level is scanned, and a name counts as left over only by its ".wyn-"
    // prefix; an empty list means no such temporary file remained after the commands.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Get()))
      if (entry.path().filename().string().starts_with(".wyn-"))
        names.push_back(entry.path().filename().string());
    return names;
  }

  TempDir m_dir;
  std::string m_settings;
};

// Every case names as its output a file that the same command reads: directly, through a symbolic
// link, through a hard link (the bill under another name), or the settings file itself. Each must
// fail with exit 1 before anything is written, which the byte-for-byte comparison of the four
// files after all cases checks.
TEST_F(CliOutput, AnOutputNeverReplacesAFileTheCommandReads) {
  std::filesystem::create_symlink("Aug13.iuf", m_dir.Path("link.csv"));
  std::filesystem::create_hard_link(m_dir.Path("Aug13.mbf"), m_dir.Path("hard.csv"));
  std::filesystem::copy_file(WYN_TEST_DATA "/archive_lines.csv", m_dir.Path("j.csv"));
  const struct {
    const char* name;
    std::string args;
    std::string out;
  } cases[] = {
      {"the bill", "export " + Q("Aug13.mbf") + " -o " + Q("Aug13.mbf"), "Aug13.mbf"},
      {"the archive", "export " + Q("Aug13.iuf") + " -o " + Q("Aug13.iuf"), "Aug13.iuf"},
      {"the month's other file", "export " + Q("Aug13.mbf") + " -o " + Q("Aug13.iuf"), "Aug13.iuf"},
      {"through a link", "export " + Q("Aug13.mbf") + " -o " + Q("link.csv"), "link.csv"},
      {"a hard link", "export " + Q("Aug13.mbf") + " -o " + Q("hard.csv"), "hard.csv"},
      {"the settings", "export " + Q("Aug13.mbf") + " -o " + ShellQuote(m_settings), "billing.ini"},
      {"the table", "make-archive " + Q("j.csv") + " " + Q("j.csv") + " --force", "j.csv"},
      {"a trace over the archive", "render " + Q("Aug13.mbf") + " --report invoice -o " +
                                       Q("link.trace"), "link.trace"},
  };
  // Made after the cases table, which only builds strings, and before any command runs; it points
  // render's output at the archive that render reads for the month.
  std::filesystem::create_symlink("Aug13.iuf", m_dir.Path("link.trace"));
  std::vector<std::string> before;
  // Contents of the four files a case could overwrite, taken once before all cases and compared
  // once after them.
  for (const char* name : {"Aug13.mbf", "Aug13.iuf", "billing.ini", "j.csv"})
    before.push_back(test::ReadFile(m_dir.Path(name)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand(Run(c.args));
    EXPECT_EQ(r.exitCode, 1);
    // The message names the output as given on the command line; for the settings case that is the
    // path passed to --settings.
    const std::string out = c.out == "billing.ini" ? m_settings : m_dir.Path(c.out);
    EXPECT_EQ(r.err, "wynprint-cli: " + out +
                         ": is a file this command reads, which an output never replaces\n");
  }
  std::vector<std::string> after;
  for (const char* name : {"Aug13.mbf", "Aug13.iuf", "billing.ini", "j.csv"})
    after.push_back(test::ReadFile(m_dir.Path(name)));
  EXPECT_EQ(after, before);
  // Writing through the link would have left link.csv a regular file or changed its target; it
  // must still be a symbolic link.
  EXPECT_TRUE(std::filesystem::is_symlink(m_dir.Path("link.csv")));
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});
}

// Each output name fails for its own reason from the system, and the tool must say it as its
// prefix, the path and the system's text, with exit 1, never by crashing or waiting forever; one
// 254-byte name is the case that succeeds.
TEST_F(CliOutput, OddOutputNamesFailWithTheirReasonAndNeverAbort) {
  // A link whose target is its own name: any open through it keeps resolving until the system
  // gives up with "Too many levels of symbolic links".
  std::filesystem::create_symlink("loop.pdf", m_dir.Path("loop.pdf"));
  std::filesystem::create_symlink("loop.csv", m_dir.Path("loop.csv"));
  std::filesystem::create_directory(m_dir.Path("folder.csv"));
  ASSERT_EQ(::mkfifo(m_dir.Path("fifo.csv").c_str(), 0600), 0);
  // 296 + 4 = 300 bytes, over the 255-byte limit Linux file systems usually set for one name, so
  // creating it fails with "File name too long"; long254, 250 + 4 = 254 bytes, fits under it.
  const std::string long300 = std::string(296, 'x') + ".pdf";
  const std::string long254 = std::string(250, 'y') + ".csv";
  const std::string bill = Q("Aug13.mbf");
  const struct {
    const char* name;
    std::string args;
    std::string err; // empty: exit 0
  } cases[] = {
      {"render to a loop", "render " + bill + " --report invoice -o " + Q("loop.pdf"),
       m_dir.Path("loop.pdf") + ": Too many levels of symbolic links"},
      {"export to a loop", "export " + bill + " -o " + Q("loop.csv"),
       m_dir.Path("loop.csv") + ": Too many levels of symbolic links"},
      {"render to a 300-byte name", "render " + bill + " --report invoice -o " + Q(long300),
       m_dir.Path(long300) + ": File name too long"},
      {"export to a 254-byte name", "export " + bill + " -o " + Q(long254), ""},
      {"export to a folder", "export " + bill + " -o " + Q("folder.csv"),
       m_dir.Path("folder.csv") + ": Is a directory"},
      {"export to a pipe nobody reads", "export " + bill + " -o " + Q("fifo.csv"),
       m_dir.Path("fifo.csv") + ": is a named pipe that no program reads"},
      {"export to a full device", "export " + bill + " -o /dev/full",
       "/dev/full: No space left on device"},
      {"make-archive to a full device", "make-archive --force " WYN_TEST_DATA "/archive_lines.csv /dev/full",
       "/dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // timeout 60 bounds a command that would block, as an open of a FIFO with no reader can; a
    // timed-out run exits 124, which fails the exit-code check instead of hanging the test.
    const auto r = RunCommand("timeout 60 " + Run(c.args));
    EXPECT_EQ(r.exitCode, c.err.empty() ? 0 : 1);
    // An empty expected error means standard error must be empty, not merely free of messages.
    EXPECT_EQ(r.err, c.err.empty() ? "" : "wynprint-cli: " + c.err + "\n");
  }
  // The 254-byte name was written in full: its contents begin with the CSV header.
  EXPECT_EQ(test::ReadFile(m_dir.Path(long254)).substr(0, 5), "date,");
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});

  // Standard output by its name in /proc.
  const auto r = RunCommand(Run("export " + bill + " -o /proc/self/fd/1"));
  // /proc/self/fd/1 names, in the tool's own process, its standard output, which RunCommand
  // captures; so the export succeeds and the CSV appears in r.out rather than in a file.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 5), "date,");
}

// A name whose extension belongs to another output form is a usage error (exit 2) and leaves no
// file; .csv, .txt and no extension at all are written. The check ignores case, and the message
// gives the extension in lower case.
TEST_F(CliOutput, ExportRefusesANameThatSaysAnotherForm) {
  const struct {
    const char* name;
    int nExitCode;
  } cases[] = {
      {"Aug13.json", 2}, {"Aug13.PDF", 2}, {"Aug13.png", 2}, {"Aug13.svg", 2}, {"Aug13.trace", 2},
      {"Aug13.csv", 0},  {"Aug13.txt", 0}, {"Aug13", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand(Run("export " + Q("Aug13.mbf") + " -o " + Q(c.name)));
    EXPECT_EQ(r.exitCode, c.nExitCode) << r.err;
    EXPECT_EQ(std::filesystem::exists(m_dir.Path(c.name)), c.nExitCode == 0);
    if (c.nExitCode == 2) {
      // Each refused name is "Aug13." (6 characters) plus its extension, so substr(6) is the
      // extension: "Aug13.PDF" gives "PDF", lowered to "pdf" for the expected message. "Aug13", 5
      // characters, would make substr(6) throw, but its exit code is 0, so it never gets here.
      const std::string ext = std::string(c.name).substr(6);
      std::string lower;
      for (const char ch : ext)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(r.err, "wynprint-cli: " + m_dir.Path(c.name) + ": the name says " + lower +
                           ", export writes csv\n");
    }
  }
}

// Standard output goes to /dev/full, where every write fails for lack of space; each command must
// notice, including --help and a render whose report goes to a file, and exit 1.
TEST_F(CliOutput, LostStandardOutputIsAFailure) {
  const std::string bill = Q("Aug13.mbf");
  for (const std::string& args :
       {"dump " + bill, "summary " + bill, "totals " + bill, std::string("settings"),
        std::string("reports"), "render " + bill + " --report invoice -o -",
        "render " + bill + " --report invoice -o " + Q("out.pdf"), "export " + bill,
        "dump-archive " + Q("Aug13.iuf"), "check " + bill, "statement " + bill,
        "statement --json " + bill, std::string("--help")}) {
    SCOPED_TRACE(args);
    const auto r = RunCommand(Run(args) + " >/dev/full");
    EXPECT_EQ(r.exitCode, 1);
    const std::string said = "wynprint-cli: standard output: No space left on device\n";
    // ends_with, not equality: other messages may come first, but the failed standard output must
    // be the last thing said.
    EXPECT_TRUE(r.err.ends_with(said)) << r.err;
  }
}

// XDG_CONFIG_HOME moves the search for the default settings into the test folder; a folder made at
// the file's name is a default settings file that exists but cannot be read.
TEST_F(CliOutput, ADefaultSettingsFileThatCannotBeReadIsSaid) {
  // XDG_CONFIG_HOME/ZAN/billing.ini is there but is no file to read.
  const std::string config = m_dir.Path("config");
  std::filesystem::create_directories(config + "/ZAN/billing.ini");
  const std::string env = "XDG_CONFIG_HOME=" + ShellQuote(config) + " ";
  auto r = RunCommand(env + Cli("totals " + Q("Aug13.mbf")));
  // The default file is optional, so one that cannot be read is only a warning and the command
  // succeeds with every default.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "wynprint-cli: warning: " + config +
                       "/ZAN/billing.ini: is a folder; every setting takes its default\n");
  // Named, it is an error.
  r = RunCommand(env + Cli("--settings " + ShellQuote(config + "/ZAN/billing.ini") + " totals " +
                           Q("Aug13.mbf")));
  // The same folder named with --settings fails the command.
  EXPECT_EQ(r.exitCode, 1);
  // A missing default file means every default, without a word.
  r = RunCommand("XDG_CONFIG_HOME=" + Q("none") + " " + Cli("totals " + Q("Aug13.mbf")));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
}

// Each value the reader cannot take is warned about with the value used instead, and only once
// even when statement loads the settings for three bills. The expected order puts [Graphs] before
// [ZANIP], unlike the order in the file.
TEST_F(CliOutput, SettingsReadAsDefaultsOrZerosAreSaidOnce) {
  const struct {
    const char* name;
    std::string text;
    std::string err; // after each "wynprint-cli: warning: FILE: "
  } cases[] = {
      {"values", "[ZANIP]\nEnable=yes please\nStart Date=99/99/99\n[Graphs]\nPeakColor=red\nMarkAverage=-\n",
       "[Graphs] PeakColor = red is not a colour of three numbers (R G B); 0 0 0 is used\n"
       "|[Graphs] MarkAverage = - is not a number; 0 is used\n"
       "|[ZANIP] Enable = yes please is not a number; 0 is used\n"
       "|[ZANIP] Start Date = 99/99/99 is not a date from 06/10/95 to 31/12/99 (dd/mm/yy); 01/01/1970 is used\n"},
      {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\x03\0>\0", 16),
       "no setting was found in it; every setting takes its default\n"},
      {"numbers as written", "[ZANIP]\nEnable=1\nStart Date=06/10/95\n[Graphs]\nPeakColor=255 0 0\n", ""},
      {"comments only", "; nothing set\n\n# yet\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(m_settings, c.text);
    std::string expected;
    // c.err holds the warnings apart by '|', and each gets the prefix: for "A\n|B\n" the first bar
    // is at 2, giving prefix + "A\n" and start 3; the next find gives npos, which std::min clamps
    // to the size, giving prefix + "B\n". An empty c.err adds nothing, so standard error must then
    // be empty.
    for (size_t start = 0; start < c.err.size();) {
      const size_t bar = std::min(c.err.find('|', start), c.err.size());
      expected += "wynprint-cli: warning: " + m_settings + ": " + c.err.substr(start, bar - start);
      start = bar + 1;
    }
    // statement opens three bills with the settings: still said once.
    for (const std::string& args : {"totals " + Q("Aug13.mbf"), "statement " + Q("Aug13.mbf") + " " +
                                                                      Q("Aug13.iuf") + " " + Q("Aug13.mbf")}) {
      const auto r = RunCommand(Run(args));
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, expected) << args;
    }
  }
}

// The folder name is raw bytes and the JSON path must be UTF-8: valid UTF-8 stays as it is, a byte
// that is not UTF-8 is read as Windows-1252, and a byte Windows-1252 gives no character becomes
// the replacement character U+FFFD.
TEST_F(CliOutput, PathsInJsonAreTheFileSystemsNames) {
  const struct {
    const char* name;
    std::string folder; // bytes
    std::string json;   // UTF-8
  } cases[] = {
      {"UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"Windows-1252 byte", "caf\xe9", "caf\xc3\xa9"},
      {"byte without a character", "x\x81y", "x\xef\xbf\xbdy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directory(m_dir.Path(c.folder));
    std::filesystem::copy_file(m_dir.Path("Aug13.mbf"), m_dir.Path(c.folder + "/Aug13.mbf"));
    const std::string bill = Q(c.folder + "/Aug13.mbf");
    const std::string expected = m_dir.Path(c.json + "/Aug13.mbf");
    auto r = RunCommand(Run("dump " + bill));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // dump and check --json must give the same converted path.
    EXPECT_EQ(json::parse(r.out)["path"], expected);
    r = RunCommand(Run("check --json " + bill));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)[0]["path"], expected);
  }
}

// make-archive builds f_Jul13.iuf from the formula CSV, beside f_Jul13.mbf, so the export has the
// archive's internet lines whose texts start like spreadsheet formulas.
TEST_F(CliOutput, ExportedCellsNeverRunAsFormulas) {
  std::filesystem::copy_file(WYN_TEST_DATA "/export/formulas_Jul13.mbf", m_dir.Path("f_Jul13.mbf"));
  auto r = RunCommand(Run("make-archive " WYN_TEST_DATA "/export/formulas_Jul13.csv " +
                          Q("f_Jul13.iuf")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunCommand(Run("export " + Q("f_Jul13.mbf")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each formula gets the apostrophe; a negative amount stays a number.
  for (const char* cell : {"Peak,'=1+2,0.75\r\n", "Internet,'\tcmd,1.20\r\n",
                           "Internet,\"'\rcr\",0.20\r\n", "Internet,ab,0.20\r\n", ",\"'=HYPERLINK(",
                           ",'+44 call", ",'@SUM(A1:A9),2.00\r\n", ",-0.50\r\n", ",\"'-2+3 "})
    EXPECT_NE(r.out.find(cell), std::string::npos) << cell << "\n" << r.out;

  // --raw writes each text as it stands: no apostrophe, and a NUL byte kept, which is why that
  // expected cell is built with an explicit length of 5, since a std::string made from the literal
  // alone would stop at the NUL.
  r = RunCommand(Run("export --raw " + Q("f_Jul13.mbf")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& cell : {std::string(",=1+2,"), std::string(",\tcmd,"),
                                  std::string(",a\0b,", 5), std::string(",\"=HYPERLINK("),
                                  std::string(",@SUM(A1:A9),")})
    EXPECT_NE(r.out.find(cell), std::string::npos) << cell;
}

// make_bill.py writes a bill of 4000 lines, so a 300-dpi connections render is still running when
// timeout sends its signal after one second; after INT, TERM and HUP alike the folder must hold no
// temporary file.
TEST_F(CliOutput, AnInterruptedRenderLeavesNoTemporaryFiles) {
  auto r = RunCommand("python3 " WYN_SOURCE_DIR "/tests/e2e/make_bill.py 4000 " + Q("Jul13.mbf"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    // timeout's exit status 124 says the signal came before the render ended.
    r = RunCommand(std::string("timeout -s ") + signal + " 1 " +
                   Run("render " + Q("Jul13.mbf") + " --report connections --dpi 300 -o " +
                       Q("list.png")));
    EXPECT_EQ(r.exitCode, 124) << r.err;
    // Checked after each signal, so a file left by one signal is not hidden by a later run.
    EXPECT_EQ(LeftOvers(), std::vector<std::string>{});
  }
}

} // namespace
} // namespace wyn
