// SPDX-License-Identifier: MIT
// What the print dialog's choices become: the options of a CUPS job and the
// sheet of a PDF file.
#include "app/print_choices.h"

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QPageLayout>
#include <QPageSize>

#include <gtest/gtest.h>

namespace wyn {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

struct JobOptionsCase {
  const char* szName;
  int nCopies;
  bool bCollate;
  QPrinter::DuplexMode duplex;
  bool bLandscape;
  int nExpectedCopies;
  Options expected;
  const char* szPaper = "";
};

void PrintTo(const JobOptionsCase& c, std::ostream* os) { *os << c.szName; }

class JobOptionsTest : public testing::TestWithParam<JobOptionsCase> {};

TEST_P(JobOptionsTest, DialogChoicesReachTheJob) {
  const JobOptionsCase& c = GetParam();
  const PrintJobOptions options =
      JobOptionsFromDialog({c.nCopies, c.bCollate, c.duplex, c.szPaper}, c.bLandscape);
  EXPECT_EQ(options.nCopies, c.nExpectedCopies);
  EXPECT_EQ(options.options, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, JobOptionsTest,
    testing::Values(
        JobOptionsCase{"OneCopyOneSided", 1, true, QPrinter::DuplexNone, false, 1, {{"sides", "one-sided"}}},
        // Collation means something only with more than one copy.
        JobOptionsCase{"CopiesCollated", 3, true, QPrinter::DuplexNone, false, 3,
                       {{"collate", "true"}, {"sides", "one-sided"}}},
        JobOptionsCase{"CopiesUncollated", 2, false, QPrinter::DuplexNone, false, 2,
                       {{"collate", "false"}, {"sides", "one-sided"}}},
        // An edge chosen is kept whatever the report's orientation.
        JobOptionsCase{"LongEdgeOnLandscape", 1, false, QPrinter::DuplexLongSide, true, 1,
                       {{"sides", "two-sided-long-edge"}}},
        JobOptionsCase{"ShortEdgeOnPortrait", 1, false, QPrinter::DuplexShortSide, false, 1,
                       {{"sides", "two-sided-short-edge"}}},
        // Auto binds the way a reader turns the pages.
        JobOptionsCase{"AutoPortrait", 2, true, QPrinter::DuplexAuto, false, 2,
                       {{"collate", "true"}, {"sides", "two-sided-long-edge"}}},
        JobOptionsCase{"AutoLandscape", 1, true, QPrinter::DuplexAuto, true, 1,
                       {{"sides", "two-sided-short-edge"}}},
        // The paper shown in the dialog is the job's, whatever the queue's
        // own default.
        JobOptionsCase{"PaperChosen", 1, false, QPrinter::DuplexNone, false, 1,
                       {{"sides", "one-sided"}, {"media", "Letter"}}, "Letter"}),
    [](const testing::TestParamInfo<JobOptionsCase>& info) { return std::string(info.param.szName); });

struct SheetCase {
  const char* szName;
  QPageLayout layout;
  SheetLayout expected; // portrait, 0.1 mm
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.szName; }

class SheetTest : public testing::TestWithParam<SheetCase> {};

constexpr double kPt = 254.0 / 72.0; // a point in 0.1 mm

TEST_P(SheetTest, FullPaperAndMarginsInPortrait) {
  const SheetCase& c = GetParam();
  const SheetLayout sheet = SheetFromPageLayout(c.layout);
  EXPECT_NEAR(sheet.cx, c.expected.cx, 1e-9);
  EXPECT_NEAR(sheet.cy, c.expected.cy, 1e-9);
  EXPECT_NEAR(sheet.left, c.expected.left, 1e-9);
  EXPECT_NEAR(sheet.top, c.expected.top, 1e-9);
  EXPECT_NEAR(sheet.right, c.expected.right, 1e-9);
  EXPECT_NEAR(sheet.bottom, c.expected.bottom, 1e-9);
  // Turned to the layout's orientation, the sheet prints where the toolkit
  // would have painted.
  const bool bLandscape = c.layout.orientation() == QPageLayout::Landscape;
  const PageExtent printable = InOrientation(sheet, bLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT).Printable();
  const QRectF paint = c.layout.paintRect(QPageLayout::Millimeter);
  EXPECT_EQ(printable.cx, std::lround(paint.width() * 10.0));
  EXPECT_EQ(printable.cy, std::lround(paint.height() * 10.0));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SheetTest,
    testing::Values(
        // A PDF printer's margins, in points, not rounded through millimetres.
        SheetCase{"A4PointMargins",
                  QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                              QPageLayout::Point),
                  {2100, 2970, 10 * kPt, 10 * kPt, 10 * kPt, 10 * kPt}},
        SheetCase{"LetterInchMargins",
                  QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0.25, 0.5, 0.75, 1),
                              QPageLayout::Inch),
                  {2159, 2794, 63.5, 127, 190.5, 254}},
        // A landscape page's left margin is the sheet's bottom one, its top
        // the sheet's left one.
        SheetCase{"A4LandscapeMillimetres",
                  QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(5, 10, 15, 20),
                              QPageLayout::Millimeter),
                  {2100, 2970, 100, 150, 200, 50}}),
    [](const testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.szName); });

} // namespace
} // namespace wyn
