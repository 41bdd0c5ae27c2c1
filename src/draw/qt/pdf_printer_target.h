// SPDX-License-Identifier: MIT
// Printing into the PDF file of a QPrinter that the toolkit's print dialog
// has set up ("Print to File (PDF)"): the dialog's paper, margins and file,
// the job's orientation. The pages go to a temporary file beside the chosen
// one, which replaces it only when the job ends well, so a cancelled or
// failed job leaves an existing file as it was. Needs a QGuiApplication.
#pragma once

#include <memory>
#include <string>

#include <QPainter>

#include "draw/print_target.h"
#include "draw/qt/printer_target.h"
#include "draw/qt/qt_dc.h"

class QPrinter;
class QTemporaryFile;

namespace wyn {

class CQtPdfPrinterTarget : public PrintTarget {
public:
  // pPrinter (not null) and pProgress (may be null) are the caller's and
  // outlive the target; the printer's output file is restored after a job.
  explicit CQtPdfPrinterTarget(QPrinter* pPrinter, PrintProgress* pProgress = nullptr);
  ~CQtPdfPrinterTarget() override;

  // true when the printer writes a PDF file.
  bool HasPrinter() const override;
  void SetOrientation(int nOrientation) override;
  int GetOrientation() const override { return m_nOrientation; }
  PageExtent PrintableArea(int nOrientation) const override;
  bool CreateDC() override { return HasPrinter(); }
  CDC* GetDC() override { return &m_dc; }

  // Refuses when no file can be created in the chosen file's folder.
  bool StartJob(const std::string& strJobName) override;
  bool StartPage(unsigned nPage) override;
  bool EndPage() override { return true; }
  // A job without pages writes no file.
  bool EndJob() override;
  void AbortJob() override;

  bool CancelRequested() override;
  void ShowProgress(const std::string& strJobName, unsigned nPage) override;

  // The chosen file (UTF-8).
  std::string GetPath() const;
  // Why the last step that failed failed, or empty.
  const std::string& GetLastError() const { return m_strLastError; }

private:
  void Finish();

  QPrinter* m_pPrinter;
  PrintProgress* m_pProgress;
  QString m_strPath; // the file the dialog chose
  int m_nOrientation = DMORIENT_PORTRAIT;
  std::unique_ptr<QTemporaryFile> m_pFile;
  QPainter m_painter;
  CQtDC m_dc;
  unsigned m_nPagesStarted = 0;
  std::string m_strLastError;
};

} // namespace wyn
