// SPDX-License-Identifier: MIT
// wynprint-cli render: every report of a bill into traces, PDF, PNG and SVG
// files, and its failures.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draw/recording_dc.h"
#include "test_util.h"
#include "view/report_kinds.h"

namespace wyn {
namespace {

using test::RunCommand;
using test::ShellQuote;

// Maps the report name to its kind and compares that kind's orientation with DMORIENT_LANDSCAPE;
// the size checks below swap width and height on this answer.
bool IsLandscape(const std::string& report) {
  return ReportOrientation(ReportKindFromName(report)) == DMORIENT_LANDSCAPE;
}

// Builds a bill's text as one header line followed by nLines identical call lines, so the line
// count alone decides how many rows the connections list needs; with nLines of 0 only the header
// is written.
std::string BillText(int nLines) {
  std::string text = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n";
  for (int i = 0; i < nLines; ++i)
    text += "Tue 02 Jul 13 09:00    12 forums   ZAN conferencing peak 0.60\n";
  return text;
}

// Width and height of a PNG file, from its header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  // The size check covers the eight-byte signature plus the IHDR chunk through its height field;
  // bytes 1 to 3 of the signature spell "PNG".
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
    return {0, 0};
  // Reads four bytes at the given offset as a big-endian unsigned number, casting through uint8_t
  // so that high bytes do not sign-extend.
  const auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  // In the PNG layout, IHDR's width sits at offset 16 and its height at offset 20.
  return {be32(16), be32(20)};
}

// The width and height of the first page's media box in whole points
// ("842 x 595"); empty when there is none.
std::string PdfPageSize(const std::string& pdf) {
  const size_t at = pdf.find("/MediaBox");
  // A missing "/MediaBox" keeps npos, so a single check below covers both a missing key and a
  // missing bracket.
  const size_t open = at == std::string::npos ? at : pdf.find('[', at);
  if (open == std::string::npos)
    return {};
  // Only the next 80 characters are parsed, which is enough for the four numbers of the box.
  std::istringstream box(pdf.substr(open + 1, 80));
  double left = 0, bottom = 0, right = 0, top = 0;
  if (!(box >> left >> bottom >> right >> top))
    return {};
  // Each side is rounded after subtracting, so a box of [0 0 841.89 595.28] gives 842 - 0 and 595
  // - 0, which is "842 x 595".
  return std::to_string(std::lround(right - left)) + " x " + std::to_string(std::lround(top - bottom));
}

// Counts page objects by their "/Type /Page" entries, skipping the page-tree "/Type /Pages"
// entries that share the same prefix; only the spelling with one space is matched.
size_t PdfPageCount(const std::string& pdf) {
  size_t count = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0)
      ++count;
  return count;
}

class RenderTest : public testing::Test {
protected:
  // The shipped sample bill with its settings, run from the source folder
  // (the settings name the bill folder relative to it).
  static std::string Sample(const std::string& args) {
    return "cd " + ShellQuote(WYN_SOURCE_DIR) + " && " + ShellQuote(WYN_CLI) +
           " --settings examples/billing.ini render examples/Jul13.mbf " + args;
  }
  // A July 2013 bill of nLines lines in the test's folder.
  std::string MadeBill(int nLines, const std::string& args) {
    // Each call rewrites both files, and the settings point the bill folder at the test's own
    // folder, so a test may call this more than once with different line counts.
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n[File]\nPath=" + m_dir.Get().string() + "\n");
    test::WriteFile(m_dir.Path("Jul13.mbf"), BillText(nLines));
    return ShellQuote(WYN_CLI) + " --settings " + ShellQuote(m_dir.Path("billing.ini")) + " render " +
           ShellQuote(m_dir.Path("Jul13.mbf")) + " " + args;
  }
  std::string Out(const std::string& name) const { return m_dir.Path(name); }

  test::TempDir m_dir;
};

TEST_F(RenderTest, EveryReportOfTheSampleToATrace) {
  for (const std::string& report : ReportKindNames()) {
    SCOPED_TRACE(report);
    const std::string path = Out(report + ".trace");
    const auto r = RunCommand(Sample("--report " + report + " -o " + ShellQuote(path)));
    // On success the command prints the path of each file it wrote, one per line.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, path + "\n");
    const std::vector<TraceRecord> trace = ParseTrace(test::ReadFile(path));
    ASSERT_GT(trace.size(), 1u);
    EXPECT_EQ(trace[0].kind, TraceRecord::Kind::page);
    EXPECT_EQ(trace[0].nPage, 1);
    EXPECT_EQ(trace[0].nWidth, IsLandscape(report) ? 2870 : 1980);
    EXPECT_EQ(trace[0].nHeight, IsLandscape(report) ? 1980 : 2870);
    // Any page record after the first would mean the report ran onto a second page.
    for (size_t i = 1; i < trace.size(); ++i)
      EXPECT_NE(trace[i].kind, TraceRecord::Kind::page) << "one page only";

    // The same trace on standard output.
    const auto s = RunCommand(Sample("--report " + report + " -o -"));
    ASSERT_EQ(s.exitCode, 0) << s.err;
    // "-o -" must write byte for byte what the file received.
    EXPECT_EQ(s.out, test::ReadFile(path));
  }
}

TEST_F(RenderTest, LetterPaperTrace) {
  for (const std::string report : {"invoice", "year"}) {
    const auto r = RunCommand(Sample("--report " + report + " --paper letter -o -"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              IsLandscape(report) ? "page 1 2667 2032" : "page 1 2032 2667");
  }
}

TEST_F(RenderTest, EveryReportOfTheSampleToPdf) {
  for (const std::string& report : ReportKindNames()) {
    SCOPED_TRACE(report);
    const std::string path = Out(report + ".pdf");
    const auto r = RunCommand(Sample("--report " + report + " -o " + ShellQuote(path)));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, path + "\n");
    EXPECT_EQ(r.err, "");
    const std::string pdf = test::ReadFile(path);
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_EQ(PdfPageCount(pdf), 1u);
    // A4, portrait or landscape, in points.
    EXPECT_EQ(PdfPageSize(pdf), IsLandscape(report) ? "842 x 595" : "595 x 842");
  }
}

TEST_F(RenderTest, ConnectionsOverSeveralPages) {
  // 120 lines at 50 rows a page.
  const auto pdf = RunCommand(MadeBill(120, "--report connections -o " + ShellQuote(Out("list.pdf"))));
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  EXPECT_EQ(PdfPageCount(test::ReadFile(Out("list.pdf"))), 3u);

  const auto png = RunCommand(MadeBill(120, "--report connections --dpi 50 -o " + ShellQuote(Out("list.png"))));
  ASSERT_EQ(png.exitCode, 0) << png.err;
  // With more than one page, each PNG page gets a "-N" number before the extension, and the file
  // named by -o is never made itself.
  EXPECT_EQ(png.out, Out("list-1.png") + "\n" + Out("list-2.png") + "\n" + Out("list-3.png") + "\n");
  for (const char* page : {"list-1.png", "list-2.png", "list-3.png"})
    EXPECT_EQ(PngSize(Out(page)), (std::pair<uint32_t, uint32_t>{413, 585})) << page;
  EXPECT_FALSE(std::filesystem::exists(Out("list.png")));

  // SVG pages are split and numbered the same way as PNG pages.
  const auto svg = RunCommand(MadeBill(120, "--report connections -o " + ShellQuote(Out("list.svg"))));
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  for (const char* page : {"list-1.svg", "list-2.svg", "list-3.svg"}) {
    const std::string text = test::ReadFile(Out(page));
    EXPECT_NE(text.find("<svg"), std::string::npos) << page;
    EXPECT_NE(text.find("width=\"210mm\" height=\"297mm\""), std::string::npos) << page;
    EXPECT_NE(text.find("viewBox=\"0 0 210 297\""), std::string::npos) << page;
  }
}

TEST_F(RenderTest, LandscapePngAndLetterPaper) {
  const auto png = RunCommand(Sample("--report month --dpi 50 -o " + ShellQuote(Out("m.png"))));
  ASSERT_EQ(png.exitCode, 0) << png.err;
  // One page is exactly the file named.
  EXPECT_EQ(png.out, Out("m.png") + "\n");
  // The month graph is landscape, so the A4 pixel sizes swap to 585 wide by 413 high.
  EXPECT_EQ(PngSize(Out("m.png")), (std::pair<uint32_t, uint32_t>{585, 413}));

  const auto pdf = RunCommand(Sample("--report invoice --paper letter -o " + ShellQuote(Out("l.pdf"))));
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  // Letter paper is 8.5 by 11 inches, which at 72 points an inch is 612 by 792.
  EXPECT_EQ(PdfPageSize(test::ReadFile(Out("l.pdf"))), "612 x 792");
}

// The document information pdfinfo reads: "Title", "Creator", ... to value.
std::map<std::string, std::string> PdfInfo(const std::string& path) {
  std::map<std::string, std::string> info;
  std::istringstream lines(RunCommand("pdfinfo " + ShellQuote(path)).out);
  for (std::string line; std::getline(lines, line);) {
    // Splits each line at its first colon; lines without a colon are skipped, a key seen twice
    // keeps its last value, and a key with no value maps to an empty string.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    info[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
  }
  return info;
}

TEST_F(RenderTest, PdfSaysWhatItIsAndCarriesItsBill) {
  // "command -v" fails when either tool is missing, so the test is skipped rather than failing on
  // a machine without them.
  if (RunCommand("command -v pdfinfo pdfdetach").exitCode != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  // The dump command's standard output is the expected content of the attachment embedded in every
  // PDF.
  const auto dump = RunCommand("cd " + ShellQuote(WYN_SOURCE_DIR) + " && " + ShellQuote(WYN_CLI) +
                               " --settings examples/billing.ini dump examples/Jul13.mbf");
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const std::map<std::string, std::string> titles = {
      {"invoice", "Invoice for July 2013"},
      {"receipt", "Receipt for July 2013"},
      {"connections", "Connection Charges for July 2013"},
      {"month", "Graph of Connections for July 2013"},
      {"year", "Graph of Connections for 2013"},
  };
  for (const auto& [report, title] : titles) {
    SCOPED_TRACE(report);
    const std::string path = Out(report + ".pdf");
    const auto r = RunCommand(Sample("--report " + report + " -o " + ShellQuote(path)));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto info = PdfInfo(path);
    EXPECT_EQ(info["Title"], title);
    EXPECT_EQ(info["Creator"], "WYN Print 2.1");
    // Only the presence of a creation date is checked, because its value changes on every run.
    EXPECT_NE(info["CreationDate"], "");

    // The bill it was printed from, exactly as dump prints it.
    const std::string folder = Out(report + "-attached");
    std::filesystem::create_directory(folder);
    const auto detach = RunCommand("pdfdetach -saveall -o " + ShellQuote(folder) + " " + ShellQuote(path));
    ASSERT_EQ(detach.exitCode, 0) << detach.err;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      files.push_back(entry.path().filename().string());
    // Exactly one attachment is expected, named after the bill's stem with a .json extension.
    EXPECT_EQ(files, std::vector<std::string>{"Jul13.json"});
    EXPECT_EQ(test::ReadFile(folder + "/Jul13.json"), dump.out);
  }

  const std::string bare = Out("bare.pdf");
  const auto r = RunCommand(Sample("--report invoice --no-attachment -o " + ShellQuote(bare)));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(PdfInfo(bare)["Title"], "Invoice for July 2013");
  // With --no-attachment the document information is still written, but nothing is embedded.
  EXPECT_EQ(RunCommand("pdfdetach -list " + ShellQuote(bare)).out, "0 embedded files\n");
}

TEST_F(RenderTest, BatchOfTheSampleYear) {
  // Every report of the twelve sample months, one command.
  const auto r = RunCommand("cd " + ShellQuote(WYN_SOURCE_DIR) + " && " + ShellQuote(WYN_CLI) +
                            " --settings examples/billing.ini render examples/*.mbf --report all -o " +
                            ShellQuote(Out("year/")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(Out("year")))
    files.insert(entry.path().filename().string());
  // Twelve bills times five reports gives 60 files, each named "<bill stem>-<report>.pdf".
  EXPECT_EQ(files.size(), 12u * 5u);
  for (const char* month : {"Jan13", "Jul13", "Dec13"})
    for (const std::string& report : ReportKindNames()) {
      const std::string name = std::string(month) + "-" + report + ".pdf";
      EXPECT_EQ(files.count(name), 1u) << name;
      EXPECT_NE(r.out.find(Out("year/") + name + "\n"), std::string::npos) << name;
    }
  EXPECT_EQ(PdfPageCount(test::ReadFile(Out("year/Dec13-month.pdf"))), 1u);
}

TEST_F(RenderTest, BatchGoesOnPastABadBill) {
  // Two reports named one by one, three bills of which the middle one is
  // missing: the others are written, the exit status says one failed, the
  // folder is made.
  test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
  test::WriteFile(m_dir.Path("Jul13.mbf"), BillText(3));
  test::WriteFile(m_dir.Path("Aug13.mbf"), BillText(2));
  // This settings file has no File path, so the bills are given by full path; Sep13.mbf is never
  // written.
  const auto r = RunCommand(ShellQuote(WYN_CLI) + " --settings " + ShellQuote(m_dir.Path("billing.ini")) +
                            " render " + ShellQuote(m_dir.Path("Jul13.mbf")) + " " +
                            ShellQuote(m_dir.Path("Sep13.mbf")) + " " + ShellQuote(m_dir.Path("Aug13.mbf")) +
                            " --report invoice --report month --format trace -o " + ShellQuote(Out("out/new")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Sep13.mbf"), std::string::npos) << r.err;
  // Output files follow argument order, bill by bill and then report by report within each bill,
  // and out/new is made along with its parent folder.
  EXPECT_EQ(r.out, Out("out/new/Jul13-invoice.trace") + "\n" + Out("out/new/Jul13-month.trace") + "\n" +
                       Out("out/new/Aug13-invoice.trace") + "\n" + Out("out/new/Aug13-month.trace") + "\n");
  for (const char* name : {"Jul13-invoice.trace", "Jul13-month.trace", "Aug13-invoice.trace", "Aug13-month.trace"})
    EXPECT_FALSE(test::ReadFile(Out("out/new/") + name).empty()) << name;

  // One report into a folder that exists: named as in a batch.
  std::filesystem::create_directory(Out("one"));
  const auto one = RunCommand(MadeBill(1, "--report receipt --format trace -o " + ShellQuote(Out("one"))));
  EXPECT_EQ(one.exitCode, 0) << one.err;
  // A lone report still gets the batch name "<stem>-<report>.trace" when -o names a folder that
  // already exists.
  EXPECT_EQ(one.out, Out("one") + "/Jul13-receipt.trace\n");
}

TEST_F(RenderTest, BatchOutputMustBeAFolder) {
  struct Case {
    const char* name;
    std::string args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"FileName", "--report invoice --report receipt -o " + ShellQuote(Out("both.pdf")), "-o must name that folder"},
      {"StandardOutput", "--report all -o -", "-o must name that folder"},
      {"UnknownFormat", "--report all --format ps -o " + ShellQuote(Out("x")), "--format"},
      {"FolderIsAFile", "--report all -o " + ShellQuote(Out("file")), "cannot be made a folder"},
  };
  // This plain file has to exist before the loop for the FolderIsAFile case to hit it.
  test::WriteFile(Out("file"), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand(Sample(c.args));
    EXPECT_NE(r.exitCode, 0);
    // Each case must fail before anything is written, so standard output stays empty and both.pdf
    // is never made.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Out("both.pdf")));
}

TEST_F(RenderTest, SvgPagesAreDrawingsOfTheReport) {
  // An SVG page is the sheet in the report's orientation: A4 landscape for
  // the month graph.
  const auto r = RunCommand(Sample("--report month -o " + ShellQuote(Out("m.svg"))));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string svg = test::ReadFile(Out("m.svg"));
  EXPECT_NE(svg.find("width=\"297mm\" height=\"210mm\" viewBox=\"0 0 297 210\""), std::string::npos)
      << svg.substr(0, 300);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST_F(RenderTest, ConnectionsOfABillWithoutLinesHaveNoPage) {
  const auto r = RunCommand(MadeBill(0, "--report connections -o " + ShellQuote(Out("none.pdf"))));
  // An empty connections list is not an error: the exit status is 0 and there is a warning on
  // standard error, but no file is made.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("has no page"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Out("none.pdf")));
}

TEST_F(RenderTest, EmptyConnectionsTraceIsEmpty) {
  const auto t = RunCommand(MadeBill(0, "--report connections -o -"));
  EXPECT_EQ(t.exitCode, 0);
  EXPECT_EQ(t.out, "");
}

TEST_F(RenderTest, ListStopsAfterPageHundredWithAWarning) {
  // 5003 lines at 50 a page fill 100 pages with 5000 lines and leave 3 over, which the warning
  // counts.
  const auto r = RunCommand(MadeBill(5003, "--report connections -o -"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<TraceRecord> trace = ParseTrace(r.out);
  int nPages = 0;
  for (const TraceRecord& record : trace)
    nPages += record.kind == TraceRecord::Kind::page;
  EXPECT_EQ(nPages, 100);
  EXPECT_NE(r.err.find("stops after page 100"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("3 lines"), std::string::npos) << r.err;
}

TEST_F(RenderTest, Failures) {
  struct Case {
    const char* name;
    std::string args;
    int nExitCode;
    const char* message; // in standard error
  };
  // Exit status 1 is for a run that fails while working, and 2 is for bad arguments.
  std::vector<Case> cases = {
      {"UnknownExtension", "--report invoice -o " + ShellQuote(Out("x.ps")), 1, "must end in .pdf, .png, .svg or .trace"},
      // A file that cannot be written is said as the system says it, and is
      // no print job.
      {"UnwritablePdf", "--report invoice -o /nonexistent-folder/x.pdf", 1,
       "wynprint-cli: /nonexistent-folder/x.pdf: No such file or directory\n"},
      {"UnwritablePng", "--report month -o /nonexistent-folder/x.png", 1,
       "wynprint-cli: /nonexistent-folder/x.png: No such file or directory\n"},
      {"UnwritableSvg", "--report month -o /nonexistent-folder/x.svg", 1,
       "wynprint-cli: /nonexistent-folder/x.svg: No such file or directory\n"},
      {"UnwritableTrace", "--report month -o /nonexistent-folder/x.trace", 1,
       "wynprint-cli: /nonexistent-folder/x.trace: No such file or directory\n"},
      {"UnknownReport", "--report bill -o -", 2, "--report"},
      {"DpiOutOfRange", "--report month --dpi 5 -o " + ShellQuote(Out("x.png")), 2, "--dpi"},
      {"UnknownPaper", "--report month --paper a3 -o -", 2, "--paper"},
      {"NoOutput", "--report month", 2, "--output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand(Sample(c.args));
    EXPECT_EQ(r.exitCode, c.nExitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // No failure, whether from bad arguments or a file that cannot be opened, may be reported as a
    // print job.
    EXPECT_EQ(r.err.find("print job"), std::string::npos) << r.err;
  }
  // Without --settings, and with no bill file at this path, the error names a file with the bill's
  // stem and a .iuf extension.
  const auto missing = RunCommand(ShellQuote(WYN_CLI) + " render " + ShellQuote(Out("Jan13.mbf")) +
                                  " --report invoice -o -");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Jan13.iuf"), std::string::npos) << missing.err;
}

} // namespace
} // namespace wyn
