// SPDX-License-Identifier: MIT
// wynprint-cli render: every report of a bill into traces, PDF, PNG and SVG
// files, and its failures.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"
#include "draw/recording_dc.h"

namespace wyn {
namespace {

using test::RunCommand;
using test::ShellQuote;

const char* const kReports[] = {"invoice", "receipt", "connections", "month", "year"};

bool IsLandscape(const std::string& report) { return report == "month" || report == "year"; }

std::string BillText(int nLines) {
  std::string text = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n";
  for (int i = 0; i < nLines; ++i)
    text += "Tue 02 Jul 13 09:00    12 forums   ZAN conferencing peak 0.60\n";
  return text;
}

#ifdef WYN_HAVE_QT
// Width and height of a PNG file, from its header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
    return {0, 0};
  const auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
  };
  return {be32(16), be32(20)};
}

size_t PdfPageCount(const std::string& pdf) {
  size_t count = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0)
      ++count;
  return count;
}
#endif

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
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n[File]\nPath=" + m_dir.Get().string() + "\n");
    test::WriteFile(m_dir.Path("Jul13.mbf"), BillText(nLines));
    return ShellQuote(WYN_CLI) + " --settings " + ShellQuote(m_dir.Path("billing.ini")) + " render " +
           ShellQuote(m_dir.Path("Jul13.mbf")) + " " + args;
  }
  std::string Out(const std::string& name) const { return m_dir.Path(name); }

  test::TempDir m_dir;
};

TEST_F(RenderTest, EveryReportOfTheSampleToATrace) {
  for (const std::string report : kReports) {
    SCOPED_TRACE(report);
    const std::string path = Out(report + ".trace");
    const auto r = RunCommand(Sample("--report " + report + " -o " + ShellQuote(path)));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, path + "\n");
    const std::vector<TraceRecord> trace = ParseTrace(test::ReadFile(path));
    ASSERT_GT(trace.size(), 1u);
    EXPECT_EQ(trace[0].kind, TraceRecord::Kind::page);
    EXPECT_EQ(trace[0].nPage, 1);
    EXPECT_EQ(trace[0].nWidth, IsLandscape(report) ? 2870 : 1980);
    EXPECT_EQ(trace[0].nHeight, IsLandscape(report) ? 1980 : 2870);
    for (size_t i = 1; i < trace.size(); ++i)
      EXPECT_NE(trace[i].kind, TraceRecord::Kind::page) << "one page only";

    // The same trace on standard output.
    const auto s = RunCommand(Sample("--report " + report + " -o -"));
    ASSERT_EQ(s.exitCode, 0) << s.err;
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

#ifdef WYN_HAVE_QT
TEST_F(RenderTest, EveryReportOfTheSampleToPdf) {
  for (const std::string report : kReports) {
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
    EXPECT_NE(pdf.find(IsLandscape(report) ? "/MediaBox [0 0 842" : "/MediaBox [0 0 595"), std::string::npos);
  }
}

TEST_F(RenderTest, ConnectionsOverSeveralPages) {
  // 120 lines at 50 rows a page.
  const auto pdf = RunCommand(MadeBill(120, "--report connections -o " + ShellQuote(Out("list.pdf"))));
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  EXPECT_EQ(PdfPageCount(test::ReadFile(Out("list.pdf"))), 3u);

  const auto png = RunCommand(MadeBill(120, "--report connections --dpi 50 -o " + ShellQuote(Out("list.png"))));
  ASSERT_EQ(png.exitCode, 0) << png.err;
  EXPECT_EQ(png.out, Out("list-1.png") + "\n" + Out("list-2.png") + "\n" + Out("list-3.png") + "\n");
  for (const char* page : {"list-1.png", "list-2.png", "list-3.png"})
    EXPECT_EQ(PngSize(Out(page)), (std::pair<uint32_t, uint32_t>{413, 585})) << page;
  EXPECT_FALSE(std::filesystem::exists(Out("list.png")));

  const auto svg = RunCommand(MadeBill(120, "--report connections -o " + ShellQuote(Out("list.svg"))));
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  for (const char* page : {"list-1.svg", "list-2.svg", "list-3.svg"}) {
    const std::string text = test::ReadFile(Out(page));
    EXPECT_NE(text.find("<svg"), std::string::npos) << page;
    EXPECT_NE(text.find("width=\"210mm\" height=\"297mm\""), std::string::npos) << page;
    EXPECT_NE(text.find("viewBox=\"0 0 2100 2970\""), std::string::npos) << page;
  }
}

TEST_F(RenderTest, LandscapePngAndLetterPaper) {
  const auto png = RunCommand(Sample("--report month --dpi 50 -o " + ShellQuote(Out("m.png"))));
  ASSERT_EQ(png.exitCode, 0) << png.err;
  EXPECT_EQ(PngSize(Out("m-1.png")), (std::pair<uint32_t, uint32_t>{585, 413}));

  const auto pdf = RunCommand(Sample("--report invoice --paper letter -o " + ShellQuote(Out("l.pdf"))));
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  EXPECT_NE(test::ReadFile(Out("l.pdf")).find("/MediaBox [0 0 612"), std::string::npos);
}

TEST_F(RenderTest, ConnectionsOfABillWithoutLinesHaveNoPage) {
  const auto r = RunCommand(MadeBill(0, "--report connections -o " + ShellQuote(Out("none.pdf"))));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("has no page"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Out("none.pdf")));
}
#else
TEST_F(RenderTest, WithoutTheQtBackEndOnlyTracesRender) {
  for (const char* out : {"x.pdf", "x.png", "x.svg"}) {
    const auto r = RunCommand(Sample("--report invoice -o " + ShellQuote(Out(out))));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("built without the Qt drawing back end"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Out(out)));
  }
}
#endif

TEST_F(RenderTest, EmptyConnectionsTraceIsEmpty) {
  const auto t = RunCommand(MadeBill(0, "--report connections -o -"));
  EXPECT_EQ(t.exitCode, 0);
  EXPECT_EQ(t.out, "");
}

TEST_F(RenderTest, ListStopsAfterPageHundredWithAWarning) {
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
    const char* message; // in standard error
  };
  std::vector<Case> cases = {
#ifdef WYN_HAVE_QT
      {"UnknownExtension", "--report invoice -o " + ShellQuote(Out("x.ps")), "must end in .pdf, .png, .svg or .trace"},
      {"UnwritablePdf", "--report invoice -o /nonexistent-folder/x.pdf", "Could not start print job."},
      {"UnwritablePng", "--report month -o /nonexistent-folder/x.png", "Could not start print job."},
#endif
      {"UnwritableTrace", "--report month -o /nonexistent-folder/x.trace", "Could not start print job."},
      {"UnknownReport", "--report bill -o -", "--report"},
      {"DpiOutOfRange", "--report month --dpi 5 -o " + ShellQuote(Out("x.png")), "--dpi"},
      {"UnknownPaper", "--report month --paper a3 -o -", "--paper"},
      {"NoOutput", "--report month", "--output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunCommand(Sample(c.args));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const auto missing = RunCommand(ShellQuote(WYN_CLI) + " render " + ShellQuote(Out("Jan13.mbf")) +
                                  " --report invoice -o -");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Jan13.iuf"), std::string::npos) << missing.err;
}

} // namespace
} // namespace wyn
