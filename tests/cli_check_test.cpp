// SPDX-License-Identifier: MIT
// wynprint-cli check and make-archive on bills the text parser cannot read
// whole or as written, and check's memory on a bill of many lines.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../bench/big_bill.h"
#include "platform/sanitizer.h"
#include "test_util.h"
#include "worked_example.h"

namespace wyn {
namespace {

using json = nlohmann::ordered_json;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

using test::WorkedExample;

class CliCheckTest : public testing::Test {
protected:
  void SetUp() override {
    m_settings = m_dir.Path("billing.ini");
    test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  }
  std::string Cli(const std::string& args) {
    return std::string(WYN_CLI) + " --settings " + ShellQuote(m_settings) + " " + args;
  }
  // A month folder of its own, so that each bill is Jul13.mbf.
  std::string WriteBill(const std::string& folder, const std::string& text) {
    std::filesystem::create_directory(m_dir.Path(folder));
    const std::string path = m_dir.Path(folder) + "/Jul13.mbf";
    test::WriteFile(path, text);
    return path;
  }
  TempDir m_dir;
  std::string m_settings;
};

TEST_F(CliCheckTest, ABillThatWasNotReadAsWrittenDoesNotAddUp) {
  const struct {
    const char* name;
    std::string extra;
    std::string row; // the finding's row, up to its figures
  } cases[] = {
      // Read as it is, the bill's invoice total is 0.00 and it adds up.
      {"a June line ends the reading before the amounts",
       "Sat 01 Jun 13 10:30    15 dialup   peak      0.75\n",
       "  reading-ended         line 10               ended on Sat 01 Jun 13 10:30"},
      {"a day beyond 31", "Tue 32 Jul 13 10:30    15 dialup   peak      0.75\n",
       "  dropped-line          line 10               line Tue 32 Jul 13 10:30"},
      {"a hexadecimal amount", "Tue 02 Jul 13 11:30    15 dialup   cheap  0x1p4\n",
       "  amount-not-plain      line 10               written 0x1p4           read 16.00"},
      {"a cost of nan", "Tue 02 Jul 13 11:30    15 dialup   cheap  nan\n",
       "  not-finite            Tue  2 Jul 2013 11:30 cost nan"},
      {"a duration beyond an int", "Tue 02 Jul 13 11:30 99999999999 isdn   cheap  0.00\n",
       "  duration-saturates    line 10               written 99999999999"},
      {"more minutes than an int holds",
       "Tue 02 Jul 13 11:30 1100000000 isdn   cheap  0.00\n"
       "Wed 03 Jul 13 11:30 1100000000 cable  cheap  0.00\n",
       "  minutes-overflow      Cheap minutes         total 2200000030        prints -2094967266"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteBill("m" + std::to_string(n++), WorkedExample(c.extra));
    const auto r = RunCommand(Cli("check " + ShellQuote(path)));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(": does not add up"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.row), std::string::npos) << r.out;
  }
}

TEST_F(CliCheckTest, JsonIsOneDocumentWithEveryFinding) {
  // Written a finding at a time, it is still what a JSON library prints.
  const std::string stopped =
      WriteBill("stopped", WorkedExample("Sat 01 Jun 13 10:30    15 dialup   peak      0.75\n"));
  const std::string good = WriteBill("good", WorkedExample(""));
  const std::string missing = m_dir.Path("none") + "/Jul13.mbf";
  const auto r = RunCommand(Cli("check --json " + ShellQuote(stopped) + " " + ShellQuote(missing) +
                                " " + ShellQuote(good)));
  EXPECT_EQ(r.exitCode, 2) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(r.out, j.dump(2) + "\n");
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["addsUp"], false);
  EXPECT_EQ(j[0]["invoiceTotal"], "0.00");
  ASSERT_EQ(j[0]["findings"].size(), 2u);
  EXPECT_EQ(j[0]["findings"][0]["kind"], "reading-ended");
  EXPECT_EQ(j[0]["findings"][0]["where"], "line 10");
  EXPECT_EQ(j[0]["findings"][0]["figures"][1]["value"], "5 lines from line 11");
  EXPECT_EQ(j[0]["findings"][1]["kind"], "amounts-missing");
  EXPECT_EQ(j[1]["path"], missing);
  EXPECT_TRUE(j[1].contains("error"));
  EXPECT_EQ(j[2]["addsUp"], true);
  EXPECT_EQ(j[2]["findings"], json::array());
}

TEST_F(CliCheckTest, MakeArchiveRefusesCostsThatAreNoNumber) {
  for (const char* cost : {"nan", "inf", "-inf", "1e39"}) {
    SCOPED_TRACE(cost);
    const std::string csv = m_dir.Path("lines.csv");
    const std::string archive = m_dir.Path("Jul13.iuf");
    test::WriteFile(csv, std::string("time,span,kind,cost,text\n0,60,5,1.00,modem\n60,60,5,") +
                             cost + ",modem\n");
    const auto r = RunCommand(Cli("make-archive " + ShellQuote(csv) + " " + ShellQuote(archive)));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("lines.csv:3: cost \"" + std::string(cost) + "\" is not a"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(archive));
  }
}

// ---- Memory -------------------------------------------------------------------

// The peak resident set of the tool run with args, its output thrown away;
// 0 when it could not be run or failed.
[[maybe_unused]] long PeakKilobytes(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return 0;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return 0;
  return usage.ru_maxrss;
}

TEST_F(CliCheckTest, CheckTakesAtMostTwiceTheMemoryOfDump) {
#ifdef WYN_ADDRESS_SANITIZED
  GTEST_SKIP() << "the sanitizer's own memory would be measured";
#else
  // The load benchmarks' bill at a fifth of its size: a finding (a
  // duplicate start or an overlap) on most of its lines. (On the whole
  // bill, check took 682 MB and check --json 1.6 GB where dump takes 174 MB.)
  const std::string bill = m_dir.Path("Jul13.mbf");
  test::WriteFile(bill, bench::MakeBigBillText(bench::kBigBillLines / 5));
  const auto peak = [this, &bill](std::vector<std::string> command) {
    command.insert(command.begin(), {WYN_CLI, "--settings", m_settings});
    command.push_back(bill);
    return PeakKilobytes(command);
  };
  const long dump = peak({"dump"});
  const long check = peak({"check"});
  const long checkJson = peak({"check", "--json"});
  ASSERT_GT(dump, 0);
  EXPECT_GT(check, 0);
  EXPECT_LE(check, 2 * dump) << "check " << check << " kB, dump " << dump << " kB";
  EXPECT_GT(checkJson, 0);
  EXPECT_LE(checkJson, 2 * dump) << "check --json " << checkJson << " kB, dump " << dump << " kB";
#endif
}

} // namespace
} // namespace wyn
