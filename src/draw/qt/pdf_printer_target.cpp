// SPDX-License-Identifier: MIT
#include "draw/qt/pdf_printer_target.h"

#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

namespace wyn {

namespace {

QPageLayout::Orientation QtOrientation(int nOrientation) {
  return nOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

// The dialog's chosen file is captured here; StartJob points the printer at a temporary file and
// Finish puts this path back.
CQtPdfPrinterTarget::CQtPdfPrinterTarget(QPrinter* pPrinter, PrintProgress* pProgress)
    : m_pPrinter(pPrinter), m_pProgress(pProgress), m_strPath(pPrinter->outputFileName()) {}

CQtPdfPrinterTarget::~CQtPdfPrinterTarget() {
  // A painter still drawing or a temporary file still held means the job was neither ended nor
  // aborted; aborting drops the temporary file and leaves the chosen file as it was.
  if (m_painter.isActive() || m_pFile)
    AbortJob();
}

bool CQtPdfPrinterTarget::HasPrinter() const {
  // CreateDC returns this same test, so a job starts only when the dialog chose PDF output and
  // named a file.
  return m_pPrinter->outputFormat() == QPrinter::PdfFormat && !m_strPath.isEmpty();
}

void CQtPdfPrinterTarget::SetOrientation(int nOrientation) {
  m_nOrientation = nOrientation;
  m_pPrinter->setPageOrientation(QtOrientation(nOrientation));
}

PageExtent CQtPdfPrinterTarget::PrintableArea(int nOrientation) const {
  QPageLayout layout = m_pPrinter->pageLayout();
  // The layout is a copy, so asking about the other orientation leaves the printer's own layout
  // unchanged.
  layout.setOrientation(QtOrientation(nOrientation));
  const QRectF rect = layout.paintRect(QPageLayout::Millimeter);
  // Millimetres times ten give 0.1 mm, rounded: a paint rectangle 190.04 mm wide becomes 1900.
  return {static_cast<int>(std::lround(rect.width() * 10.0)),
          static_cast<int>(std::lround(rect.height() * 10.0))};
}

std::string CQtPdfPrinterTarget::GetPath() const { return m_strPath.toStdString(); }

bool CQtPdfPrinterTarget::StartJob(const std::string& /*strJobName*/) {
  m_nPagesStarted = 0;
  m_strLastError.clear();
  const QFileInfo chosen(m_strPath);
  // The temporary file sits in the chosen file's folder, so rename can replace it without crossing
  // file systems. For /home/u/report.pdf it is /home/u/.report-XXXXXX.pdf, with the X's filled in.
  m_pFile = std::make_unique<QTemporaryFile>(chosen.absolutePath() + "/." + chosen.completeBaseName() +
                                             "-XXXXXX.pdf");
  if (!m_pFile->open()) {
    m_strLastError = GetPath() + ": " + m_pFile->errorString().toStdString();
    m_pFile.reset();
    return false;
  }
  // Closed so the printer can write it by name; the QTemporaryFile object still owns the file and
  // removes it when reset unless auto-remove is turned off.
  m_pFile->close();
  m_pPrinter->setOutputFileName(m_pFile->fileName());
  return true;
}

bool CQtPdfPrinterTarget::StartPage(unsigned nPage) {
  // The painter opens on the first page, so a job without pages writes no
  // blank sheet; every later page is a new one.
  const bool bStarted = m_nPagesStarted == 0 ? m_painter.begin(m_pPrinter) : m_pPrinter->newPage();
  if (!bStarted) {
    m_strLastError = "page " + std::to_string(nPage) + " could not be started";
    return false;
  }
  ++m_nPagesStarted;
  // A page starts with no transform left over from the drawing of the previous page.
  m_painter.resetTransform();
  // The painter's origin is the corner of the printable area already.
  m_dc.Attach(&m_painter, m_pPrinter->resolution());
  return true;
}

bool CQtPdfPrinterTarget::EndJob() {
  m_dc.Detach();
  // No temporary file means StartJob failed or the job was already finished.
  if (!m_pFile)
    return false;
  // A failed end returns false with the temporary file still held, so AbortJob or the destructor
  // removes it.
  if (m_painter.isActive() && !m_painter.end()) {
    m_strLastError = GetPath() + ": the pages could not be written";
    return false;
  }
  // With no pages the painter never began and nothing was written; Finish drops the empty
  // temporary file and the chosen file is untouched.
  if (m_nPagesStarted == 0) {
    Finish();
    return true;
  }
  // The temporary file is the owner's alone; the finished one gets the
  // permissions a new file of the user's would have.
  const mode_t mask = umask(0);
  // The umask can be read only by setting it, so the first call sets 0 and the second restores the
  // old mask; a mask of 022 gives 0644.
  umask(mask);
  const QByteArray temp = QFile::encodeName(m_pFile->fileName());
  if (chmod(temp.constData(), 0666 & ~mask) != 0 ||
      std::rename(temp.constData(), QFile::encodeName(m_strPath).constData()) != 0) {
    m_strLastError = GetPath() + ": the file could not be replaced";
    return false;
  }
  // After the rename no file carries the temporary name, so resetting the object must not try to
  // remove it.
  m_pFile->setAutoRemove(false);
  Finish();
  return true;
}

void CQtPdfPrinterTarget::AbortJob() {
  m_dc.Detach();
  if (m_painter.isActive()) {
    // Aborting the printer before ending the painter keeps end from completing the PDF.
    m_pPrinter->abort();
    m_painter.end();
  }
  Finish();
}

void CQtPdfPrinterTarget::Finish() {
  m_pFile.reset(); // removes what is left of the temporary file
  // The dialog's file goes back on the printer, so the next job starts from it rather than from
  // the temporary name.
  m_pPrinter->setOutputFileName(m_strPath);
}

bool CQtPdfPrinterTarget::CancelRequested() {
  // Without a progress display nothing can ask to cancel.
  return m_pProgress && m_pProgress->CancelRequested();
}

void CQtPdfPrinterTarget::ShowProgress(const std::string& strJobName, unsigned nPage) {
  if (m_pProgress)
    m_pProgress->ShowPage(strJobName, {"Print to File (PDF)", GetPath()}, nPage);
}

} // namespace wyn
