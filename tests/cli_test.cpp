// SPDX-License-Identifier: MIT
// The command-line tool, run as a user or a script runs it.
#include <cmath>
#include <filesystem>
#include <string>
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

// Builds the command line with no --settings; CliTest::Run puts the test's settings first.
std::string Cli(const std::string& args) { return std::string(WYN_CLI) + " " + args; }

// Formats a count of pennies as pounds with two decimals, keeping the sign apart so the remainder
// is never negative: 1234 gives "12.34", 5 gives "0.05", -5 gives "-0.05". Used to compare the CSV
// cost sum from Python with the dump's lines.
std::string FormatPennies(long long pennies) {
  const long long whole = pennies < 0 ? -pennies : pennies;
  return (pennies < 0 ? "-" : "") + std::to_string(whole / 100) + "." +
         (whole % 100 < 10 ? "0" : "") + std::to_string(whole % 100);
}

// Each test writes settings with the internet service on and the bill folder ([File] Path) set to
// its temporary folder; tests that need other settings overwrite the same file, and later commands
// read the new one.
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

// August 2013 of the samples with one more internet connection: at 8.77 the
// connection charges reach the minimum of 15.00, and the text bill's own
// surcharge of 10.52, made to top up its usage alone, is no longer charged.
TEST_F(CliTest, NoSurchargeOnceTheConnectionChargesReachTheMinimum) {
  std::filesystem::copy_file(WYN_SOURCE_DIR "/examples/Aug13.mbf", m_dir.Path("Aug13.mbf"));
  // With the sample's other connections at 6.23: a cost of 8.77 lifts the connection charges to
  // exactly 15.00, so no surcharge; 8.76 stops a penny short and a 0.01 surcharge makes it up, so
  // the total matches the first case; 20.00 goes past the minimum to 26.23.
  const struct {
    const char* cost;
    const char* connection;
    const char* surcharge;
    const char* total;
  } cases[] = {
      {"8.77", "15.00", "0.00", "23.49"},
      {"8.76", "14.99", "0.01", "23.49"},
      {"20.00", "26.23", "0.00", "36.70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cost);
    // The sample's CSV plus one 600-second kind-5 modem line on the last day; --force lets
    // make-archive replace the archive the previous case wrote.
    test::WriteFile(m_dir.Path("Aug13.csv"), test::ReadFile(WYN_SOURCE_DIR "/examples/src/Aug13.csv") +
                                                 "2013-08-31 12:00:00,600,5," + c.cost + ",modem\n");
    auto r = RunCommand(Run("make-archive " + ShellQuote(m_dir.Path("Aug13.csv")) + " " +
                            ShellQuote(m_dir.Path("Aug13.iuf")) + " --force"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCommand(Run("totals " + ShellQuote(m_dir.Path("Aug13.mbf"))));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The amount at the end of the line that begins with label.
    const auto amount = [&](const std::string& label) {
      // The label is searched after a newline, so it must begin a line; a missing label gives
      // "none". The amount is the text after the line's last space: a line ending "  23.49" gives
      // "23.49".
      const size_t start = r.out.find("\n" + label);
      if (start == std::string::npos)
        return std::string("none");
      const size_t end = r.out.find('\n', start + 1);
      const std::string line = r.out.substr(start + 1, end - start - 1);
      return line.substr(line.find_last_of(' ') + 1);
    };
    EXPECT_EQ(amount("Connection Charges:"), c.connection) << r.out;
    EXPECT_EQ(amount("Connection Surcharge (to attain monthly minimum):"), c.surcharge) << r.out;
    EXPECT_EQ(amount("Total:"), c.total) << r.out;
  }
}

// The worked example's text bill is loaded alone: archiveLoaded and archiveError are both null,
// not false or a message.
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
  // The cost is single precision, so 1.2 is printed to nine significant digits as 1.20000005, and
  // only that value compares equal.
  EXPECT_EQ(j["lines"][3], json::parse(R"({"time":1372882200,"span":2700,"kind":5,
                                           "cost":1.20000005,"text":"modem"})"));
  EXPECT_EQ(j["lines"][4]["text"], "Monthly subscription charge");
  EXPECT_EQ(j["days"].size(), 31u);
  // Each day holds its minutes per category; the first day's 15 peak minutes match the one peak
  // line.
  EXPECT_EQ(j["days"][0], json::parse(R"({"cheap":0,"peak":15,"internet":0})"));
  EXPECT_EQ(j["days"][2]["internet"], 45);
  // Money as "%.9g" of the single-precision value.
  EXPECT_NE(r.out.find("\"usageCharge\": 1.85000002"), std::string::npos);
  EXPECT_NE(r.out.find("\"surcharge\": 13.1499996"), std::string::npos);
  // The comma after 3.5 checks that "%.9g" prints no trailing zero and no more digits for this
  // value.
  EXPECT_NE(r.out.find("\"vat\": 3.5,"), std::string::npos);
  EXPECT_EQ(j["totals"]["cheapMinutes"], 30);
  EXPECT_EQ(j["totals"]["peakMinutes"], 27);
  EXPECT_EQ(j["totals"]["internetMinutes"], 45);
}

// Bytes above 127 are read as Windows-1252 and written in the JSON as UTF-8: 0xE9 becomes é and
// 0x80 the euro sign, while 0x81, which Windows-1252 leaves unassigned, becomes U+0081.
TEST_F(CliTest, TextIsConvertedFromWindows1252) {
  test::WriteFile(m_dir.Path("Jul13.mbf"),
                  "Caf\xE9 \x80 \x81  | x\nZAN Nickname: ab\n");
  const auto r = RunCommand(Run("dump " + ShellQuote(m_dir.Path("Jul13.mbf"))));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["address"][0], "Caf\u00E9 \u20AC \u0081");
  // The nickname keeps its line break, and the JSON writes it escaped, which the raw output is
  // searched for.
  EXPECT_EQ(j["nickname"], "ab\n");
  EXPECT_NE(r.out.find("\"ab\\n\""), std::string::npos);
}

TEST_F(CliTest, MissingFilesAndBadNamesFailWithAMessage) {
  // With neither file of the month there, the error names the archive as well, so both names were
  // tried; nothing goes to standard output.
  auto r = RunCommand(Run("dump " + ShellQuote(m_dir.Path("Jul13.mbf"))));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Jul13.iuf"), std::string::npos) << r.err;

  // A name that is not a month and year is refused, and the message must mention Jul13.mbf.
  test::WriteFile(m_dir.Path("bill-1.mbf"), "\n");
  r = RunCommand(Run("summary " + ShellQuote(m_dir.Path("bill-1.mbf"))));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Jul13.mbf"), std::string::npos) << r.err;
}

TEST_F(CliTest, BillNamesThatAreNotRegularFilesAreMissingFiles) {
  // A FIFO called Jul13.mbf that nobody writes to, a folder and a device:
  // the tool says why each file cannot be opened, at once. timeout turns a
  // wait into a failure of its own (exit 124).
  test::MakeFifo(m_dir.Path("Jul13.mbf"));
  std::filesystem::create_directory(m_dir.Path("Aug13.mbf"));
  // A link to /dev/zero, a device, is not a regular file; reading it would never reach an end, so
  // it must be refused before reading.
  std::filesystem::create_symlink("/dev/zero", m_dir.Path("Sep13.mbf"));
  test::MakeFifo(m_dir.Path("Sep13.iuf"));
  const std::string none = ": No such file or directory";
  const struct {
    const char* name;
    std::string err;
  } cases[] = {
      {"Jul13.mbf", m_dir.Path("Jul13.mbf") + ": is not a regular file; " + m_dir.Path("Jul13.iuf") + none},
      {"Aug13.mbf", m_dir.Path("Aug13.mbf") + ": is a folder; " + m_dir.Path("Aug13.iuf") + none},
      {"Sep13.mbf", m_dir.Path("Sep13.mbf") + ": is not a regular file; " + m_dir.Path("Sep13.iuf") +
                        ": is not a regular file"},
      // No extension: the names probed are said, each with its reason.
      {"Jul13", m_dir.Path("J.mbf") + none + "; " + m_dir.Path("J.iuf") + none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // timeout 20 turns an open that waits on the FIFO into exit 124, failing the test instead of
    // hanging it.
    const auto r = RunCommand("timeout 20 " + Run("summary " + ShellQuote(m_dir.Path(c.name))));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // The whole message is compared: both names tried, each with its reason, joined by "; ".
    EXPECT_EQ(r.err, "wynprint-cli: " + c.err + "\n");
  }
}

// With the internet service on, the summary has a line for the internet bill, here not downloaded;
// with Enable=0 that line is gone.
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

// The settings command prints the loaded settings as JSON: the bill folder from [File] Path with a
// slash added, the default peak colour, and the internet service start as a time value.
TEST_F(CliTest, Settings) {
  auto r = RunCommand(Run("settings"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["path"], m_dir.Get().string() + "/");
  EXPECT_EQ(j["colors"]["peak"], json({255, 0, 0}));
  EXPECT_EQ(j["zanIPEnable"], 1);
  EXPECT_EQ(j["zanIPStart"], 812934000); // 6 October 1995 00:00 BST

  // An [Auto] Last date the settings cannot hold makes the command fail with exit 1 and print
  // nothing to standard output.
  test::WriteFile(m_settings, "[Auto]\nLast=99/99/9999\n");
  r = RunCommand(Run("settings"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Failed to create empty document."), std::string::npos);
}

// CUPS_SERVER points at a socket path in the test folder where nothing listens, and PRINTER and
// LPDEST are emptied so the environment gives no default destination. Each case must fail with
// exit 1, say why and give the render command that writes the same report as a PDF.
TEST_F(CliTest, PrintWithoutThePrinterSaysHowToGetTheReportAnyway) {
  // No print server to ask: no default printer, and no printer of any name.
  struct Case {
    const char* name;
    std::string args;
    std::string message;
  };
  const std::string bill = ShellQuote(WYN_TEST_DATA "/worked_example_Jul13.mbf");
  const std::vector<Case> cases = {
      {"NoDefault", "--report month", "no printer: no CUPS scheduler answers at " + m_dir.Path("no-cups.sock")},
      {"Named", "--report month --printer office", "no printer named office: no CUPS scheduler answers"},
      {"NamedShort", "--report month -d office", "no printer named office: no CUPS scheduler answers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand("env CUPS_SERVER=" + ShellQuote(m_dir.Path("no-cups.sock")) +
                              " PRINTER= LPDEST= " + Run("print " + bill + " " + c.args));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The suggested command repeats the --settings given, the bill and the report, and names the
    // PDF after the bill's stem and the report: worked_example_Jul13-month.pdf.
    EXPECT_NE(r.err.find("to get the report as a PDF file instead: wynprint-cli --settings " +
                         m_settings + " render " WYN_TEST_DATA
                         "/worked_example_Jul13.mbf --report month -o worked_example_Jul13-month.pdf\n"),
              std::string::npos)
        << r.err;
  }
}

// Copies, options and a destination that lp would not take are usage
// errors, said before any printer is asked for.
TEST_F(CliTest, PrintTakesCopiesOptionsAndDestinationAsLpReadsThem) {
  struct Case {
    const char* name;
    std::string args;
    std::string message;
  };
  const std::string bill = ShellQuote(WYN_TEST_DATA "/worked_example_Jul13.mbf");
  const std::string copies = ": the number of copies is a whole number from 1 to 999, in decimal";
  const std::string option = ": a job option is NAME=VALUE, several apart by spaces (as lp -o takes them)";
  // Each case is refused while the options are read: exit 2, the message at the very start of
  // standard error, and the option given under its short name, so --copies=-3 is reported as -n
  // -3. Counts outside 1 to 999, or not plain decimal, are refused.
  const std::vector<Case> cases = {
      {"Zero", "-n 0", "wynprint-cli: -n 0" + copies},
      {"Negative", "--copies=-3", "wynprint-cli: -n -3" + copies},
      {"Hexadecimal", "-n 0x10", "wynprint-cli: -n 0x10" + copies},
      {"Word", "-n abc", "wynprint-cli: -n abc" + copies},
      {"Fraction", "--copies 2.5", "wynprint-cli: -n 2.5" + copies},
      {"TooMany", "-n 1000", "wynprint-cli: -n 1000" + copies},
      {"Switch", "-o landscape", "wynprint-cli: -o landscape" + option},
      {"SwitchAmongOptions", "-o 'sides=one-sided nocollate'", "wynprint-cli: -o sides=one-sided nocollate" + option},
      {"NoName", "-o =A4", "wynprint-cli: -o =A4" + option},
      {"EmptyDestination", "-d ''", "wynprint-cli: -d: the destination's name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand("env CUPS_SERVER=" + ShellQuote(m_dir.Path("no-cups.sock")) +
                              " PRINTER= LPDEST= " + Run("print " + bill + " --report invoice " + c.args));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 can only match at the start, so this checks that standard error begins
    // with the message.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    // No printer was looked for, which shows the refusal came first.
    EXPECT_EQ(r.err.find("no printer"), std::string::npos) << r.err;
  }
  // A plain decimal count with a leading zero is taken, as lp takes it: the
  // command goes on to look for the printer.
  const auto r = RunCommand("env CUPS_SERVER=" + ShellQuote(m_dir.Path("no-cups.sock")) +
                            " PRINTER= LPDEST= " + Run("print " + bill + " --report invoice -n 010 -o "
                                                       "'sides=two-sided-long-edge media=A4'"));
  // Exit 1 with "no printer" shows that -n 010 and two options apart by a space got past reading
  // the options, up to the printer lookup.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no printer: no CUPS scheduler answers"), std::string::npos) << r.err;
}

// What a person new to the tool tries first, and what it must answer: the
// exit status, and a text of standard error (or output) that says why.
TEST_F(CliTest, AsANewUserTriesIt) {
  // The worked example stands as July; August is text with nothing of a bill beside a real
  // archive; September's text bill is a folder beside a real archive.
  const std::string bill = ShellQuote(m_dir.Path("Jul13.mbf"));
  std::filesystem::copy_file(WYN_TEST_DATA "/worked_example_Jul13.mbf", m_dir.Path("Jul13.mbf"));
  test::WriteFile(m_dir.Path("Aug13.mbf"), "hello\nthis is no bill\n");
  std::filesystem::copy_file(WYN_SOURCE_DIR "/examples/Aug13.iuf", m_dir.Path("Aug13.iuf"));
  // A second empty folder whose settings name it as the bill folder, so the year graph finds no
  // month there.
  TempDir empty;
  test::WriteFile(empty.Path("billing.ini"), "[File]\nPath=" + empty.Get().string() + "\n");
  // A text bill that is there but cannot be read (root reads any file, so a
  // folder stands in for it), beside a readable archive.
  std::filesystem::create_directory(m_dir.Path("Sep13.mbf"));
  std::filesystem::copy_file(WYN_SOURCE_DIR "/examples/Sep13.iuf", m_dir.Path("Sep13.iuf"));
  const std::string settings = ShellQuote(m_settings);
  struct Case {
    const char* name;
    std::string args;
    int nExitCode;
    std::string err; // a text of standard error ("" for none at all)
    std::string out; // a text of standard output
  };
  // The settings option is taken before or after the command and the bill. A mistyped command gets
  // the nearest name, report and paper names are taken in any case, and a name ending in neither
  // .mbf nor .iuf reads the month's .mbf with a warning.
  const std::vector<Case> cases = {
      {"SettingsAfterTheCommand", "dump --settings " + settings + " " + bill, 0, "", "\"nickname\""},
      {"SettingsAfterTheBill", "dump " + bill + " --settings " + settings, 0, "", "\"nickname\""},
      {"SettingsFirst", "--settings " + settings + " dump " + bill, 0, "", "\"nickname\""},
      {"NamedSettingsMissing", "--settings " + ShellQuote(m_dir.Path("nosuch.ini")) + " summary " + bill, 1,
       "wynprint-cli: " + m_dir.Path("nosuch.ini") + ": No such file or directory\n", ""},
      {"NamedSettingsAFolder", "summary " + bill + " --settings " + ShellQuote(m_dir.Get().string()), 1,
       ": is a folder\n", ""},
      {"MistypedCommand", "sumary " + bill, 2, "'sumary' is not a command; did you mean 'summary'?", ""},
      {"UnknownCommand", "frobnicate", 2, "'frobnicate' is not a command", ""},
      {"ShortVersion", "-V", 0, "", "wynprint-cli 2.1"},
      {"MissingArgument", "summary", 2, "BILL is required", ""},
      {"UnknownOption", "summary " + bill + " --frob", 2, "--frob", ""},
      {"NamesInAnyCase", "--settings " + settings + " render " + bill + " --report Invoice --paper A4 -o -", 0,
       "", "page 1 1980 2870"},
      {"ReportNotKnown", "render " + bill + " --report bill -o -", 2, "--report", ""},
      {"NotABillName", "--settings " + settings + " dump " + ShellQuote(m_dir.Path("Jul13.txt")), 0,
       "warning: " + m_dir.Path("Jul13.txt") + " names neither a .mbf nor a .iuf file; read " +
           m_dir.Path("Jul13.mbf") + "\n",
       "\"nickname\""},
      {"TextBillUnreadable", "--settings " + settings + " totals " + ShellQuote(m_dir.Path("Sep13.iuf")), 0,
       "warning: " + m_dir.Path("Sep13.mbf") + ": is a folder; the bill shows only what the archive holds\n",
       "September 2013"},
      {"TextWithNothingOfABill", "--settings " + settings + " summary " + ShellQuote(m_dir.Path("Aug13.mbf")), 0,
       "warning: " + m_dir.Path("Aug13.mbf") + ": no line or amount of a bill was recognised", "Bill:"},
      {"YearGraphFindsNoMonth",
       "--settings " + ShellQuote(empty.Path("billing.ini")) + " render " + bill + " --report year -o -", 0,
       "warning: the year graph found none of the year's months (Jan13.mbf to Dec13.iuf) in " +
           empty.Get().string() + "/, the bill folder of the settings (Path in section [File] of " +
           empty.Path("billing.ini") + ")",
       "Graph of Connections for 2013"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cli, not Run: each case gives --settings itself where it needs it, and the others use the
    // default settings.
    const auto r = RunCommand(Cli(c.args));
    EXPECT_EQ(r.exitCode, c.nExitCode) << r.err;
    if (c.err.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // An empty c.out passes whatever standard output holds, since find("") returns 0.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

// Help must list check and export as indented command lines; an unknown command and an empty
// argument both exit nonzero.
TEST(Cli, HelpAndVersion) {
  auto r = RunCommand(Cli("--help"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("dump"), std::string::npos);
  EXPECT_NE(r.out.find("\n  check "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  export "), std::string::npos) << r.out;
  r = RunCommand(Cli("--version"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("2.1"), std::string::npos);
  r = RunCommand(Cli("no-such-command"));
  EXPECT_NE(r.exitCode, 0);
  r = RunCommand(Cli(""));
  EXPECT_NE(r.exitCode, 0);
}

// ---- check ------------------------------------------------------------------

const std::string kCheckData = WYN_TEST_DATA "/check/";

// The same worked example adds up in both modes, to 23.49 computed with the internet service on
// and to 23.50 read from the file with it off.
TEST_F(CliTest, CheckOfBillsThatAddUp) {
  // The text bill's worked example in both modes; in computed mode the
  // invoice's own VAT and total are notes beside the bill's.
  auto r = RunCommand(Run("check " WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            WYN_TEST_DATA "/worked_example_Jul13.mbf: July 2013, computed mode, invoice total "
                          "23.49: adds up");
  EXPECT_NE(r.out.find("vat (note)"), std::string::npos) << r.out;

  // With the internet service off, check reads the invoice in file mode; the bills are printed in
  // the order given, each headline followed by a blank line except the last.
  test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  r = RunCommand(Run("check " WYN_TEST_DATA "/worked_example_Jul13.mbf " + kCheckData +
                     "minimum_after_start_Jul13.mbf " + kCheckData + "above_minimum_Jul13.mbf " +
                     kCheckData + "vat_not_half_penny_Jul13.mbf " + kCheckData +
                     "prorated_first_month_Jun13.mbf"));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            WYN_TEST_DATA "/worked_example_Jul13.mbf: July 2013, file mode, invoice total 23.50: "
                          "adds up\n\n" +
                kCheckData + "minimum_after_start_Jul13.mbf: July 2013, file mode, invoice total "
                             "17.63: adds up\n\n" +
                kCheckData + "above_minimum_Jul13.mbf: July 2013, file mode, invoice total 23.50: "
                             "adds up\n\n" +
                kCheckData + "vat_not_half_penny_Jul13.mbf: July 2013, file mode, invoice total "
                             "14.50: adds up\n\n" +
                kCheckData + "prorated_first_month_Jun13.mbf: June 2013, file mode, invoice total "
                             "12.34: adds up\n");
}

// Any bill that does not add up makes the exit 1, with nothing on standard error. Each finding is
// a row: its kind, where it is, and its figures in padded columns, as in "stated 3.60" against
// "17.5% of 20.00 = 3.50".
TEST_F(CliTest, CheckPrintsEachFindingWithItsFigures) {
  test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  auto r = RunCommand(Run("check " + kCheckData + "usage_charge_Jul13.mbf " + kCheckData +
                          "vat_Jul13.mbf " + kCheckData + "duplicate_start_Jul13.mbf"));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "");
  const auto has = [&r](const std::string& text) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\nin\n" << r.out;
  };
  has(kCheckData + "usage_charge_Jul13.mbf: July 2013, file mode, invoice total 23.50: does not "
                   "add up (1 finding)\n"
                   "  usage-charge          Usage Charge          stated 1.95             lines 1.85 ");
  has("  vat                   VAT                   stated 3.60             17.5% of 20.00 = 3.50 ");
  has("  duplicate-start       Mon  1 Jul 2013 10:30 first 15m 0.75          again 15m 0.75 ");

  // Texts in UTF-8, as the bill would print them and as they were meant.
  r = RunCommand(Run("check " + kCheckData + "utf8_text_Jul13.mbf"));
  // A text that is UTF-8 is shown both as the bill prints it, read as Windows-1252, and as it was
  // meant.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("prints \u00C3\u2026ngstr\u00C3\u00B6m"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("meant \u00C5ngstr\u00F6m"), std::string::npos) << r.out;
}

// The misread amount is written as 12346.25, 8 characters; only the last 7 columns are read,
// giving 2346.25, so the invoice total found, 2369.75, does not add up and a total finding
// follows.
TEST_F(CliTest, CheckAsJson) {
  test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  const auto r = RunCommand(Run("check --json " + kCheckData + "misread_amount_Jul13.mbf " +
                                WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const json j = json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["mode"], "file");
  EXPECT_EQ(j[0]["addsUp"], false);
  EXPECT_EQ(j[0]["invoiceTotal"], "2369.75");
  ASSERT_EQ(j[0]["findings"].size(), 2u);
  EXPECT_EQ(j[0]["findings"][0], json::parse(R"({"kind": "misread-amount", "note": false,
      "where": "non-vattable Charges", "line": null,
      "figures": [{"name": "written", "value": "12346.25"}, {"name": "read", "value": "2346.25"}],
      "message": "line 12: only the last 7 columns are read, so the amount must fit in them, right-aligned"})"));
  EXPECT_EQ(j[0]["findings"][1]["kind"], "total");
  EXPECT_EQ(j[1]["addsUp"], true);
  EXPECT_EQ(j[1]["findings"], json::array());
}

// A bill that cannot be opened is said on standard error, and the bills after it are still
// checked; the exit is then 2.
TEST_F(CliTest, CheckGoesOnAfterABillThatCannotBeOpened) {
  test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  const std::string missing = m_dir.Path("Jul13.mbf");
  auto r = RunCommand(Run("check " + ShellQuote(missing) + " " + kCheckData + "vat_Jul13.mbf " +
                          WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "wynprint-cli: " + missing + ": No such file or directory; " + m_dir.Path("Jul13.iuf") +
                       ": No such file or directory\n");
  EXPECT_NE(r.out.find("vat_Jul13.mbf: July 2013"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("worked_example_Jul13.mbf: July 2013"), std::string::npos) << r.out;

  // In JSON the unopened bill still has its entry, with its path and the error text without the
  // tool's prefix.
  r = RunCommand(Run("check --json " + ShellQuote(missing) + " " WYN_TEST_DATA
                     "/worked_example_Jul13.mbf"));
  EXPECT_EQ(r.exitCode, 2);
  const json j = json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["path"], missing);
  EXPECT_EQ(j[0]["error"], missing + ": No such file or directory; " + m_dir.Path("Jul13.iuf") +
                               ": No such file or directory");
  EXPECT_EQ(j[1]["addsUp"], true);

  // Settings that cannot be loaded: nothing can be checked.
  test::WriteFile(m_settings, "[Auto]\nLast=99/99/9999\n");
  r = RunCommand(Run("check " WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
}

TEST(Cli, CheckReportsOnEverySampleMonth) {
  const auto r = RunCommand("cd " + ShellQuote(WYN_SOURCE_DIR) + " && " +
                            Cli("--settings examples/billing.ini check --json examples/*.mbf"));
  // The sample year has overlapping connections: it does not add up.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const json j = json::parse(r.out);
  ASSERT_EQ(j.size(), 12u);
  for (const json& month : j) {
    EXPECT_EQ(month["mode"], "computed") << month["path"];
    for (const json& f : month["findings"])
      if (f["note"] == false) {
        EXPECT_EQ(f["kind"], "overlap") << month["path"] << f;
      }
  }
}

// ---- export -----------------------------------------------------------------

// Reads CSV files with Python's csv module; one JSON object per file with its
// header, records and the sum of its costs.
json ReadCsvInPython(const std::vector<std::string>& paths) {
  // Every path is shell-quoted and handed to the Python script, whose standard output is parsed as
  // JSON. On a failed run an empty array comes back instead of a parse, so the caller's size
  // assertion reports the failure.
  std::string command = "python3 " + ShellQuote(WYN_SOURCE_DIR "/tests/csv_read.py");
  for (const std::string& path : paths)
    command += " " + ShellQuote(path);
  const auto r = RunCommand(command);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.exitCode == 0 ? json::parse(r.out) : json::array();
}

// The nine columns of an export, in order.
const json kCsvHeader = {"date", "time",  "weekday",     "seconds", "duration",
                         "kind", "rate",  "description", "cost"};

TEST_F(CliTest, ExportQuotesWhatCsvNeedsQuoted) {
  const std::string bill = WYN_TEST_DATA "/export/specials_Jul13.mbf";
  const std::string out = m_dir.Path("specials.csv");
  auto r = RunCommand(Run("export " + bill + " -o " + ShellQuote(out)));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string bytes = test::ReadFile(out);
  // CR LF ends every record; a line break inside a quoted field stays as is.
  EXPECT_EQ(bytes.substr(0, 63), "date,time,weekday,seconds,duration,kind,rate,description,cost\r\n");
  // A field holding a comma or a quote is quoted and its quotes doubled: dial,"up" becomes
  // "dial,""up""".
  EXPECT_NE(bytes.find("\"dial,\"\"up\"\"\",0.75\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\"Short   2.50 *\n\",2.50\r\n"), std::string::npos) << bytes;

  // Python's csv module must read back each field as the bill has it, line breaks and quotes
  // included.
  const json files = ReadCsvInPython({out});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]["header"], kCsvHeader);
  EXPECT_EQ(files[0]["records"],
            json::parse(R"([
    ["2013-07-01", "10:30", "Mon", "900", "15m", "2", "Peak", "dial,\"up\"", "0.75"],
    ["2013-07-06", "20:05", "Sat", "1800", "30m", "1", "Cheap", "cr\rlf", "0.50"],
    ["2013-07-03", "21:10", "Wed", "2700", "45m", "5", "Internet", "modem", "1.20"],
    ["2013-07-01", "00:00", "Mon", "0", "", "4", "", "Paper bill, \"posted\" \u00a31.50", "1.50"],
    ["2013-07-01", "00:00", "Mon", "0", "", "4", "", "Short   2.50 *\n", "2.50"]])"));
  // 0.75 + 0.50 + 1.20 + 1.50 + 2.50 = 6.45.
  EXPECT_EQ(files[0]["costSum"], "6.45");

  // Without the internet service the list, and so the export, leaves out
  // internet connections; "-" is standard output.
  test::WriteFile(m_settings, "[ZANIP]\nEnable=0\n");
  // With the internet service now off, the export leaves out the internet line while the other
  // lines stay.
  r = RunCommand(Run("export " + bill + " -o -"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("modem"), std::string::npos);
  EXPECT_NE(r.out.find("Short"), std::string::npos);
}

TEST_F(CliTest, ExportReplacesTheFileOnlyWhenComplete) {
  const std::string out = m_dir.Path("out.csv");
  test::WriteFile(out, "old");
  auto r = RunCommand(Run("export " WYN_TEST_DATA "/worked_example_Jul13.mbf -o " + ShellQuote(out)));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::ReadFile(out).substr(0, 5), "date,");
  // Nothing but the settings and the output is left in the folder.
  size_t nFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.Get()))
    nFiles += entry.is_regular_file() ? 1 : 0;
  // The two regular files are billing.ini and out.csv; any temporary file left by the export would
  // make a third.
  EXPECT_EQ(nFiles, 2u);

  // A bill that cannot be opened leaves the old file alone.
  test::WriteFile(out, "old");
  // No Jun13.mbf or Jun13.iuf is in the folder, so the export fails before the output is touched.
  r = RunCommand(Run("export " + ShellQuote(m_dir.Path("Jun13.mbf")) + " -o " + ShellQuote(out)));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(test::ReadFile(out), "old");
  // A folder that does not exist.
  r = RunCommand(Run("export " WYN_TEST_DATA "/worked_example_Jul13.mbf -o " +
                     ShellQuote(m_dir.Path("no/such/out.csv"))));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "wynprint-cli: " + m_dir.Path("no/such/out.csv") + ": No such file or directory\n");
  // Standard output that cannot be written.
  r = RunCommand(Run("export " WYN_TEST_DATA "/worked_example_Jul13.mbf > /dev/full"));
  // The failed write to /dev/full makes the exit 1.
  EXPECT_EQ(r.exitCode, 1);
}

// Each sample month is exported to CSV and dumped as JSON with the same settings; Python then
// reads all twelve CSV files, and every record is compared with the dump line at its place.
TEST(Cli, ExportOfTheSampleYearReadsBackInPython) {
  TempDir dir;
  const std::string root = WYN_SOURCE_DIR;
  const std::string settings = root + "/examples/billing.ini";
  std::vector<std::string> csvPaths;
  std::vector<json> dumps;
  for (const char* month : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                            "Nov", "Dec"}) {
    const std::string bill = root + "/examples/" + month + "13.mbf";
    const std::string csv = dir.Path(std::string(month) + ".csv");
    auto r = RunCommand(Cli("--settings " + ShellQuote(settings) + " export " + ShellQuote(bill) +
                            " -o " + ShellQuote(csv)));
    ASSERT_EQ(r.exitCode, 0) << month << r.err;
    r = RunCommand(Cli("--settings " + ShellQuote(settings) + " dump " + ShellQuote(bill)));
    ASSERT_EQ(r.exitCode, 0) << month << r.err;
    dumps.push_back(json::parse(r.out));
    csvPaths.push_back(csv);
  }
  const json files = ReadCsvInPython(csvPaths);
  ASSERT_EQ(files.size(), 12u);
  size_t nRows = 0;
  for (size_t m = 0; m < 12; ++m) {
    const json& file = files[m];
    const json& lines = dumps[m]["lines"];
    EXPECT_EQ(file["header"], kCsvHeader);
    // The samples use the internet service: every line is a row, in order.
    ASSERT_EQ(file["records"].size(), lines.size()) << csvPaths[m];
    long long pennies = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const json& record = file["records"][i];
      ASSERT_EQ(record.size(), 9u);
      // Column 3 (seconds) is the line's span, column 5 its kind, column 7 its text.
      EXPECT_EQ(record[3], std::to_string(lines[i]["span"].get<long long>()));
      EXPECT_EQ(record[5], std::to_string(lines[i]["kind"].get<int>()));
      EXPECT_EQ(record[7], lines[i]["text"]);
      // Costs are single precision, 1.20000005 for 1.20; rounding each one to pennies before
      // adding, 1.20000005 * 100 rounds to 120, keeps the sum exact, to compare with the CSV's
      // costSum through FormatPennies.
      pennies += std::llround(lines[i]["cost"].get<double>() * 100.0);
    }
    EXPECT_EQ(file["costSum"], FormatPennies(pennies)) << csvPaths[m];
    nRows += lines.size();
  }
  // More than 400 rows over the year, so the comparison covers more than a few lines.
  EXPECT_GT(nRows, 400u);
}

} // namespace
} // namespace wyn
