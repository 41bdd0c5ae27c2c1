// SPDX-License-Identifier: MIT
// A print target that writes the pages of a job through cairo: one PDF
// document, or one PNG image per page. The same contract as CQtFileTarget,
// and no toolkit: it needs no application object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/file_target.h"
#include "draw/paper.h"
#include "draw/print_target.h"

namespace wyn {

class CCairoFileTarget : public CFileTarget {
public:
  // strPath is the PDF file, or the pattern of the page files for PNG (see
  // PagePath). nDpi is the resolution of PNG pages. SVG is not written here
  // (StartJob refuses it).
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
  // Starts one more writer of the PDF's pages, on a thread of its own or
  // writing as pages end.
  void StartPdfWriter(const std::string& date, bool bThread);
  bool FinishPdf();
  void DropJob();

  std::unique_ptr<Impl> m_pImpl;
};

// The pages of a PDF written as two documents side by side: the second
// document, and the order of the result's pages, one character a page: '0'
// takes the next page of the first document, '1' the next of the second.
struct PdfSecondPart {
  std::string pdf; // empty: there is no second document
  std::string order;
};

// Embeds a file into the PDF document pdf (rewriting it): name is what the
// file is called in the document, type its MIME type (may be empty). The
// file is stored compressed: deflated is DeflateForPdf(bytes) when the
// caller has it made already, else empty. With a second part, the result
// has the pages of both documents in its order. Throws std::runtime_error
// when a document cannot be read or written, when the order does not match
// the documents' pages, or when no function to do it was given
// (SetPdfAttacherSource).
void AttachFileToPdf(std::string& pdf, const std::string& name, const std::string& bytes,
                     const std::string& type, const std::string& deflated = {},
                     const PdfSecondPart& second = {});

// The function that embeds the files, as AttachFileToPdf says.
using PdfAttachFn = void (*)(std::string& pdf, const PdfSecondPart& second, const std::string& name,
                             const std::string& bytes, const std::string& type, const std::string& deflated);

// Where AttachFileToPdf gets that function: source is asked once, at the
// first file embedded, and may wait for it (a library being loaded); a null
// answer means files cannot be embedded. start, when given, is called once,
// as the first PDF job that embeds a file has started its page writers, so
// that a library can load while the pages are drawn. Thread-safe.
void SetPdfAttacherSource(std::function<PdfAttachFn()> source, std::function<void()> start = {});

// The bytes compressed as a PDF stream filtered with FlateDecode holds them
// (zlib's format, its fastest level). Throws std::runtime_error on failure.
std::string DeflateForPdf(const std::string& bytes);

// The PNG image of an RGB24 cairo surface's pixels, with its resolution: a
// palette image when the pixels have at most 256 colours, else RGB.
// Throws std::runtime_error when the encoder fails.
std::string EncodePng(const unsigned char* pPixels, int widthPx, int heightPx, int strideBytes, int dpi);

} // namespace wyn
