// SPDX-License-Identifier: MIT
// Printing through CUPS: the job options as lp takes them, the sheet a job
// is laid out on, and a printer that is not there. Jobs on a real queue are
// printed by the end-to-end test (e2e/print_test.sh).
#include "draw/cairo/cups_printer_target.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

TEST(PrintJobOptions, TakesNameEqualsValueAsLpDoes) {
  using Options = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* szText;
    Options expected; // empty: refused, nothing added
  };
  const Case cases[] = {
      {"sides=two-sided-long-edge", {{"sides", "two-sided-long-edge"}}},
      {"job-sheets=none,none", {{"job-sheets", "none,none"}}},
      {"page-label=a=b", {{"page-label", "a=b"}}}, // the first '=' ends the name
      {"fit-to-page=", {{"fit-to-page", ""}}},
      // Several in one argument, as lp -o takes them (CUPS keeps them in
      // the order of their names).
      {"sides=two-sided-long-edge media=A4", {{"media", "A4"}, {"sides", "two-sided-long-edge"}}},
      {"  media=A4\n\tsides=one-sided  ", {{"media", "A4"}, {"sides", "one-sided"}}},
      // Spaces inside a value are quoted or escaped.
      {"job-name='a b' copies=2", {{"copies", "2"}, {"job-name", "a b"}}},
      {"job-name=\"it's =x\"", {{"job-name", "it's =x"}}},
      {"job-name=a\\ b", {{"job-name", "a b"}}},
      {"media-col={media-size={x-dimension=21000 y-dimension=29700}} sides=one-sided",
       {{"media-col", "{media-size={x-dimension=21000 y-dimension=29700}}"}, {"sides", "one-sided"}}},
      // CUPS would read a word without '=' as a switch, or drop a word
      // without a name; neither is NAME=VALUE.
      {"landscape", {}},
      {"nocollate", {}},
      {"sides=one-sided landscape", {}},
      {"=value", {}},
      {"media=A4 =value", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szText);
    PrintJobOptions options;
    EXPECT_EQ(options.Add(c.szText), !c.expected.empty());
    EXPECT_EQ(options.options, c.expected);
  }
  // Each argument adds to the options before it.
  PrintJobOptions options;
  ASSERT_TRUE(options.Add("sides=one-sided"));
  ASSERT_TRUE(options.Add("media=Letter"));
  EXPECT_EQ(options.options, (Options{{"sides", "one-sided"}, {"media", "Letter"}}));
}

TEST(SheetLayout, LandscapeTurnsTheMarginsWithTheSheet) {
  // Letter with a printer's margins of 12.7 mm at the sides, 25.4 mm at the
  // top and 19.05 mm at the bottom.
  const SheetLayout portrait = {2159, 2794, 127, 254, 127, 190.5};
  const PageExtent upright = portrait.Printable();
  EXPECT_EQ(upright.cx, 1905);
  EXPECT_EQ(upright.cy, 2350); // 2349.5 to the nearest tenth
  const SheetLayout landscape = InOrientation(portrait, DMORIENT_LANDSCAPE);
  EXPECT_DOUBLE_EQ(landscape.cx, 2794);
  EXPECT_DOUBLE_EQ(landscape.cy, 2159);
  // Turned a quarter anticlockwise: the sheet's bottom edge is on the left.
  EXPECT_DOUBLE_EQ(landscape.left, 190.5);
  EXPECT_DOUBLE_EQ(landscape.top, 127);
  EXPECT_DOUBLE_EQ(landscape.right, 254);
  EXPECT_DOUBLE_EQ(landscape.bottom, 127);
  EXPECT_EQ(landscape.Printable().cx, 2350);
  EXPECT_EQ(landscape.Printable().cy, 1905);
  EXPECT_DOUBLE_EQ(InOrientation(portrait, DMORIENT_PORTRAIT).top, 254);

  // The program's own papers keep their centred printable areas.
  for (const PaperSize& paper : {kPaperA4, kPaperLetter}) {
    SCOPED_TRACE(paper.szName);
    const SheetLayout sheet = CentredLayout(paper);
    EXPECT_EQ(sheet.Printable().cx, paper.printable.cx);
    EXPECT_EQ(sheet.Printable().cy, paper.printable.cy);
    EXPECT_DOUBLE_EQ(sheet.left, sheet.right);
    EXPECT_DOUBLE_EQ(sheet.top, sheet.bottom);
    EXPECT_EQ(InOrientation(sheet, DMORIENT_LANDSCAPE).Printable().cx, paper.printable.cy);
  }
}

class NoScheduler : public testing::Test {
protected:
  void SetUp() override {
    // A scheduler address where none answers.
    setenv("CUPS_SERVER", m_dir.Path("no-cups.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
  }
  void TearDown() override { unsetenv("CUPS_SERVER"); }

  test::TempDir m_dir;
};

TEST_F(NoScheduler, NoPrinterAndEveryJobDeclined) {
  EXPECT_FALSE(DefaultPrinterDestination().has_value());
  EXPECT_FALSE(FindPrinterDestination("office").has_value());
  EXPECT_EQ(MissingPrinterReason("office").rfind("no CUPS scheduler answers at " + m_dir.Path("no-cups.sock"), 0),
            0u);

  CCupsPrinterTarget none(std::nullopt);
  EXPECT_FALSE(none.HasPrinter());
  EXPECT_FALSE(none.CreateDC());
  EXPECT_FALSE(none.StartJob("job"));

  // A queue CUPS cannot be asked about is laid out on A4 with margins of
  // 10 points, and refuses the job.
  CCupsPrinterTarget gone(PrinterDestination{"office", {}});
  ASSERT_TRUE(gone.CreateDC());
  EXPECT_DOUBLE_EQ(gone.GetSheet().cx, 2100);
  EXPECT_NEAR(gone.GetSheet().left, 35.28, 0.01);
  EXPECT_EQ(gone.PrintableArea(DMORIENT_PORTRAIT).cx, 2029);
  EXPECT_FALSE(gone.StartJob("job"));
  EXPECT_FALSE(gone.GetLastError().empty());
  EXPECT_EQ(gone.GetLastError().find("Success"), std::string::npos);
  EXPECT_EQ(gone.GetJobId(), 0);
  // Said with the queue and the report; a queue that cannot be asked says
  // nothing of itself.
  EXPECT_EQ(gone.DescribeFailure(), "the printer office refused the job \"job\": " + gone.GetLastError());
  gone.SetDocumentTitle("Invoice for July 2013");
  EXPECT_EQ(gone.DescribeFailure(),
            "the printer office refused the job \"Invoice for July 2013\": " + gone.GetLastError());
}

TEST_F(NoScheduler, AnOptionTooLongForIppIsRefusedBeforeAnyJob) {
  CCupsPrinterTarget target(PrinterDestination{"office", {}});
  PrintJobOptions options;
  ASSERT_TRUE(options.Add("job-name=" + std::string(40000, 'a')));
  target.SetJobOptions(options);
  ASSERT_TRUE(target.CreateDC());
  EXPECT_FALSE(target.StartJob("job"));
  EXPECT_EQ(target.GetLastError(), "the option job-name is longer than a print job's option can be (32767 bytes)");
  // The longest value IPP carries goes on to CUPS, which cannot be reached.
  options.options.clear();
  ASSERT_TRUE(options.Add("job-name=" + std::string(32767, 'a')));
  target.SetJobOptions(options);
  EXPECT_FALSE(target.StartJob("job"));
  EXPECT_EQ(target.GetLastError().find("longer than"), std::string::npos) << target.GetLastError();
}

} // namespace
} // namespace wyn
