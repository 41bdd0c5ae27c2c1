// SPDX-License-Identifier: MIT
// A print target that writes the pages of a job through cairo: one PDF
// document, or one PNG image per page. The same contract as CQtFileTarget,
// and no toolkit: it needs no application object.
#pragma once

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

  bool HasPrinter() const override { return true; }
  void SetOrientation(int nOrientation) override { m_nOrientation = nOrientation; }
  int GetOrientation() const override { return m_nOrientation; }
  PageExtent PrintableArea(int nOrientation) const override;
  bool CreateDC() override { return true; }
  CDC* GetDC() override;

  // Refuses when the output cannot be created (unwritable file or folder).
  bool StartJob(const std::string& strJobName) override;
  bool StartPage(unsigned nPage) override;
  bool EndPage() override;
  // A job that ended without a page writes no file.
  bool EndJob() override;
  // Removes what the job wrote so far.
  void AbortJob() override;

  // Title and embedded file of the PDF the next job writes (PDF only).
  void SetDocumentInfo(PdfDocumentInfo info) override { m_info = std::move(info); }

  // The files the last job wrote, in page order.
  const std::vector<std::string>& GetFilesWritten() const override { return m_files; }
  // Why the device refused or failed, for the last job.
  const std::string& GetError() const override { return m_strError; }

private:
  struct Impl;
  PageExtent PaperExtent() const;
  bool CommitPageFiles();
  bool FinishPdf();
  void DropJob();

  std::string m_strPath;
  PageFormat m_format;
  PaperSize m_paper;
  int m_nDpi;
  int m_nOrientation = 1;
  std::string m_strJobName;
  PdfDocumentInfo m_info;
  unsigned m_nPagesStarted = 0;
  std::vector<std::string> m_files;
  std::string m_strError;
  std::unique_ptr<Impl> m_pImpl;
};

// Embeds a file into the PDF document pdf (rewriting it): name is what the
// file is called in the document, type its MIME type (may be empty). Throws
// std::runtime_error when the document cannot be read or written.
void AttachFileToPdf(std::string& pdf, const std::string& name, const std::string& bytes,
                     const std::string& type);

// The PNG image of an RGB24 cairo surface's pixels, with its resolution: a
// palette image when the pixels have at most 256 colours, else RGB.
// Throws std::runtime_error when the encoder fails.
std::string EncodePng(const unsigned char* pPixels, int widthPx, int heightPx, int strideBytes, int dpi);

} // namespace wyn
