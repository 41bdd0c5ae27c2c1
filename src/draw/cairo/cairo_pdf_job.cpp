// SPDX-License-Identifier: MIT
#include "draw/cairo/cairo_pdf_job.h"

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>

#include "draw/file_target.h"

namespace wyn {

namespace {

// The pages are drawn on a grid of 1/1200 inch, as a printer's driver
// draws them: pens of less than a grid step are one step wide.
constexpr double kPdfDpi = 1200;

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

} // namespace

// The document cairo writes. cairo turns a page into PDF (sorting its
// drawing, placing glyphs, compressing) in several times the time the
// report takes to lay it out, so the pages go to a thread of their own
// while the next is laid out; without a thread to be had, they are written
// as they end. The cairo context is the writer's alone.
class CCairoPdfJob::Writer {
public:
  using Page = std::vector<CCairoDC::CairoCall>;

  Writer(double cxPoints, double cyPoints, const std::string& title) {
    m_pSurface = cairo_pdf_surface_create_for_stream(AppendToString, &m_bytes, cxPoints, cyPoints);
    cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_CREATOR, kPdfCreator);
    cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_CREATE_DATE, PdfDateNow().c_str());
    m_pCairo = cairo_create(m_pSurface);
    cairo_scale(m_pCairo, 72.0 / kPdfDpi, 72.0 / kPdfDpi);
    m_status = cairo_status(m_pCairo);
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: Write draws each page itself.
    }
  }

  ~Writer() {
    Stop();
    Destroy();
  }

  // Hands a page over; waits while several are still queued, which bounds
  // what the queue holds.
  void Write(Page page) {
    if (!m_thread.joinable()) {
      Draw(page);
      return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pages.size() < kMaxQueued; });
    m_pages.push_back(std::move(page));
    m_changed.notify_all();
  }

  // Ends the document once every page is written.
  bool Finish(std::string* pBytes, std::string* pError) {
    Stop();
    cairo_destroy(m_pCairo);
    m_pCairo = nullptr;
    cairo_surface_finish(m_pSurface);
    if (m_status == CAIRO_STATUS_SUCCESS)
      m_status = cairo_surface_status(m_pSurface);
    Destroy();
    if (m_status != CAIRO_STATUS_SUCCESS) {
      *pError = cairo_status_to_string(m_status);
      return false;
    }
    pBytes->swap(m_bytes);
    return true;
  }

private:
  static constexpr size_t kMaxQueued = 8;

  void Run() {
    for (;;) {
      Page page;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pages.empty() || m_bStopping; });
        if (m_pages.empty())
          return;
        page = std::move(m_pages.front());
        m_pages.pop_front();
        m_changed.notify_all();
      }
      Draw(page);
    }
  }

  void Draw(const Page& page) {
    if (m_status != CAIRO_STATUS_SUCCESS)
      return;
    for (const CCairoDC::CairoCall& call : page)
      call(m_pCairo);
    cairo_show_page(m_pCairo);
  }

  // Lets the thread write what it was given, and waits for it.
  void Stop() {
    if (!m_thread.joinable())
      return;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_bStopping = true;
      m_changed.notify_all();
    }
    m_thread.join();
  }

  void Destroy() { DestroyCairo(m_pCairo, m_pSurface); }

  std::string m_bytes;
  cairo_surface_t* m_pSurface = nullptr;
  cairo_t* m_pCairo = nullptr;
  cairo_status_t m_status = CAIRO_STATUS_SUCCESS;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Page> m_pages;
  bool m_bStopping = false;
  std::thread m_thread; // last: it starts once the rest is made
};

CCairoPdfJob::CCairoPdfJob() = default;

CCairoPdfJob::~CCairoPdfJob() { Drop(); }

void CCairoPdfJob::Start(const SheetLayout& sheet, const std::string& title) {
  Drop();
  m_sheet = sheet;
  m_pWriter = std::make_unique<Writer>(sheet.cx * 72.0 / 254.0, sheet.cy * 72.0 / 254.0, title);
}

CDC* CCairoPdfJob::GetDC() { return &m_dc; }

void CCairoPdfJob::StartPage() {
  // The page's drawing is held back as calls the writer makes.
  cairo_matrix_t ctm;
  cairo_matrix_init_scale(&ctm, 72.0 / kPdfDpi, 72.0 / kPdfDpi);
  m_dc.AttachHeld(ctm, kPdfDpi, m_sheet.left * kPdfDpi / 254.0, m_sheet.top * kPdfDpi / 254.0);
  m_dc.StartBlankPage();
}

void CCairoPdfJob::EndPage() {
  // The sheet is white paper. Saying so with one rectangle also spares
  // cairo, which sorts a page's drawing into areas it can write natively,
  // from merging the areas of every text and line one by one (a cost that
  // grows with the square of the page's texts).
  const double cx = m_sheet.cx * kPdfDpi / 254.0;
  const double cy = m_sheet.cy * kPdfDpi / 254.0;
  Writer::Page page{[cx, cy](cairo_t* pCairo) {
    cairo_set_source_rgb(pCairo, 1, 1, 1);
    cairo_rectangle(pCairo, 0, 0, cx, cy);
    cairo_fill(pCairo);
  }};
  std::vector<CCairoDC::CairoCall> drawing = m_dc.TakeCalls();
  page.insert(page.end(), std::make_move_iterator(drawing.begin()), std::make_move_iterator(drawing.end()));
  m_pWriter->Write(std::move(page));
  ++m_nPages;
}

bool CCairoPdfJob::Finish(std::string* pPdf, std::string* pError) {
  m_dc.Detach();
  if (!m_pWriter) {
    *pError = "no document was started";
    return false;
  }
  const bool bOk = m_pWriter->Finish(pPdf, pError);
  m_pWriter.reset();
  return bOk;
}

void CCairoPdfJob::Drop() {
  m_dc.Detach();
  m_pWriter.reset();
  m_nPages = 0;
}

} // namespace wyn
