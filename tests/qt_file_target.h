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

  std::unique_ptr<Impl> m_pImpl;
};

} // namespace wyn
