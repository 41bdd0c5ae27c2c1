// SPDX-License-Identifier: MIT
// The bill folder the year graph reads its months from: Path of section
// [File] when the settings give one, else the folder of the opened bill,
// wherever the program was started from.
#include <filesystem>

#include <gtest/gtest.h>

#include "document/wynprint_doc.h"
#include "draw/print_target.h"
#include "platform/profile.h"
#include "settings/bill_settings.h"
#include "test_util.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;

CBillSettings Load(const std::string& ini) {
  CProfile profile;
  profile.LoadText(ini);
  CBillSettings settings;
  settings.Load(profile);
  return settings;
}

TEST(BillFolder, IsThePathOfTheSettingsElseTheBillsFolder) {
  const struct {
    const char* szIni;
    const char* szBill;
    const char* szFolder;
  } cases[] = {
      {"", "/home/j/bills/Jul13.mbf", "/home/j/bills/"},
      {"[File]\nPath=\n", "/home/j/bills/Jul13.mbf", "/home/j/bills/"},
      {"[File]\nReadme=1\n", "bills/Jul13.iuf", "bills/"},
      {"", "Jul13.mbf", "./"},
      {"", "/Jul13.mbf", "/"},
      // A Path that is set is used as it is, relative to the current folder.
      {"[File]\nPath=/srv/bills\n", "/home/j/bills/Jul13.mbf", "/srv/bills/"},
      {"[File]\nPath=months\n", "/home/j/bills/Jul13.mbf", "months/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.szIni) + " | " + c.szBill);
    CBillSettings settings = Load(c.szIni);
    EXPECT_EQ(settings.BillFolderFor(c.szBill), c.szFolder);
    settings.UseBillFolderOf(c.szBill);
    EXPECT_EQ(settings.m_strPath, c.szFolder);
  }
}

// Twelve months of 2013 in a folder that is not the current one.
class YearBesideTheBill : public testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(m_dir.Get() / "bills");
    fs::create_directories(m_dir.Get() / "empty");
    for (const auto& entry : fs::directory_iterator(fs::path(WYN_SOURCE_DIR) / "examples"))
      if (entry.path().extension() == ".mbf" || entry.path().extension() == ".iuf")
        fs::copy_file(entry.path(), m_dir.Get() / "bills" / entry.path().filename());
    ASSERT_NE(fs::current_path(), m_dir.Get() / "bills");
  }
  std::string Bill() const { return m_dir.Path("bills/Jul13.mbf"); }

  // The year graph of the bill as the view prints it, with these settings.
  std::string YearGraphTrace(const std::string& ini) {
    test::WriteFile(m_dir.Path("billing.ini"), ini);
    CWynPrintDoc doc(m_dir.Path("billing.ini"));
    EXPECT_TRUE(doc.OnOpenDocument(Bill()));
    CWynPrintView view(&doc);
    CRecordingPrintTarget printer;
    EXPECT_EQ(view.PrintReport(reportYearGraph, printer).outcome, PrintOutcome::completed);
    return printer.GetTrace();
  }

  test::TempDir m_dir;
};

TEST_F(YearBesideTheBill, WithoutPathTheGraphReadsTheBillsFolder) {
  const std::string beside = YearGraphTrace("[ZANIP]\nEnable=1\n");
  EXPECT_EQ(beside, YearGraphTrace("[File]\nPath=\n[ZANIP]\nEnable=1\n"));
  EXPECT_EQ(beside, YearGraphTrace("[File]\nPath=" + m_dir.Path("bills") + "\n[ZANIP]\nEnable=1\n"));
  // A Path that is set still wins, even over the bill's own folder.
  EXPECT_NE(beside, YearGraphTrace("[File]\nPath=" + m_dir.Path("empty") + "\n[ZANIP]\nEnable=1\n"));
}

TEST_F(YearBesideTheBill, CommandLineToolReadsTheBillsFolderAndSaysNothing) {
  test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
  const auto render = [&](const std::string& settings, const std::string& out) {
    return test::RunCommand("cd / && " + test::ShellQuote(WYN_CLI) + " --settings " + test::ShellQuote(settings) +
                            " render " + test::ShellQuote(Bill()) + " --report year --format trace -o " +
                            test::ShellQuote(m_dir.Path(out)));
  };
  const test::CommandResult beside = render(m_dir.Path("billing.ini"), "beside.trace");
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_EQ(beside.err, "");
  test::WriteFile(m_dir.Path("set.ini"), "[File]\nPath=" + m_dir.Path("bills") + "\n[ZANIP]\nEnable=1\n");
  const test::CommandResult set = render(m_dir.Path("set.ini"), "set.trace");
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(test::ReadFile(m_dir.Path("beside.trace")), test::ReadFile(m_dir.Path("set.trace")));
}

} // namespace
} // namespace wyn
