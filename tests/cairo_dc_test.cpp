// SPDX-License-Identifier: MIT
// The cairo drawing surface and its file targets against the Qt back end:
// every report of the sample drawn through both gives the same texts, pages
// and metrics, and the same pixels up to smoothing.
#include "draw/cairo/cairo_dc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "document/wynprint_doc.h"
#include "draw/cairo/cairo_file_target.h"
#include "draw/cairo/cairo_pdf_job.h"
#include "draw/qt/qt_dc.h"
#include "qt_file_target.h"
#include "platform/file.h"
#include "qt_dc_test_util.h"
#include "test_util.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

using test::RunCommand;
using test::ShellQuote;

using test::Font;

// A surface of either back end drawing nowhere, for metrics.
template <class DC>
TEXTMETRIC MetricsOf(DC& dc, const LOGFONT& lf) {
  // The font is local, so it is selected back out before returning and the surface is not left
  // holding a destroyed object.
  CFont font;
  font.CreateFontIndirect(lf);
  // MM_LOMETRIC is set first so both back ends report metrics in tenths of a millimetre and the
  // fields compare directly.
  dc.SetMapMode(MM_LOMETRIC);
  CFont* pOld = dc.SelectObject(&font);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  dc.SelectObject(pOld);
  return tm;
}

// Covers bold, a negative height and a zero height, since each back end must map those the same
// way.
TEST(CairoDC, FontsAndMetricsAreTheQtBackEnds) {
  const std::vector<LOGFONT> fonts = {
      Font("Courier New", 40), Font("Courier New", 35, FW_BOLD), Font("Courier New", 60, FW_BOLD),
      Font("Arial", 30),       Font("Arial", 45, FW_BOLD),       Font("Arial", 35, FW_NORMAL, 900),
      Font("Arial", -30),      Font("Arial", 0),
  };
  CQtDC qt;
  CCairoDC cairo;
  for (const LOGFONT& lf : fonts) {
    // Each failure names the face, height and weight that produced it.
    SCOPED_TRACE(lf.lfFaceName + " " + std::to_string(lf.lfHeight) + " " + std::to_string(lf.lfWeight));
    const TEXTMETRIC a = MetricsOf(qt, lf);
    const TEXTMETRIC b = MetricsOf(cairo, lf);
    EXPECT_EQ(a.tmHeight, b.tmHeight);
    EXPECT_EQ(a.tmAscent, b.tmAscent);
    EXPECT_EQ(a.tmDescent, b.tmDescent);
    EXPECT_EQ(a.tmMaxCharWidth, b.tmMaxCharWidth);
    EXPECT_EQ(a.tmAveCharWidth, b.tmAveCharWidth);
  }
  // The program's faces are the metric-compatible Liberation fonts.
  EXPECT_NE(cairo.FontFileOf(Font("Courier New", 40)).find("LiberationMono-Regular"), std::string::npos);
  EXPECT_NE(cairo.FontFileOf(Font("Arial", 40, FW_BOLD)).find("LiberationSans-Bold"), std::string::npos);
}

// A PNG file as pixels: true where a pixel is ink (darker than mid grey).
struct InkImage {
  // Both stay zero when the file could not be read, which the pixel test's ASSERT_GT on the width
  // catches.
  int width = 0;
  int height = 0;
  std::vector<bool> ink;

  // Coordinates off the image count as no ink, so Near can probe past the edges without its own
  // bounds checks.
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<size_t>(y) * width + x];
  }
  // Ink within one pixel of (x, y).
  bool Near(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy))
          return true;
    return false;
  }
};

// Converting to 8-bit grey gives one byte per pixel, and values below 128 count as ink.
InkImage ReadInk(const std::string& path) {
  InkImage image;
  QImage png(QString::fromStdString(path));
  // A missing or undecodable file yields an empty image instead of failing here.
  if (png.isNull())
    return image;
  png = png.convertToFormat(QImage::Format_Grayscale8);
  image.width = png.width();
  image.height = png.height();
  image.ink.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const uchar* row = png.constScanLine(y);
    for (int x = 0; x < image.width; ++x)
      image.ink[static_cast<size_t>(y) * image.width + x] = row[x] < 128;
  }
  return image;
}

// How two inked pages agree: the share of all pixels that are equal, and
// the share of each page's ink that has ink of the other within a pixel.
struct Agreement {
  double dEqual = 0;
  double dNearAtoB = 0;
  double dNearBtoA = 0;
  size_t nInk = 0;
};

// Walks a's size only, so callers must check both images have the same width and height first.
Agreement Compare(const InkImage& a, const InkImage& b) {
  Agreement result;
  size_t nEqual = 0, nInkA = 0, nInkB = 0, nNearA = 0, nNearB = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const bool inkA = a.At(x, y);
      const bool inkB = b.At(x, y);
      nEqual += inkA == inkB;
      if (inkA) {
        ++nInkA;
        nNearA += b.Near(x, y);
      }
      if (inkB) {
        ++nInkB;
        nNearB += a.Near(x, y);
      }
    }
  // For example, 9,950 equal pixels out of 100 × 100 gives 0.995.
  result.dEqual = static_cast<double>(nEqual) / (static_cast<double>(a.width) * a.height);
  // A page with no ink scores 1, so a blank page does not divide by zero; nInk is checked
  // separately to rule that case out.
  result.dNearAtoB = nInkA ? static_cast<double>(nNearA) / nInkA : 1;
  result.dNearBtoA = nInkB ? static_cast<double>(nNearB) / nInkB : 1;
  // Only a's ink count is kept; the test uses it to require a page with real content.
  result.nInk = nInkA;
  return result;
}

std::string BillText(int nLines) {
  std::string text = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n";
  for (int i = 0; i < nLines; ++i)
    text += "Tue 02 Jul 13 " + std::string(i % 2 ? "09:00" : "19:30") + "    " + std::to_string(10 + i % 50) +
            " forums   ZAN conferencing " + (i % 2 ? "peak 0.60" : "cheap 0.17") + "\n";
  return text;
}

// 72 points to the inch over 254 tenths of a millimetre to the inch, about 0.283 points.
constexpr double kTenthMmInPoints = 72 / 254.0;

// A word of a PDF as pdftotext places it: left, top, right, bottom in points
// from the page's top-left corner.
struct WordBox {
  // The text between the tag's first '>' and its closing tag.
  std::string strWord;
  double edges[4];
};

// Reads the HTML from pdftotext -bbox with plain string searches, giving the words of every page
// in document order. Comparisons therefore pair words by index.
std::vector<WordBox> WordBoxes(const std::string& path) {
  std::vector<WordBox> words;
  const std::string html = RunCommand("pdftotext -bbox " + ShellQuote(path) + " -").out;
  // Searching again from one past the last match moves on to the next word tag.
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    WordBox word{};
    const size_t open = html.find('>', at);
    const size_t close = html.find("</word>", at);
    // The attributes must come in the order xMin, yMin, xMax, yMax; a tag that does not parse, or
    // has no end, is skipped rather than failing the run.
    if (open == std::string::npos || close == std::string::npos ||
        std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &word.edges[0], &word.edges[1], &word.edges[2], &word.edges[3]) != 4)
      continue;
    word.strWord = html.substr(open + 1, close - open - 1);
    words.push_back(word);
  }
  return words;
}

// Every report of a bill drawn through both back ends into one folder.
class BothBackEnds : public testing::Test {
protected:
  // Both documents are opened once per test: the shipped sample, and a 150-line bill written to a
  // temporary folder.
  void SetUp() override {
    if (RunCommand("command -v pdftotext pdfinfo").exitCode != 0)
      GTEST_SKIP() << "poppler-utils is not installed";
    // The sample's settings name the bill folder relative to the sources.
    ASSERT_EQ(chdir(WYN_SOURCE_DIR), 0);
    m_sample = std::make_unique<CWynPrintDoc>("examples/billing.ini");
    ASSERT_TRUE(m_sample->OnOpenDocument("examples/Jul13.mbf"));
    // The settings name the temporary folder as the bill path, so the long bill opens from there
    // and not from the sources.
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n[File]\nPath=" + m_dir.Get().string() + "\n");
    test::WriteFile(m_dir.Path("Jul13.mbf"), BillText(150));
    m_long = std::make_unique<CWynPrintDoc>(m_dir.Path("billing.ini"));
    ASSERT_TRUE(m_long->OnOpenDocument(m_dir.Path("Jul13.mbf")));
  }

  // pDoc is not owned; it points into the fixture's documents, which outlive every job.
  struct Job {
    std::string strName;
    CWynPrintDoc* pDoc;
    int nKind;
  };
  // One job for each named report kind on the sample, plus a connections report of the long bill.
  std::vector<Job> Jobs() {
    std::vector<Job> jobs;
    for (const std::string& name : ReportKindNames())
      jobs.push_back({name, m_sample.get(), ReportKindFromName(name)});
    jobs.push_back({"long-connections", m_long.get(), ReportKindFromName("connections")});
    return jobs;
  }

  // Renders at 150 dpi on A4 and uses the job name as the title, so both back ends get the same
  // document info.
  template <class Target>
  std::vector<std::string> Render(const Job& job, PageFormat format, const std::string& strPath) {
    Target target(strPath, format, kPaperA4, 150);
    PdfDocumentInfo info;
    info.strTitle = job.strName;
    target.SetDocumentInfo(info);
    CWynPrintView view(job.pDoc);
    const PrintJobResult result = view.PrintReport(job.nKind, target);
    // An EXPECT rather than an ASSERT, so the caller still gets the list of files and the
    // comparisons that follow still run.
    EXPECT_EQ(result.outcome, PrintOutcome::completed) << target.GetError();
    return target.GetFilesWritten();
  }

  // Every output lands in the fixture's temporary folder, named by job and back end.
  std::string Out(const std::string& name) const { return m_dir.Path(name); }

  test::TempDir m_dir;
  std::unique_ptr<CWynPrintDoc> m_sample;
  std::unique_ptr<CWynPrintDoc> m_long;
};

// A PDF must come out as exactly one file, the requested path; the Qt target's file list is not
// checked.
TEST_F(BothBackEnds, PdfHasTheSameTextsAndPages) {
  for (const Job& job : Jobs()) {
    SCOPED_TRACE(job.strName);
    const std::string qt = Out(job.strName + "-qt.pdf");
    const std::string cairo = Out(job.strName + "-cairo.pdf");
    Render<CQtFileTarget>(job, PageFormat::pdf, qt);
    ASSERT_EQ(Render<CCairoFileTarget>(job, PageFormat::pdf, cairo), std::vector<std::string>{cairo});
    const auto text = [](const std::string& path) { return RunCommand("pdftotext " + ShellQuote(path) + " -").out; };
    const std::string texts = text(cairo);
    EXPECT_FALSE(texts.empty());
    EXPECT_EQ(texts, text(qt));
    // The same pages, each of the same size to a tenth of a millimetre.
    const auto pages = [](const std::string& path) {
      std::vector<std::pair<double, double>> sizes;
      // pdfinfo prints a size line for each page only when given a page range; 1 to 999 covers
      // every report.
      std::istringstream info(RunCommand("pdfinfo -f 1 -l 999 " + ShellQuote(path)).out);
      for (std::string line; std::getline(info, line);) {
        double width = 0, height = 0;
        // The pattern skips the page number and reads width and height in points.
        if (std::sscanf(line.c_str(), "Page %*d size: %lf x %lf", &width, &height) == 2)
          sizes.emplace_back(width, height);
      }
      return sizes;
    };
    const auto sizesQt = pages(qt);
    const auto sizesCairo = pages(cairo);
    // Both documents must have the same number of pages, and there must be at least one, before
    // any size is compared.
    ASSERT_EQ(sizesCairo.size(), sizesQt.size());
    ASSERT_FALSE(sizesCairo.empty());
    for (size_t i = 0; i < sizesQt.size(); ++i) {
      EXPECT_NEAR(sizesCairo[i].first, sizesQt[i].first, kTenthMmInPoints);
      EXPECT_NEAR(sizesCairo[i].second, sizesQt[i].second, kTenthMmInPoints);
    }
    // Every word in the same place to a tenth of a millimetre, measured from
    // the top-left corner of its page.
    const std::vector<WordBox> wordsQt = WordBoxes(qt);
    const std::vector<WordBox> wordsCairo = WordBoxes(cairo);
    // Equal word counts come first, since words are then paired by position.
    ASSERT_EQ(wordsCairo.size(), wordsQt.size());
    for (size_t i = 0; i < wordsQt.size(); ++i) {
      SCOPED_TRACE(wordsQt[i].strWord);
      EXPECT_EQ(wordsCairo[i].strWord, wordsQt[i].strWord);
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(wordsCairo[i].edges[k], wordsQt[i].edges[k], kTenthMmInPoints);
    }
    // Every font is embedded as a subset.
    const std::string fonts = RunCommand("pdffonts " + ShellQuote(cairo)).out;
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
    // pdffonts prints yes/no columns for each font, so any " no " means a font that is not
    // embedded, not a subset or has no Unicode map.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;
  }
}

// A PNG job writes one file per page, so the lists are paired page by page.
TEST_F(BothBackEnds, PngPagesHaveTheSamePixels) {
  for (const Job& job : Jobs()) {
    SCOPED_TRACE(job.strName);
    const std::vector<std::string> qt = Render<CQtFileTarget>(job, PageFormat::png, Out(job.strName + "-qt.png"));
    const std::vector<std::string> cairo =
        Render<CCairoFileTarget>(job, PageFormat::png, Out(job.strName + "-cairo.png"));
    // Equal page counts, and at least one page, are required before any pixels are compared.
    ASSERT_EQ(cairo.size(), qt.size());
    ASSERT_FALSE(cairo.empty());
    for (size_t page = 0; page < cairo.size(); ++page) {
      SCOPED_TRACE(cairo[page]);
      const InkImage a = ReadInk(qt[page]);
      const InkImage b = ReadInk(cairo[page]);
      ASSERT_EQ(a.width, b.width);
      ASSERT_EQ(a.height, b.height);
      ASSERT_GT(a.width, 0);
      const Agreement agreement = Compare(a, b);
      // More than 1,000 ink pixels rules out a blank page, which would pass every ratio below with
      // a score of 1.
      EXPECT_GT(agreement.nInk, 1000u);
      // At least 99 percent of all pixels must be equal, ink or blank.
      EXPECT_GT(agreement.dEqual, 0.99);
      // Texts and lines in the same places: the ink of each page lies within
      // a pixel of the other's, smoothing and glyph edges aside.
      EXPECT_GT(agreement.dNearAtoB, 0.98);
      EXPECT_GT(agreement.dNearBtoA, 0.98);
    }
  }
}

// A target that writes a job's PDF as cairo made it, before the PDF/A
// rewrite a file target gives it (as a print job's PDF is).
class CCairoOnlyPdfTarget : public CFileTarget {
public:
  // Takes path, format, paper and resolution from the file target base and drives cairo's PDF job
  // directly.
  CCairoOnlyPdfTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi)
      : CFileTarget(std::move(strPath), format, paper, nDpi) {}
  CDC* GetDC() override { return m_pdf.GetDC(); }
  bool StartJob(const std::string& strJobName) override {
    m_strJobName = strJobName;
    // The base's sheet and document title set up the job, as in a real file target.
    m_pdf.Start(Sheet(), DocumentTitle());
    return true;
  }
  bool StartPage(unsigned) override {
    m_pdf.StartPage();
    return true;
  }
  bool EndPage() override {
    m_pdf.EndPage();
    return true;
  }
  bool EndJob() override {
    std::string pdf;
    // If Finish fails, the error goes to the base's m_strError and no file is written.
    if (!m_pdf.Finish(&pdf, &m_strError))
      return false;
    test::WriteFile(m_strPath, pdf);
    // The one file written is reported back, just as Render expects from a PDF target.
    m_files = {m_strPath};
    return true;
  }
  // Dropping the job discards whatever pages it holds.
  void AbortJob() override { m_pdf.Drop(); }

private:
  CCairoPdfJob m_pdf;
};

// The PDF/A rewrite adds metadata and files, never a change to a page: each
// page of every report has exactly the pixels of cairo's own document.
TEST_F(BothBackEnds, PdfAFilesHaveCairosPixels) {
  // pdftoppm is a separate check from the fixture's, since SetUp only looks for pdftotext and
  // pdfinfo.
  if (RunCommand("command -v pdftoppm").exitCode != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  for (const Job& job : Jobs()) {
    SCOPED_TRACE(job.strName);
    const std::string pdfa = Out(job.strName + "-pdfa.pdf");
    const std::string cairo = Out(job.strName + "-cairo-only.pdf");
    // The same job goes once through the full file target and once through the bare cairo target.
    ASSERT_EQ(Render<CCairoFileTarget>(job, PageFormat::pdf, pdfa), std::vector<std::string>{pdfa});
    ASSERT_EQ(Render<CCairoOnlyPdfTarget>(job, PageFormat::pdf, cairo), std::vector<std::string>{cairo});
    // The PDF/A identification in the metadata shows the rewrite really ran on the first file.
    ASSERT_NE(test::ReadFile(pdfa).find("<pdfaid:part>3</pdfaid:part>"), std::string::npos);
    // Each document's pages as images, in page order.
    const auto pages = [](const std::string& pdf) {
      // Each PDF gets its own folder, so the two sets of page images cannot mix.
      const std::string folder = pdf + "-pages";
      std::filesystem::create_directory(folder);
      EXPECT_EQ(RunCommand("pdftoppm -r 72 " + ShellQuote(pdf) + " " + ShellQuote(folder + "/page")).exitCode, 0);
      std::vector<std::string> images;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        images.push_back(entry.path().string());
      // pdftoppm pads page numbers to one width, so sorting the names puts the pages in order.
      std::sort(images.begin(), images.end());
      for (std::string& image : images)
        image = test::ReadFile(image);
      return images;
    };
    const std::vector<std::string> pagesPdfA = pages(pdfa);
    const std::vector<std::string> pagesCairo = pages(cairo);
    ASSERT_FALSE(pagesCairo.empty());
    ASSERT_EQ(pagesPdfA.size(), pagesCairo.size());
    for (size_t page = 0; page < pagesCairo.size(); ++page)
      EXPECT_TRUE(pagesPdfA[page] == pagesCairo[page]) << "page " << page + 1;
  }
}

// Draws a cairo RGB24 buffer and encodes it with EncodePng, then decodes it with Qt and checks
// every pixel and the resolution.
TEST(CairoFileTarget, PngKeepsEveryPixel) {
  // A page of few colours (a palette image) and one of more than 256 (RGB).
  struct Case {
    const char* szName;
    int nColours;
    bool bPalette;
  };
  // 256 colours is the largest count expected to become a palette image; 257 must fall back to
  // RGB.
  const std::vector<Case> cases = {{"FewColours", 5, true}, {"Exactly256", 256, true}, {"ManyColours", 257, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    constexpr int kWidth = 37;
    constexpr int kHeight = 29;
    // Rows are addressed by cairo's stride, which may be wider than 4 × width.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, kWidth);
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Pixels cycle through nColours indices in row order, so each index from 0 to nColours − 1
        // appears.
        const uint32_t n = static_cast<uint32_t>((y * kWidth + x) % c.nColours);
        // The index goes into red (low byte) and green (high byte), with blue fixed at 0x55 and
        // alpha opaque. Index 256 is therefore red 0, green 1, which makes it the 257th distinct
        // colour.
        const uint32_t colour = 0xFF000000u | ((n & 0xFF) << 16) | ((n >> 8) << 8) | 0x55;
        std::memcpy(pixels.data() + static_cast<size_t>(y) * stride + 4 * x, &colour, 4);
      }
    const std::string png = EncodePng(pixels.data(), kWidth, kHeight, stride, 150);
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    // Printing the format on failure shows which encoding was chosen.
    EXPECT_EQ(image.format() == QImage::Format_Indexed8, c.bPalette) << image.format();
    // 150 dots per inch / 0.0254 metres per inch = 5905.5, stored as 5906 per metre.
    EXPECT_EQ(image.dotsPerMeterX(), 5906);
    ASSERT_EQ(image.width(), kWidth);
    ASSERT_EQ(image.height(), kHeight);
    int nDifferent = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint32_t colour = 0;
        std::memcpy(&colour, pixels.data() + static_cast<size_t>(y) * stride + 4 * x, 4);
        // QImage::pixel returns 0xAARRGGBB, the same word layout cairo's RGB24 stores in native
        // order, so the two compare directly.
        nDifferent += image.pixel(x, y) != colour;
      }
    EXPECT_EQ(nDifferent, 0);
  }
}

// Runs for every format: no file after a job with no pages, after an aborted job (with or without
// an attachment), or after a target destroyed mid-job.
TEST(CairoFileTarget, JobWithoutPageOrAbortedLeavesNoFile) {
  test::TempDir dir;
  for (const PageFormat format : {PageFormat::pdf, PageFormat::png, PageFormat::svg}) {
    const std::string path =
        dir.Path(format == PageFormat::pdf ? "out.pdf" : format == PageFormat::png ? "out.png" : "out.svg");
    {
      CCairoFileTarget target(path, format, kPaperA4, 50);
      ASSERT_TRUE(target.StartJob("empty"));
      // A job with no pages still ends successfully; it just writes nothing.
      EXPECT_TRUE(target.EndJob());
      EXPECT_TRUE(target.GetFilesWritten().empty());
    }
    for (const bool bAttaching : {false, true}) {
      CCairoFileTarget target(path, format, kPaperA4, 50);
      if (bAttaching) {
        PdfDocumentInfo info;
        info.strAttachmentName = "Jul13.json";
        info.strAttachment = "{}\n";
        target.SetDocumentInfo(info);
      }
      ASSERT_TRUE(target.StartJob("aborted"));
      for (unsigned page = 1; page <= 2; ++page) {
        ASSERT_TRUE(target.StartPage(page));
        target.GetDC()->TextOut(100, -100, "page");
        ASSERT_TRUE(target.EndPage());
      }
      ASSERT_TRUE(target.StartPage(3));
      // Two pages finished and a third in progress are all discarded by the abort.
      target.AbortJob();
      EXPECT_TRUE(target.GetFilesWritten().empty());
    }
    {
      // Destroyed in the middle of a job.
      CCairoFileTarget target(path, format, kPaperA4, 50);
      ASSERT_TRUE(target.StartJob("dropped"));
      ASSERT_TRUE(target.StartPage(1));
    }
    // The folder itself must be empty, so no partial or temporary file is left behind either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Get())) << path;
  }
}

// An unwritable path fails at StartJob, before any page, with the path followed by the system's
// error text.
TEST(CairoFileTarget, RefusesWhatItCannotWrite) {
  struct Case {
    const char* szName;
    std::string strPath;
    PageFormat format;
    std::string strError;
  };
  const std::vector<Case> cases = {
      {"UnwritablePdf", "/nonexistent-folder/out.pdf", PageFormat::pdf,
       "/nonexistent-folder/out.pdf: No such file or directory"},
      {"UnwritablePng", "/nonexistent-folder/out.png", PageFormat::png,
       "/nonexistent-folder/out.png: No such file or directory"},
      {"UnwritableSvg", "/nonexistent-folder/out.svg", PageFormat::svg,
       "/nonexistent-folder/out.svg: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    CCairoFileTarget target(c.strPath, c.format, kPaperA4, 50);
    EXPECT_FALSE(target.StartJob("job"));
    EXPECT_EQ(target.GetError(), c.strError);
  }
}

// Checks title, creator, date, page count and size, page text, the attached file and the XMP
// metadata of a five-page landscape letter PDF.
TEST(CairoFileTarget, PdfSaysWhatItIsAndCarriesAFile) {
  if (RunCommand("command -v pdfinfo pdfdetach").exitCode != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  test::TempDir dir;
  const std::string path = dir.Path("out.pdf");
  CCairoFileTarget target(path, PageFormat::pdf, kPaperLetter);
  PdfDocumentInfo info;
  // The markup characters check that the title is escaped in the XMP.
  info.strTitle = "Rechnung f\xC3\xBCr Juli \xC2\xA3 <&>"; // UTF-8
  info.strAttachmentName = "Jul13.json";
  info.strAttachment = "{\"lines\": []}\n";
  info.strAttachmentType = "application/json";
  target.SetDocumentInfo(info);
  // Landscape letter is expected as 792 × 612 points on every page.
  target.SetOrientation(DMORIENT_LANDSCAPE);
  ASSERT_TRUE(target.StartJob("job"));
  constexpr unsigned kPages = 5;
  std::string expectedText;
  for (unsigned page = 1; page <= kPages; ++page) {
    ASSERT_TRUE(target.StartPage(page));
    target.GetDC()->SetMapMode(MM_LOMETRIC);
    const std::string text = "\xA3 " + std::to_string(page) + ".00";
    target.GetDC()->TextOut(100, -100, text);
    // TextOut gets the single byte A3, and pdftotext gives it back preceded by C2, as two-byte
    // UTF-8. Each page ends with two newlines and a form feed.
    expectedText += "\xC2" + text + "\n\n\f";
    ASSERT_TRUE(target.EndPage());
  }
  ASSERT_TRUE(target.EndJob()) << target.GetError();
  const std::string pdfinfo = RunCommand("pdfinfo " + ShellQuote(path)).out;
  EXPECT_NE(pdfinfo.find("Title:           " + info.strTitle + "\n"), std::string::npos) << pdfinfo;
  EXPECT_NE(pdfinfo.find("Creator:         WYN Print 2.1\n"), std::string::npos) << pdfinfo;
  EXPECT_NE(pdfinfo.find("CreationDate:"), std::string::npos) << pdfinfo;
  EXPECT_NE(pdfinfo.find("Pages:           5\n"), std::string::npos) << pdfinfo;
  const std::string sizes = RunCommand("pdfinfo -f 1 -l 5 " + ShellQuote(path)).out;
  for (unsigned page = 1; page <= kPages; ++page)
    EXPECT_NE(sizes.find("Page    " + std::to_string(page) + " size:  792 x 612 pts (letter)"), std::string::npos) << sizes;
  EXPECT_EQ(RunCommand("pdftotext " + ShellQuote(path) + " -").out, expectedText);
  // The command runs inside the temporary folder, so pdfdetach saves the attachments there.
  const auto detach = RunCommand("cd " + ShellQuote(dir.Get().string()) + " && pdfdetach -saveall out.pdf");
  ASSERT_EQ(detach.exitCode, 0) << detach.err;
  EXPECT_EQ(test::ReadFile(dir.Path("Jul13.json")), info.strAttachment);
  // Its XMP metadata, uncompressed, says the same in UTF-8 and that the
  // file is PDF/A-3b.
  const std::string pdf = test::ReadFile(path);
  // The title's <, & and > must appear as XML entities.
  EXPECT_NE(pdf.find("<rdf:li xml:lang=\"x-default\">Rechnung f\xC3\xBCr Juli \xC2\xA3 &lt;&amp;&gt;</rdf:li>"),
            std::string::npos);
  EXPECT_NE(pdf.find("<xmp:CreatorTool>WYN Print 2.1</xmp:CreatorTool>"), std::string::npos);
  EXPECT_NE(pdf.find("<pdfaid:part>3</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>"),
            std::string::npos);
}

// The files are compressed and summed apart from the document: each stream
// must still state the size and MD5 sum of the file itself, which a reader
// checks the file against, and come out of the PDF as it went in.
TEST(CairoFileTarget, EmbeddedFilesStateTheSizeAndSumOfTheirBytes) {
  // The file is built on the target's own thread from attachmentSource. The other two files are an
  // empty one and one of binary bytes.
  if (RunCommand("command -v pdfdetach md5sum").exitCode != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  test::TempDir dir;
  const std::string path = dir.Path("out.pdf");
  CCairoFileTarget target(path, PageFormat::pdf, kPaperA4);
  PdfDocumentInfo info;
  info.strAttachmentName = "Jul13.json";
  info.strAttachmentType = "application/json";
  // Made on the files' own thread, from a source as a bill's JSON is.
  std::string big;
  // Twenty thousand lines make the source's file large enough that compressing it matters.
  for (int n = 0; n < 20000; ++n)
    big += "{\"line\": " + std::to_string(n * 7919 % 10007) + "},\n";
  // The lambda captures the text by value, so it does not depend on the local once the target runs
  // it.
  info.attachmentSource = [big] { return big; };
  info.moreAttachments.push_back({"empty.txt", "", ""});
  // The length argument keeps the leading NUL byte, which a constructor from the literal alone
  // would stop at.
  info.moreAttachments.push_back({"note.txt", std::string("\x00\xFF binary\r\n", 11), "text/plain"});
  target.SetDocumentInfo(info);
  ASSERT_TRUE(target.StartJob("job"));
  ASSERT_TRUE(target.StartPage(1));
  target.GetDC()->TextOut(100, 100, "page");
  ASSERT_TRUE(target.EndPage());
  ASSERT_TRUE(target.EndJob()) << target.GetError();

  const auto detach = RunCommand("cd " + ShellQuote(dir.Get().string()) + " && pdfdetach -saveall out.pdf");
  ASSERT_EQ(detach.exitCode, 0) << detach.err;
  // The list order follows the order the files were given: the source's file first, then
  // moreAttachments.
  EXPECT_EQ(RunCommand("pdfdetach -list " + ShellQuote(path)).out,
            "3 embedded files\n1: Jul13.json\n2: empty.txt\n3: note.txt\n");
  const std::string pdf = test::ReadFile(path);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Jul13.json", big}, {"empty.txt", ""}, {"note.txt", info.moreAttachments[1].strBytes}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(test::ReadFile(dir.Path(name)), bytes);
    // md5sum's first 32 characters are the hex sum of the file's own bytes, read from standard
    // input.
    const std::string sum = RunCommand("md5sum < " + ShellQuote(dir.Path(name))).out.substr(0, 32);
    // Dated as the document is.
    const std::regex params("/Params << /CheckSum <" + sum + "> /ModDate \\(D:\\d{14}[^)]*\\) /Size " +
                            std::to_string(bytes.size()) + " >>");
    // Each file's parameters must state its uncompressed size, its MD5 sum and a 14-digit
    // modification date.
    EXPECT_TRUE(std::regex_search(pdf, params));
  }
  // A '/' inside a PDF name is written #2f, so the MIME type application/json becomes this name.
  EXPECT_NE(pdf.find("/Subtype /application#2fjson"), std::string::npos);
  EXPECT_NE(pdf.find("/Subtype /text#2fplain"), std::string::npos);
  // A file of no stated type is named as bytes, as every associated file
  // of a PDF/A document has its type.
  EXPECT_NE(pdf.find("/Subtype /application#2foctet-stream"), std::string::npos);
}

} // namespace
} // namespace wyn
