// SPDX-License-Identifier: MIT
// The command-line tool, run as a user or a script runs it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_util.h"

namespace wyn {
namespace {

using nlohmann::json;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::string Cli(const std::string& args) { return std::string(WYN_CLI) + " " + args; }

class CliTest : public testing::Test {
protected:
  void SetUp() override {
    m_settings = m_dir.Path("billing.ini");
    test::WriteFile(m_settings, "[ZANIP]\nEnable=1\n[File]\nPath=" + m_dir.Get().string() + "\n");
  }
  std::string Run(const std::string& args) {
    return Cli("--settings " + ShellQuote(m_settings) + " " + args);
  }
  TempDir m_dir;
  std::string m_settings;
};

TEST_F(CliTest, DumpOfTheWorkedExample) {
  const auto r = RunCommand(Run("dump " WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["textLoaded"], true);
  EXPECT_TRUE(j["archiveLoaded"].is_null());
  EXPECT_TRUE(j["archiveError"].is_null());
  EXPECT_EQ(j["month"], 1372633200);
  EXPECT_EQ(j["monthYearText"], "July 2013");
  EXPECT_EQ(j["daysInMonth"], 31);
  EXPECT_EQ(j["forumsDownloaded"], "Thu Aug 01 06:00:00 2013");
  EXPECT_EQ(j["address"], json({"Mr J Smith", "12 Acacia Avenue", "", "", ""}));
  EXPECT_EQ(j["nickname"], "jsmith123");
  EXPECT_EQ(j["hasInternetLines"], true);
  ASSERT_EQ(j["lines"].size(), 5u);
  EXPECT_EQ(j["lines"][3], json::parse(R"({"time":1372882200,"span":2700,"kind":5,
                                           "cost":1.20000005,"text":"modem"})"));
  EXPECT_EQ(j["lines"][4]["text"], "Monthly subscription charge");
  EXPECT_EQ(j["days"].size(), 31u);
  EXPECT_EQ(j["days"][0], json::parse(R"({"cheap":0,"peak":15,"internet":0})"));
  EXPECT_EQ(j["days"][2]["internet"], 45);
  // Money as "%.9g" of the single-precision value.
  EXPECT_NE(r.out.find("\"usageCharge\": 1.85000002"), std::string::npos);
  EXPECT_NE(r.out.find("\"surcharge\": 13.1499996"), std::string::npos);
  EXPECT_NE(r.out.find("\"vat\": 3.5,"), std::string::npos);
  EXPECT_EQ(j["totals"]["cheapMinutes"], 30);
  EXPECT_EQ(j["totals"]["peakMinutes"], 27);
  EXPECT_EQ(j["totals"]["internetMinutes"], 45);
}

TEST_F(CliTest, TextIsConvertedFromWindows1252) {
  test::WriteFile(m_dir.Path("Jul13.mbf"),
                  "Caf\xE9 \x80 \x81  | x\nZAN Nickname: ab\n");
  const auto r = RunCommand(Run("dump " + ShellQuote(m_dir.Path("Jul13.mbf"))));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["address"][0], "Caf\u00E9 \u20AC \u0081");
  EXPECT_EQ(j["nickname"], "ab\n");
  EXPECT_NE(r.out.find("\"ab\\n\""), std::string::npos);
}

TEST_F(CliTest, MissingFilesAndBadNamesFailWithAMessage) {
  auto r = RunCommand(Run("dump " + ShellQuote(m_dir.Path("Jul13.mbf"))));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Jul13.iuf"), std::string::npos) << r.err;

  test::WriteFile(m_dir.Path("bill-1.mbf"), "\n");
  r = RunCommand(Run("summary " + ShellQuote(m_dir.Path("bill-1.mbf"))));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Jul13.mbf"), std::string::npos) << r.err;
}

TEST_F(CliTest, BillNamesThatAreNotRegularFilesAreMissingFiles) {
  // A FIFO called Jul13.mbf that nobody writes to, a folder and a device:
  // the tool says neither file can be opened, at once. timeout turns a wait
  // into a failure of its own (exit 124).
  test::MakeFifo(m_dir.Path("Jul13.mbf"));
  std::filesystem::create_directory(m_dir.Path("Aug13.mbf"));
  std::filesystem::create_symlink("/dev/zero", m_dir.Path("Sep13.mbf"));
  test::MakeFifo(m_dir.Path("Sep13.iuf"));
  for (const char* name : {"Jul13.mbf", "Aug13.mbf", "Sep13.mbf", "Sep13.iuf"}) {
    SCOPED_TRACE(name);
    const auto r = RunCommand("timeout 20 " + Run("summary " + ShellQuote(m_dir.Path(name))));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("can be opened"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, Summary) {
  auto r = RunCommand(Run("summary " WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Bill:        July 2013\n"
                   "\n"
                   "Downloaded:  Forums Bill: Thu Aug 01 06:00:00 2013\n"
                   "             Internet Bill: Not Downloaded\n");
  test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  r = RunCommand(Run("summary " WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  EXPECT_EQ(r.out.find("Internet Bill"), std::string::npos);
}

TEST_F(CliTest, Settings) {
  auto r = RunCommand(Run("settings"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["path"], m_dir.Get().string() + "/");
  EXPECT_EQ(j["colors"]["peak"], json({255, 0, 0}));
  EXPECT_EQ(j["zanIPEnable"], 1);
  EXPECT_EQ(j["zanIPStart"], 812934000); // 6 October 1995 00:00 BST

  test::WriteFile(m_settings, "[Auto]\nLast=99/99/9999\n");
  r = RunCommand(Run("settings"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Failed to create empty document."), std::string::npos);
}

TEST(Cli, HelpAndVersion) {
  auto r = RunCommand(Cli("--help"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("dump"), std::string::npos);
  r = RunCommand(Cli("--version"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("2.1"), std::string::npos);
  r = RunCommand(Cli("no-such-command"));
  EXPECT_NE(r.exitCode, 0);
  r = RunCommand(Cli(""));
  EXPECT_NE(r.exitCode, 0);
}

} // namespace
} // namespace wyn
