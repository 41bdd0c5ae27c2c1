// SPDX-License-Identifier: MIT
#include "draw/cairo/cairo_file_target.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>
#include <png.h>
#include <zlib.h>

#include "draw/cairo/cairo_dc.h"
#include "platform/thread.h"

namespace wyn {

namespace {

// A page of a document written as two goes to the writer on a thread while
// it has fewer pages than this to write: kept busy, it never waits for one.
constexpr unsigned kThreadBacklog = 2;

// The PDF's pages are drawn on a grid of 1/1200 inch, as the Qt back end
// draws them: pens of less than a grid step are one step wide.
constexpr double kPdfDpi = 1200;

// A page of a report is mostly white paper with thin lines and text: each
// row taken as its difference from the row above, at zlib's fastest level,
// compresses it to about half again the size libpng's defaults give, in a
// third of their time.
constexpr int kPngCompression = 1;

// The local time of now as a PDF metadata date, "YYYY-MM-DDThh:mm:ss+hh:mm".
std::string PdfDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[24];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(date) + zone;
}

cairo_status_t AppendToString(void* pClosure, const unsigned char* pData, unsigned int length) {
  static_cast<std::string*>(pClosure)->append(reinterpret_cast<const char*>(pData), length);
  return CAIRO_STATUS_SUCCESS;
}

struct PngWriter {
  std::string* pOut;
  std::jmp_buf jump;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  writer->pOut->append(reinterpret_cast<const char*>(data), length);
}

void PngFlush(png_structp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp) {
  auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
  std::longjmp(writer->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// A page's colours when it has at most 256 (a report page has a few inks
// and the greys of smoothed text): each pixel is then one byte, a third of
// what zlib has to compress.
struct PageColours {
  std::vector<png_color> palette;
  std::vector<unsigned char> indices; // one a pixel, row after row
};

bool IndexColours(const unsigned char* pPixels, int widthPx, int heightPx, int strideBytes, PageColours* pColours) {
  // Open addressing over the 24-bit colour; a slot holds colour + 1 << 24.
  constexpr size_t kSlots = 1024;
  std::vector<uint32_t> keys(kSlots, 0);
  std::vector<unsigned char> slotIndex(kSlots, 0);
  pColours->palette.clear();
  pColours->indices.resize(static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx));
  unsigned char* pOut = pColours->indices.data();
  uint32_t last = 0xFFFFFFFF;
  unsigned char lastIndex = 0;
  for (int row = 0; row < heightPx; ++row) {
    const auto* pRow = reinterpret_cast<const uint32_t*>(pPixels + static_cast<size_t>(row) * static_cast<size_t>(strideBytes));
    for (int x = 0; x < widthPx; ++x) {
      const uint32_t colour = pRow[x] & 0xFFFFFF;
      if (colour != last) {
        const uint32_t key = colour | 0x1000000;
        size_t slot = (colour * 2654435761u) >> 22;
        while (keys[slot] != 0 && keys[slot] != key)
          slot = (slot + 1) % kSlots;
        if (keys[slot] == 0) {
          if (pColours->palette.size() == 256)
            return false;
          keys[slot] = key;
          slotIndex[slot] = static_cast<unsigned char>(pColours->palette.size());
          pColours->palette.push_back({static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                                       static_cast<png_byte>(colour)});
        }
        last = colour;
        lastIndex = slotIndex[slot];
      }
      *pOut++ = lastIndex;
    }
  }
  return true;
}

// Kept free of objects with destructors: libpng leaves it by longjmp. With
// pColours the page is written with its palette, else as RGB.
bool WritePngRows(PngWriter& writer, const unsigned char* pPixels, int widthPx, int heightPx,
                  int strideBytes, int dpi, const PageColours* pColours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, PngError, PngWarning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(writer.jump)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &writer, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(widthPx), static_cast<png_uint_32>(heightPx), 8,
               pColours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (pColours)
    png_set_PLTE(png, info, pColours->palette.data(), static_cast<int>(pColours->palette.size()));
  const auto dotsPerMeter = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, dotsPerMeter, dotsPerMeter, PNG_RESOLUTION_METER);
  png_set_compression_level(png, kPngCompression);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, pColours ? PNG_FILTER_NONE : PNG_FILTER_UP);
  png_write_info(png, info);
  if (pColours) {
    for (int row = 0; row < heightPx; ++row)
      png_write_row(png, const_cast<png_bytep>(pColours->indices.data() + static_cast<size_t>(row) * static_cast<size_t>(widthPx)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
  }
  // cairo's RGB24 pixels are 32-bit words 0xXXRRGGBB in the machine's order.
  if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int row = 0; row < heightPx; ++row)
    png_write_row(png, const_cast<png_bytep>(pPixels + static_cast<size_t>(row) * static_cast<size_t>(strideBytes)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Destroys a context and its surface, either of which may be null, and
// forgets them.
void DestroyCairo(cairo_t*& pCairo, cairo_surface_t*& pSurface) {
  if (pCairo)
    cairo_destroy(pCairo);
  pCairo = nullptr;
  if (pSurface)
    cairo_surface_destroy(pSurface);
  pSurface = nullptr;
}

// A PDF document that cairo writes, on a thread of its own or on the
// caller's: cairo turns a page into PDF (sorting its drawing, placing and
// subsetting glyphs, compressing) in several times the time the report
// takes to lay it out, so the next page is laid out meanwhile. The context
// is the writer's alone from Start to Finish.
class CPdfPageWriter {
public:
  using Page = std::vector<CCairoDC::CairoCall>;

  ~CPdfPageWriter() { Drop(); }

  // Takes the document's sheet, cx x cy points, and its information, and
  // with bThread starts the thread. The document is made with its first
  // page: a writer given none makes nothing.
  void Start(double cx, double cy, std::string title, std::string date, bool bThread) {
    m_cx = cx;
    m_cy = cy;
    m_strTitle = std::move(title);
    m_strDate = std::move(date);
    if (bThread)
      m_thread = StartNewThreadJob([this] { Run(); });
  }
  // Writes a page, or hands it to the thread; then waits while several
  // pages are still queued, which bounds what the queue holds.
  void Write(Page page) {
    ++m_nPages;
    if (!m_thread.Valid()) {
      WritePage(page);
      return;
    }
    ++m_nBacklog;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_pages.size() >= kMaxQueued)
      m_changed.wait(lock, [this] { return m_pages.size() <= kMaxQueued / 2; });
    m_pages.push_back(std::move(page));
    m_changed.notify_all();
  }
  // The pages handed to the thread and not yet written.
  unsigned Backlog() const { return m_nBacklog; }
  // Lets the thread end the document once the pages handed over are
  // written (Finish waits for it).
  void RequestFinish() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bFinishing = true;
    m_changed.notify_all();
  }
  // The document's bytes and its page count, or cairo's error when it
  // failed. With bEvenIfEmpty a writer given no page makes the document
  // too, as cairo ends one that was never shown a page.
  bool Finish(std::string* pBytes, unsigned* pPages, bool bEvenIfEmpty, std::string* pError) {
    RequestFinish();
    m_thread = {};
    if (bEvenIfEmpty)
      Begin();
    EndDocument();
    if (m_status != CAIRO_STATUS_SUCCESS) {
      *pError = cairo_status_to_string(m_status);
      return false;
    }
    pBytes->swap(m_bytes);
    *pPages = m_nPages;
    return true;
  }
  // Ends the thread and forgets the document.
  void Drop() {
    RequestFinish();
    m_thread = {};
    DestroyDrawing();
    m_bytes.clear();
  }

private:
  // Enough for the writer to be busy while the job's end gets its
  // attachment ready.
  static constexpr size_t kMaxQueued = 8;

  void Run() {
    for (;;) {
      Page page;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pages.empty() || m_bFinishing; });
        if (m_pages.empty())
          break;
        page = std::move(m_pages.front());
        m_pages.pop_front();
        // The drawing waits for room until half the queue is free: woken
        // for each page, it would leave its core idle for moments too short
        // for the system to move other work there.
        if (m_pages.size() == kMaxQueued / 2)
          m_changed.notify_all();
      }
      WritePage(page);
      --m_nBacklog;
    }
    // The fonts are subset and the document ends here, beside the other
    // writer.
    EndDocument();
  }

  // Makes the document, once.
  void Begin() {
    if (m_pSurface || m_status != CAIRO_STATUS_SUCCESS)
      return;
    m_pSurface = cairo_pdf_surface_create_for_stream(AppendToString, &m_bytes, m_cx, m_cy);
    cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_TITLE, m_strTitle.c_str());
    cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_CREATOR, kPdfCreator);
    cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_CREATE_DATE, m_strDate.c_str());
    m_pCairo = cairo_create(m_pSurface);
    cairo_scale(m_pCairo, 72.0 / kPdfDpi, 72.0 / kPdfDpi);
    m_status = cairo_status(m_pCairo);
  }

  void WritePage(const Page& page) {
    Begin();
    if (m_status != CAIRO_STATUS_SUCCESS)
      return;
    for (const CCairoDC::CairoCall& call : page)
      call(m_pCairo);
    cairo_show_page(m_pCairo);
  }

  // Subsets the fonts and ends the document, when there is one.
  void EndDocument() {
    if (!m_pSurface)
      return;
    cairo_destroy(m_pCairo);
    m_pCairo = nullptr;
    cairo_surface_finish(m_pSurface);
    if (m_status == CAIRO_STATUS_SUCCESS)
      m_status = cairo_surface_status(m_pSurface);
    DestroyDrawing();
  }

  void DestroyDrawing() { DestroyCairo(m_pCairo, m_pSurface); }

  double m_cx = 0;
  double m_cy = 0;
  std::string m_strTitle;
  std::string m_strDate;
  std::string m_bytes;
  cairo_surface_t* m_pSurface = nullptr;
  cairo_t* m_pCairo = nullptr;
  cairo_status_t m_status = CAIRO_STATUS_SUCCESS;
  unsigned m_nPages = 0;
  std::atomic<unsigned> m_nBacklog{0};
  CThreadJob<void> m_thread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Page> m_pages;
  bool m_bFinishing = false;
};

} // namespace

std::string EncodePng(const unsigned char* pPixels, int widthPx, int heightPx, int strideBytes, int dpi) {
  std::string out;
  PngWriter writer{&out, {}};
  PageColours colours;
  const bool bPalette = IndexColours(pPixels, widthPx, heightPx, strideBytes, &colours);
  if (!WritePngRows(writer, pPixels, widthPx, heightPx, strideBytes, dpi, bPalette ? &colours : nullptr))
    throw std::runtime_error("the PNG encoder failed");
  return out;
}

std::string DeflateForPdf(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string deflated(size, '\0');
  // The attached bill is text of a megabyte at most: the fastest level
  // takes it to a fifth like the others.
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
    throw std::runtime_error("the attachment could not be compressed");
  deflated.resize(size);
  return deflated;
}

namespace {

std::mutex g_attacherMutex;
std::function<PdfAttachFn()> g_attacherSource;
std::function<void()> g_attacherStart;
PdfAttachFn g_pAttacher = nullptr;
bool g_bAttacherAsked = false;

// Runs the start of the attacher source once, when a job that attaches a
// file has its page writer running.
void StartPdfAttacher() {
  std::function<void()> start;
  {
    const std::lock_guard<std::mutex> lock(g_attacherMutex);
    start.swap(g_attacherStart);
  }
  if (start)
    start();
}

} // namespace

void SetPdfAttacherSource(std::function<PdfAttachFn()> source, std::function<void()> start) {
  const std::lock_guard<std::mutex> lock(g_attacherMutex);
  g_attacherSource = std::move(source);
  g_attacherStart = std::move(start);
  g_pAttacher = nullptr;
  g_bAttacherAsked = false;
}

void AttachFileToPdf(std::string& pdf, const std::string& name, const std::string& bytes,
                     const std::string& type, const std::string& deflated, const PdfSecondPart& second) {
  PdfAttachFn pAttach = nullptr;
  {
    const std::lock_guard<std::mutex> lock(g_attacherMutex);
    if (!g_bAttacherAsked && g_attacherSource)
      g_pAttacher = g_attacherSource();
    g_bAttacherAsked = true;
    pAttach = g_pAttacher;
  }
  if (!pAttach)
    throw std::runtime_error("files cannot be attached to a PDF here");
  pAttach(pdf, second, name, bytes, type, deflated);
}

struct CCairoFileTarget::Impl {
  CCairoDC dc;
  // A PNG page's drawing.
  cairo_surface_t* pSurface = nullptr;
  cairo_t* pCairo = nullptr;
  std::unique_ptr<CAtomicFile> pdfFile;
  // The PDF's writers. Without an attached file, one on a thread of its
  // own. A document that carries a file is rewritten at its end anyway, and
  // can be written as two: a page then goes to the writer on a thread while
  // it has little to do, else it is written here as it ends, into a
  // document of its own; the rewrite puts the pages of both in order. Both
  // cores are then busy, whichever way the system places the threads and
  // whatever else it runs.
  std::vector<std::unique_ptr<CPdfPageWriter>> pdfWriters;
  // Which writer took each page: '0' the first, '1' the second.
  std::string pageWriters;
  // The file to attach and its compressed form, made on a thread of their
  // own from the job's start.
  CThreadJob<std::pair<std::string, std::string>> attachment;

  void DestroyDrawing() {
    dc.Detach();
    pdfWriters.clear();
    attachment = {};
    DestroyCairo(pCairo, pSurface);
  }
  ~Impl() { DestroyDrawing(); }
};

CCairoFileTarget::CCairoFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi)
    : CFileTarget(std::move(strPath), format, paper, nDpi), m_pImpl(std::make_unique<Impl>()) {}

CCairoFileTarget::~CCairoFileTarget() {
  if (m_pImpl->pCairo || m_pImpl->pdfFile)
    AbortJob();
}

CDC* CCairoFileTarget::GetDC() { return &m_pImpl->dc; }

void CCairoFileTarget::StartPdfWriter(const std::string& date, bool bThread) {
  Impl& d = *m_pImpl;
  // The sheet in points; all pages of a job have one orientation.
  const PageExtent paper = PaperExtent();
  auto pWriter = std::make_unique<CPdfPageWriter>();
  pWriter->Start(paper.cx * 72.0 / 254.0, paper.cy * 72.0 / 254.0, DocumentTitle(), date, bThread);
  d.pdfWriters.push_back(std::move(pWriter));
}

bool CCairoFileTarget::StartJob(const std::string& strJobName) {
  Impl& d = *m_pImpl;
  m_strJobName = strJobName;
  m_nPagesStarted = 0;
  m_files.clear();
  m_strError.clear();
  DropJob();
  if (m_format == PageFormat::svg) {
    m_strError = m_strPath + ": SVG drawings are written by the Qt back end";
    return false;
  }
  try {
    if (m_format == PageFormat::pdf)
      d.pdfFile = std::make_unique<CAtomicFile>(m_strPath);
    else
      m_pageFiles.Start(m_strPath);
  } catch (const std::system_error& e) {
    m_strError = m_strPath + ": " + e.code().message();
    return false;
  }
  if (m_format != PageFormat::pdf)
    return true;

  const std::string date = PdfDateNow();
  const bool bAttaching = !m_info.strAttachmentName.empty();
  d.pageWriters.clear();
  StartPdfWriter(date, !bAttaching);
  if (bAttaching)
    StartPdfWriter(date, true);
  if (bAttaching) {
    const auto make = [this] {
      std::string bytes = m_info.AttachmentBytes();
      std::string deflated = DeflateForPdf(bytes);
      return std::make_pair(std::move(bytes), std::move(deflated));
    };
    try {
      d.attachment = StartNewThreadJob(make);
    } catch (const std::system_error&) {
      d.attachment = RunJobHere(make); // no thread to be had
    }
    StartPdfAttacher();
  }
  return true;
}

bool CCairoFileTarget::StartPage(unsigned nPage) {
  Impl& d = *m_pImpl;
  const PageExtent paper = PaperExtent();
  const PageExtent printable = PrintableArea(m_nOrientation);
  // The printable area sits in the middle of the sheet.
  const double marginX = (paper.cx - printable.cx) / 2.0;
  const double marginY = (paper.cy - printable.cy) / 2.0;
  double dpi = kPdfDpi;
  if (m_format == PageFormat::png) {
    const int widthPx = static_cast<int>(std::lround(paper.cx * m_nDpi / 254.0));
    const int heightPx = static_cast<int>(std::lround(paper.cy * m_nDpi / 254.0));
    d.pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, widthPx, heightPx);
    d.pCairo = cairo_create(d.pSurface);
    if (cairo_status(d.pCairo) != CAIRO_STATUS_SUCCESS) {
      m_strError = "no memory for a page of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) + " pixels";
      d.DestroyDrawing();
      return false;
    }
    cairo_set_source_rgb(d.pCairo, 1, 1, 1);
    cairo_paint(d.pCairo);
    dpi = m_nDpi;
  } else if (d.pdfWriters.empty()) {
    m_strError = "page " + std::to_string(nPage) + " of " + m_strPath + " could not be started";
    return false;
  }
  ++m_nPagesStarted;
  if (m_format == PageFormat::pdf) {
    // Drawn by the page writer; the drawing surface holds its calls back.
    cairo_matrix_t ctm;
    cairo_matrix_init_scale(&ctm, 72.0 / kPdfDpi, 72.0 / kPdfDpi);
    d.dc.AttachHeld(ctm, dpi, marginX * dpi / 254.0, marginY * dpi / 254.0);
  } else {
    d.dc.Attach(d.pCairo, dpi, marginX * dpi / 254.0, marginY * dpi / 254.0);
  }
  d.dc.StartBlankPage();
  return true;
}

bool CCairoFileTarget::EndPage() {
  Impl& d = *m_pImpl;
  if (m_format == PageFormat::pdf) {
    // The sheet is white paper. Saying so with one rectangle also spares
    // cairo, which sorts a page's drawing into areas it can write natively,
    // from merging the areas of every text and line one by one (a cost that
    // grows with the square of the page's texts).
    const PageExtent paper = PaperExtent();
    std::vector<CCairoDC::CairoCall> page{[paper](cairo_t* pCairo) {
      cairo_set_source_rgb(pCairo, 1, 1, 1);
      cairo_rectangle(pCairo, 0, 0, paper.cx * kPdfDpi / 254.0, paper.cy * kPdfDpi / 254.0);
      cairo_fill(pCairo);
    }};
    std::vector<CCairoDC::CairoCall> drawing = d.dc.TakeCalls();
    page.insert(page.end(), std::make_move_iterator(drawing.begin()), std::make_move_iterator(drawing.end()));
    // The first page is written here: a job of one page then leaves the
    // other core to the attacher's library and the attachment.
    size_t writer = 0;
    if (d.pdfWriters.size() > 1 && m_nPagesStarted > 1 && d.pdfWriters[1]->Backlog() < kThreadBacklog)
      writer = 1;
    d.pageWriters += static_cast<char>('0' + writer);
    d.pdfWriters[writer]->Write(std::move(page));
    return true;
  }
  d.dc.Detach();
  cairo_surface_flush(d.pSurface);
  try {
    const std::string png =
        EncodePng(cairo_image_surface_get_data(d.pSurface), cairo_image_surface_get_width(d.pSurface),
                  cairo_image_surface_get_height(d.pSurface), cairo_image_surface_get_stride(d.pSurface), m_nDpi);
    d.DestroyDrawing();
    m_pageFiles.WritePage(m_nPagesStarted, png.data(), png.size());
  } catch (const std::system_error& e) {
    m_strError = m_strPath + ": " + e.code().message();
    d.DestroyDrawing();
    return false;
  } catch (const std::runtime_error& e) {
    m_strError = m_strPath + ": " + e.what();
    d.DestroyDrawing();
    return false;
  }
  return true;
}

bool CCairoFileTarget::FinishPdf() {
  Impl& d = *m_pImpl;
  d.dc.Detach();
  for (const std::unique_ptr<CPdfPageWriter>& pWriter : d.pdfWriters)
    pWriter->RequestFinish();
  std::vector<std::string> documents;
  std::vector<unsigned> pages;
  for (const std::unique_ptr<CPdfPageWriter>& pWriter : d.pdfWriters) {
    std::string error;
    documents.emplace_back();
    pages.push_back(0);
    // A job that ended in its first page still makes a document.
    const bool bEvenIfEmpty = documents.size() == 1 && d.pageWriters.empty();
    if (!pWriter->Finish(&documents.back(), &pages.back(), bEvenIfEmpty, &error)) {
      m_strError = m_strPath + ": " + error;
      return false;
    }
  }
  d.pdfWriters.clear();
  // A writer that took no page adds none; the first writer's document
  // stands when neither took any (a job that ended in its first page).
  PdfSecondPart second;
  std::string& pdf = pages.size() > 1 && pages[0] == 0 ? documents[1] : documents[0];
  if (pages.size() > 1 && pages[0] > 0 && pages[1] > 0) {
    second.pdf = std::move(documents[1]);
    second.order = d.pageWriters;
  }
  try {
    if (d.attachment.Valid()) {
      const auto& [bytes, deflated] = d.attachment.Get();
      AttachFileToPdf(pdf, m_info.strAttachmentName, bytes, m_info.strAttachmentType, deflated, second);
    }
  d.pdfFile->Write(pdf.data(), pdf.size());
    d.pdfFile->Commit(true);
  } catch (const std::system_error& e) {
    m_strError = m_strPath + ": " + e.code().message();
    return false;
  } catch (const std::runtime_error& e) {
    m_strError = m_strPath + ": " + e.what();
    return false;
  }
  m_files.push_back(m_strPath);
  return true;
}

bool CCairoFileTarget::EndJob() {
  bool bOk = true;
  if (m_format != PageFormat::pdf)
    bOk = CommitPageFiles();
  else if (m_nPagesStarted > 0)
    bOk = FinishPdf();
  DropJob();
  return bOk;
}

void CCairoFileTarget::DropJob() {
  Impl& d = *m_pImpl;
  d.DestroyDrawing();
  d.pdfFile.reset();
  m_pageFiles.Clear();
}

void CCairoFileTarget::AbortJob() {
  DropJob();
  // A job that did not finish leaves no partial output behind.
  for (const std::string& file : m_files)
    std::remove(file.c_str());
  m_files.clear();
}

} // namespace wyn
