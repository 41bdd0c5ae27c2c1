// SPDX-License-Identifier: MIT
#include "qt_file_target.h"

#include <cmath>
#include <system_error>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "platform/file.h"
#include "draw/qt/qt_dc.h"

namespace wyn {

namespace {

// The PDF's own coordinate grid; text and lines are placed in fractions of
// it anyway, so this only bounds rounding.
constexpr int kPdfDpi = 1200;
// One SVG user unit is one logical unit, 0.1 mm.
constexpr int kSvgDpi = 254;

// fromStdString reads the std::string as UTF-8.
QString ToQString(const std::string& text) { return QString::fromStdString(text); }

} // namespace

// Only the members of the job's format are used: pdfFile and pdf for PDF, image for PNG, svgBuffer
// and svg for SVG; painter and dc serve all three.
struct CQtFileTarget::Impl {
  // Pages of a PNG or SVG job, each complete in a temporary file beside the
  // target until the job ends; they are named and renamed together.
  CQtDC dc;
  QPainter painter;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a cancelled or
  // failed job leaves an existing file as it was.
  std::unique_ptr<QSaveFile> pdfFile;
  std::unique_ptr<QPdfWriter> pdf;
  QImage image;
  QBuffer svgBuffer;
  std::unique_ptr<QSvgGenerator> svg;
};

CQtFileTarget::CQtFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi)
    : CFileTarget(std::move(strPath), format, paper, nDpi), m_pImpl(std::make_unique<Impl>()) {}

// A target destroyed with its painter still active is mid-job, and aborting removes what the job
// wrote.
CQtFileTarget::~CQtFileTarget() {
  if (m_pImpl->painter.isActive())
    AbortJob();
}

CDC* CQtFileTarget::GetDC() { return &m_pImpl->dc; }

// Resets what an earlier job left, so one target can run several jobs.
bool CQtFileTarget::StartJob(const std::string& strJobName) {
  m_strJobName = strJobName;
  m_nPagesStarted = 0;
  m_files.clear();
  m_strError.clear();
  if (m_format == PageFormat::pdf) {
    m_pImpl->pdfFile = std::make_unique<QSaveFile>(ToQString(m_strPath));
    if (!m_pImpl->pdfFile->open(QIODevice::WriteOnly)) {
      m_strError = m_strPath + ": " + m_pImpl->pdfFile->errorString().toStdString();
      m_pImpl->pdfFile.reset();
      return false;
    }
    // The writer draws into the save file, so pdf is always dropped before pdfFile below.
    m_pImpl->pdf = std::make_unique<QPdfWriter>(m_pImpl->pdfFile.get());
    m_pImpl->pdf->setResolution(kPdfDpi);
    m_pImpl->pdf->setCreator(QString::fromUtf8(kPdfCreator));
    m_pImpl->pdf->setTitle(ToQString(DocumentTitle()));
    if (!m_info.strAttachmentName.empty()) {
      try {
        m_pImpl->pdf->addFileAttachment(ToQString(m_info.strAttachmentName),
                                        QByteArray::fromStdString(m_info.AttachmentBytes()),
                                        ToQString(m_info.strAttachmentType));
      } catch (const std::runtime_error& e) {
        // A std::runtime_error while adding the attachment ends the job before any page: both
        // objects are dropped without a commit.
        m_strError = m_strPath + ": " + e.what();
        m_pImpl->pdf.reset();
        m_pImpl->pdfFile.reset();
        return false;
      }
    }
    // A sheet equal in tenths of a millimetre to A4 or Letter gets the named size; any other is
    // given in millimetres, e.g. 1000 by 1500 tenths become 100 by 150 mm.
    const auto isPaper = [this](const PaperSize& paper) {
      return m_sheet.cx == paper.paper.cx && m_sheet.cy == paper.paper.cy;
    };
    const QPageSize size = isPaper(kPaperA4)       ? QPageSize(QPageSize::A4)
                           : isPaper(kPaperLetter) ? QPageSize(QPageSize::Letter)
                                                   : QPageSize(QSizeF(m_sheet.cx / 10.0, m_sheet.cy / 10.0),
                                                               QPageSize::Millimeter);
    // Zero margins here: the sheet's margins are applied by the surface through the origin passed
    // to Attach in StartPage.
    const QPageLayout layout(size,
                             m_nOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                  : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0));
    if (!m_pImpl->pdf->setPageLayout(layout)) {
      m_strError = m_strPath + ": the page layout was not accepted";
      m_pImpl->pdf.reset();
      m_pImpl->pdfFile->cancelWriting();
      m_pImpl->pdfFile.reset();
      return false;
    }
    return true;
  }
  // Page files are written one by one into the target's folder: a first
  // temporary file there shows that the folder takes them.
  try {
    m_pageFiles.Start(m_strPath);
  } catch (const std::system_error& e) {
    m_strError = m_strPath + ": " + e.code().message();
    return false;
  }
  return true;
}

bool CQtFileTarget::StartPage(unsigned nPage) {
  Impl& d = *m_pImpl;
  const SheetLayout sheet = Sheet();
  // Sheet sizes are in logical units, tenths of a millimetre.
  const PageExtent paper = {static_cast<int>(sheet.cx), static_cast<int>(sheet.cy)};
  const double marginX = sheet.left;
  const double marginY = sheet.top;
  double dpi = m_nDpi;
  switch (m_format) {
  case PageFormat::pdf:
    // The writer already holds page one, so the first page only begins the painter; later pages
    // call newPage, and the painter stays active across pages until EndJob.
    if (m_nPagesStarted == 0 ? !d.painter.begin(d.pdf.get()) : !d.pdf->newPage()) {
      m_strError = "page " + std::to_string(nPage) + " of " + m_strPath + " could not be started";
      return false;
    }
    dpi = kPdfDpi;
    break;
  case PageFormat::png: {
    // Tenths of a millimetre times dpi over 254 give pixels: A4's 2100 at 150 dpi is 1240.16,
    // rounded to 1240.
    const int widthPx = static_cast<int>(std::lround(paper.cx * m_nDpi / 254.0));
    const int heightPx = static_cast<int>(std::lround(paper.cy * m_nDpi / 254.0));
    d.image = QImage(widthPx, heightPx, QImage::Format_RGB32);
    if (d.image.isNull()) {
      m_strError = "no memory for a page of " + std::to_string(widthPx) + " x " + std::to_string(heightPx) + " pixels";
      return false;
    }
    // Dots per inch over 0.0254 m per inch: 150 dpi gives 5905.5, rounded to 5906 dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(m_nDpi / 0.0254));
    d.image.setDotsPerMeterX(dotsPerMeter);
    d.image.setDotsPerMeterY(dotsPerMeter);
    d.image.fill(Qt::white);
    if (!d.painter.begin(&d.image)) {
      m_strError = "page " + std::to_string(nPage) + " could not be started";
      return false;
    }
    break;
  }
  case PageFormat::svg:
    // The buffer is reused between pages: closing, emptying and reopening it drops the previous
    // page's drawing.
    d.svgBuffer.close();
    d.svgBuffer.setData(QByteArray());
    d.svgBuffer.open(QIODevice::WriteOnly);
    d.svg = std::make_unique<QSvgGenerator>();
    d.svg->setOutputDevice(&d.svgBuffer);
    d.svg->setResolution(kSvgDpi);
    d.svg->setSize(QSize(paper.cx, paper.cy));
    d.svg->setViewBox(QRect(0, 0, paper.cx, paper.cy));
    d.svg->setTitle(ToQString(DocumentTitle()));
    if (!d.painter.begin(d.svg.get())) {
      m_strError = "page " + std::to_string(nPage) + " could not be started";
      return false;
    }
    // A drawing has no paper of its own: paint the sheet.
    d.painter.fillRect(QRect(0, 0, paper.cx, paper.cy), Qt::white);
    dpi = kSvgDpi;
    break;
  }
  // Counted only once the page has started; EndPage numbers the file by this count and EndJob
  // takes zero to mean no page.
  ++m_nPagesStarted;
  // Margins in tenths of a millimetre times dpi over 254 become device units, e.g. a 100-unit
  // margin at 1200 dpi is 472.4.
  d.dc.Attach(&d.painter, dpi, QPointF(marginX * dpi / 254.0, marginY * dpi / 254.0));
  // The tests show a blank page lets the surface leave out backgrounds that would not show.
  d.dc.StartBlankPage();
  return true;
}

// A PDF page stays open in the one painter until the next StartPage or EndJob.
bool CQtFileTarget::EndPage() {
  Impl& d = *m_pImpl;
  if (m_format == PageFormat::pdf)
    return true;
  // The surface is detached before the painter ends, so it never holds a painter that is no longer
  // active.
  d.dc.Detach();
  d.painter.end();
  try {
    QByteArray bytes;
    if (m_format == PageFormat::png) {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      // A failed PNG encoding is raised as ENOMEM so it takes the same error path as a failed
      // write.
      if (!d.image.save(&buffer, "PNG"))
        throw std::system_error(ENOMEM, std::generic_category());
    } else {
      bytes = d.svgBuffer.data();
    }
    // The file is numbered by the count of pages started, not by the nPage given to StartPage.
    m_pageFiles.WritePage(m_nPagesStarted, bytes.constData(), static_cast<size_t>(bytes.size()));
  } catch (const std::system_error& e) {
    m_strError = m_strPath + ": " + e.code().message();
    // The page's image and generator are released on the failure path as on success.
    d.image = QImage();
    d.svg.reset();
    return false;
  }
  d.image = QImage();
  d.svg.reset();
  return true;
}

bool CQtFileTarget::EndJob() {
  Impl& d = *m_pImpl;
  d.dc.Detach();
  // PNG and SVG pages are already complete in temporary files; committing them gives them their
  // page names.
  if (m_format != PageFormat::pdf)
    return CommitPageFiles();
  if (d.painter.isActive())
    d.painter.end();
  // The writer is dropped before the save file is committed or cancelled, since it writes into
  // that file.
  d.pdf.reset();
  bool bOk = true;
  if (m_nPagesStarted == 0) {
    d.pdfFile->cancelWriting();
  } else if (!d.pdfFile->commit()) {
    m_strError = m_strPath + ": " + d.pdfFile->errorString().toStdString();
    bOk = false;
  } else {
    // Only a committed output is recorded, and AbortJob removes only recorded files.
    m_files.push_back(m_strPath);
  }
  d.pdfFile.reset();
  return bOk;
}

void CQtFileTarget::AbortJob() {
  Impl& d = *m_pImpl;
  d.dc.Detach();
  if (d.painter.isActive())
    d.painter.end();
  d.pdf.reset();
  if (d.pdfFile) {
    d.pdfFile->cancelWriting();
    d.pdfFile.reset();
  }
  d.svg.reset();
  d.image = QImage();
  // Clear discards the page files not yet committed.
  m_pageFiles.Clear();
  // A job that did not finish leaves no partial output behind.
  for (const std::string& file : m_files)
    QFile::remove(ToQString(file));
  m_files.clear();
}

} // namespace wyn
