// SPDX-License-Identifier: MIT
// Print targets that write the pages of a job to files: one PDF document,
// or one PNG image or SVG drawing per page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw/file_target.h"
#include "draw/paper.h"
#include "draw/print_target.h"

namespace wyn {

class CQtFileTarget : public CFileTarget {
public:
  // strPath is the PDF file, or the pattern of the page files for PNG and
  // SVG (see PagePath). nDpi is the resolution of PNG pages. A
  // QGuiApplication must exist while the target draws.
  CQtFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi = 150);
  ~CQtFileTarget() override;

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

  // Title and embedded file of the PDF the next job writes (PDF only; a
  // page drawing takes the title alone).
  void SetDocumentInfo(PdfDocumentInfo info) override { m_info = std::move(info); }

  // The files the last job wrote, in page order.
  const std::vector<std::string>& GetFilesWritten() const override { return m_files; }
  // Why the device refused or failed, for the last job.
  const std::string& GetError() const override { return m_strError; }

private:
  struct Impl;
  PageExtent PaperExtent() const;
  // Names and renames the pages of a PNG or SVG job into place.
  bool CommitPageFiles();
  std::string DocumentTitle() const;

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

} // namespace wyn
