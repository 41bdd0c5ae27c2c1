// SPDX-License-Identifier: MIT
// A print target that writes the pages of a job through cairo: one PDF
// document, or one PNG image or SVG drawing per page. No toolkit: it needs
// no application object.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "draw/file_target.h"
#include "draw/paper.h"
#include "draw/print_target.h"

namespace wyn {

class CCairoPdfJob;

class CCairoFileTarget : public CFileTarget {
public:
  // strPath is the PDF file, or the pattern of the page files for PNG and
  // SVG (see PagePath). nDpi is the resolution of PNG pages.
  CCairoFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi = 150);
  ~CCairoFileTarget() override;

  CDC* GetDC() override;

  // Refuses when the output cannot be created (unwritable file or folder).
  bool StartJob(const std::string& strJobName) override;
  bool StartPage(unsigned nPage) override;
  bool EndPage() override;
  // A job that ended without a page writes no file.
  bool EndJob() override;
  // Removes what the job wrote so far.
  void AbortJob() override;

private:
  struct Impl;
  bool FinishPdf();
  void DropJob();

  std::unique_ptr<Impl> m_pImpl;
};

// A file for a PDF to carry, made ready apart from any document: its bytes
// compressed, with the size and MD5 sum a reader checks them against.
struct PdfEmbeddedFile {
  std::string strName;     // what the file is called in the document
  std::string strType;     // its MIME type, may be empty
  std::string strDeflated; // the bytes, zlib-compressed
  size_t nSize = 0;        // of the bytes themselves
  std::string strMd5;      // their MD5 sum, 16 bytes
};

// bytes made ready to be embedded; safe on any thread. Throws
// std::runtime_error when they cannot be compressed.
PdfEmbeddedFile PrepareEmbeddedFile(std::string name, const std::string& bytes, std::string type);

// The ICC profile of the sRGB colours every PDF file is drawn in, as
// Debian's icc-profiles-free installs it.
constexpr const char* kSrgbProfilePath = "/usr/share/color/icc/sRGB.icc";

// Rewrites the PDF document pdf, as cairo wrote it, once with qpdf into a
// PDF/A-3b file: XMP metadata that says what its information dictionary
// says, the sRGB output intent (the profile at kSrgbProfilePath, read on
// the first call), and files, in this order, as its associated files of
// relationship Data (none for a document that carries none). The pages
// stay as they are. Throws std::runtime_error when the profile cannot be
// read or the document cannot be read or written.
void MakePdfA(std::string& pdf, std::span<const PdfEmbeddedFile> files);

// The PNG image of an RGB24 cairo surface's pixels, with its resolution: a
// palette image when the pixels have at most 256 colours, else RGB.
// Throws std::runtime_error when the encoder fails.
std::string EncodePng(const unsigned char* pPixels, int widthPx, int heightPx, int strideBytes, int dpi);

} // namespace wyn
