// SPDX-License-Identifier: MIT
#include "draw/cairo/cairo_file_target.h"

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <cairo-svg.h>
#include <cairo.h>
#include <png.h>

#include "draw/cairo/cairo_dc.h"
#include "draw/cairo/cairo_pdf_job.h"
#include "platform/thread.h"

namespace wyn {

namespace {

// An SVG drawing is drawn on the same grid of 1/1200 inch as a PDF page.
constexpr double kSvgDpi = 1200;

// A page of a report is mostly white paper with thin lines and text: each
// row taken as its difference from the row above, at zlib's fastest level,
// compresses it to about half again the size libpng's defaults give, in a
// third of their time.
constexpr int kPngCompression = 1;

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

struct CCairoFileTarget::Impl {
  CCairoDC dc;
  // A PNG or SVG page's drawing, and an SVG page's bytes.
  cairo_surface_t* pSurface = nullptr;
  cairo_t* pCairo = nullptr;
  std::string svg;
  // A PDF's pages and the file they go to.
  CCairoPdfJob pdf;
  std::unique_ptr<CAtomicFile> pdfFile;
  // The files the PDF carries, made ready (compressed, summed) on a thread
  // of their own while the pages are drawn: done after the last page, it
  // added its whole time to the job's. Without a thread to be had, they are
  // made as the job starts.
  CThreadJob<std::vector<PdfEmbeddedFile>> embedded;

  void DestroyDrawing() {
    dc.Detach();
    DestroyCairo(pCairo, pSurface);
    svg.clear();
  }
  ~Impl() { DestroyDrawing(); }
};

CCairoFileTarget::CCairoFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi)
    : CFileTarget(std::move(strPath), format, paper, nDpi), m_pImpl(std::make_unique<Impl>()) {}

CCairoFileTarget::~CCairoFileTarget() {
  if (m_pImpl->pCairo || m_pImpl->pdfFile)
    AbortJob();
}

CDC* CCairoFileTarget::GetDC() { return m_format == PageFormat::pdf ? m_pImpl->pdf.GetDC() : &m_pImpl->dc; }

bool CCairoFileTarget::StartJob(const std::string& strJobName) {
  Impl& d = *m_pImpl;
  m_strJobName = strJobName;
  m_nPagesStarted = 0;
  m_files.clear();
  m_strError.clear();
  DropJob();
  try {
    if (m_format == PageFormat::pdf)
      d.pdfFile = std::make_unique<CAtomicFile>(m_strPath);
    else
      m_pageFiles.Start(m_strPath);
  } catch (const std::system_error& e) {
    m_strError = m_strPath + ": " + e.code().message();
    return false;
  }
  if (m_format == PageFormat::pdf) {
    d.pdf.Start(Sheet(), DocumentTitle());
    if (!m_info.strAttachmentName.empty() || !m_info.moreAttachments.empty()) {
      const auto prepare = [info = m_info] {
        std::vector<PdfEmbeddedFile> files;
        if (!info.strAttachmentName.empty())
          files.push_back(PrepareEmbeddedFile(info.strAttachmentName, info.AttachmentBytes(), info.strAttachmentType));
        for (const PdfDocumentInfo::Attachment& file : info.moreAttachments)
          files.push_back(PrepareEmbeddedFile(file.strName, file.strBytes, file.strType));
        return files;
      };
      try {
        d.embedded = StartNewThreadJob(prepare);
      } catch (const std::system_error&) {
        d.embedded = RunJobHere(prepare);
      }
    }
  }
  return true;
}

bool CCairoFileTarget::StartPage(unsigned nPage) {
  Impl& d = *m_pImpl;
  const SheetLayout sheet = Sheet();
  if (m_format == PageFormat::pdf) {
    if (!d.pdfFile) {
      m_strError = "page " + std::to_string(nPage) + " of " + m_strPath + " could not be started";
      return false;
    }
    ++m_nPagesStarted;
    d.pdf.StartPage();
    return true;
  }
  double dpi = m_nDpi;
  if (m_format == PageFormat::png) {
    const int widthPx = static_cast<int>(std::lround(sheet.cx * m_nDpi / 254.0));
    const int heightPx = static_cast<int>(std::lround(sheet.cy * m_nDpi / 254.0));
    d.pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, widthPx, heightPx);
    d.pCairo = cairo_create(d.pSurface);
    if (cairo_status(d.pCairo) != CAIRO_STATUS_SUCCESS) {
      m_strError = "no memory for a page of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) + " pixels";
      d.DestroyDrawing();
      return false;
    }
  } else {
    d.svg.clear();
    // The drawing's size and its user units are millimetres.
    d.pSurface = cairo_svg_surface_create_for_stream(AppendToString, &d.svg, sheet.cx / 10.0, sheet.cy / 10.0);
    cairo_svg_surface_set_document_unit(d.pSurface, CAIRO_SVG_UNIT_MM);
    d.pCairo = cairo_create(d.pSurface);
    cairo_scale(d.pCairo, 25.4 / kSvgDpi, 25.4 / kSvgDpi);
    dpi = kSvgDpi;
    if (cairo_status(d.pCairo) != CAIRO_STATUS_SUCCESS) {
      m_strError = m_strPath + ": " + cairo_status_to_string(cairo_status(d.pCairo));
      d.DestroyDrawing();
      return false;
    }
  }
  ++m_nPagesStarted;
  // The paper is white.
  cairo_set_source_rgb(d.pCairo, 1, 1, 1);
  cairo_paint(d.pCairo);
  d.dc.Attach(d.pCairo, dpi, sheet.left * dpi / 254.0, sheet.top * dpi / 254.0);
  d.dc.StartBlankPage();
  return true;
}

bool CCairoFileTarget::EndPage() {
  Impl& d = *m_pImpl;
  if (m_format == PageFormat::pdf) {
    d.pdf.EndPage();
    return true;
  }
  d.dc.Detach();
  try {
    if (m_format == PageFormat::svg) {
      cairo_destroy(d.pCairo);
      d.pCairo = nullptr;
      cairo_surface_finish(d.pSurface);
      const cairo_status_t status = cairo_surface_status(d.pSurface);
      if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(cairo_status_to_string(status));
      const std::string svg = std::move(d.svg);
      d.DestroyDrawing();
      m_pageFiles.WritePage(m_nPagesStarted, svg.data(), svg.size());
      return true;
    }
    cairo_surface_flush(d.pSurface);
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
  std::string pdf;
  std::string error;
  if (!d.pdf.Finish(&pdf, &error)) {
    m_strError = m_strPath + ": " + error;
    return false;
  }
  try {
    std::span<const PdfEmbeddedFile> files;
    if (d.embedded.Valid())
      files = d.embedded.Get();
    MakePdfA(pdf, files);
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
  d.pdf.Drop();
  d.pdfFile.reset();
  d.embedded = {}; // waits for the files to be made, then drops them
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
