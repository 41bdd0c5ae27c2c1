// SPDX-License-Identifier: MIT
#include "draw/qt/printer_target.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include "draw/qt/cups_library.h"
#include "draw/qt/qt_file_target.h"

namespace wyn {

namespace {

// The destination szName names (null: the default), as CUPS finds it.
std::optional<PrinterDestination> GetDestination(const char* szName) {
  // Without the printing system there is no printer.
  const CupsLibrary* pCups = CupsLibrary::Get();
  // A null here covers both a library that is not installed and one lacking an entry.
  if (!pCups)
    return std::nullopt;
  // A null name asks CUPS for the default destination; the result belongs to the caller and is
  // freed below as a list of one.
  cups_dest_t* pDest = pCups->GetNamedDest(CUPS_HTTP_DEFAULT, szName, nullptr);
  if (!pDest)
    return std::nullopt;
  PrinterDestination printer;
  printer.strName = pDest->name;
  // A destination without a device-uri option leaves strDevice empty.
  if (const char* device = pCups->GetOption("device-uri", pDest->num_options, pDest->options))
    printer.strDevice = device;
  // The name and device were copied into std::string above, so freeing the destination here leaves
  // the result intact.
  pCups->FreeDests(1, pDest);
  return printer;
}

} // namespace

std::optional<PrinterDestination> DefaultPrinterDestination() { return GetDestination(nullptr); }

std::optional<PrinterDestination> FindPrinterDestination(const std::string& strName,
                                                         std::string* pstrWhy) {
  std::optional<PrinterDestination> printer;
  // An empty name would ask for the default destination.
  if (!strName.empty())
    printer = GetDestination(strName.c_str());
  // An empty name also lands here without any lookup, so the reason is whatever CUPS last
  // reported, or the not-installed message.
  if (!printer && pstrWhy) {
    const CupsLibrary* pCups = CupsLibrary::Get();
    *pstrWhy = pCups ? pCups->LastErrorString() : "the CUPS library is not installed";
  }
  return printer;
}

std::string MissingPrinterReason(const std::string& strName) {
  const CupsLibrary* pCups = CupsLibrary::Get();
  if (!pCups)
    return "the CUPS library (libcups2) is not installed";
  // A scheduler that does not answer knows no destination at all: say that
  // rather than that the printer is unknown.
  const char* szServer = pCups->Server();
  // The connection serves only to test whether the scheduler answers: blocking, either address
  // family, a 5000 ms timeout, and closed at once.
  http_t* pHttp = pCups->Connect2(szServer, pCups->Port(), nullptr, AF_UNSPEC, pCups->Encryption(),
                                  1, 5000, nullptr);
  if (!pHttp)
    return std::string("no CUPS scheduler answers at ") + (szServer ? szServer : "its address") +
           " (is cupsd running? CUPS_SERVER or client.conf may name another)";
  pCups->Close(pHttp);
  if (!strName.empty())
    return "CUPS knows no destination named " + strName + " (lpstat -e lists them)";
  // CUPS takes the default from these before its own settings.
  for (const char* szVariable : {"LPDEST", "PRINTER"}) {
    const char* szValue = std::getenv(szVariable);
    // Unset or empty variables are passed over, and so is PRINTER when its value is lp.
    if (!szValue || !*szValue || (std::string_view(szVariable) == "PRINTER" && std::string_view(szValue) == "lp"))
      continue;
    // The first variable that remains decides. If CUPS does not know it, the reason names it, e.g.
    // LPDEST=office gives "LPDEST names office, …". If CUPS knows it, the search stops and the
    // general message follows.
    if (!GetDestination(szValue))
      return std::string(szVariable) + " names " + szValue +
             ", a destination CUPS does not know (lpstat -e lists them)";
    break;
  }
  return "CUPS has no default destination (lpstat -d shows it; set one with lpoptions -d or the "
         "PRINTER variable)";
}

CQtPrinterTarget::CQtPrinterTarget(std::optional<PrinterDestination> printer,
                                   PrintProgress* pProgress)
    : m_printer(std::move(printer)), m_pProgress(pProgress) {}

CQtPrinterTarget::~CQtPrinterTarget() {
  // A job still open here was never ended: it must not print.
  if (m_nJobId != 0 || m_painter.isActive())
    AbortJob();
}

QPageLayout CQtPrinterTarget::LayoutFor(int nOrientation) const {
  // A copy, so m_layout itself stays portrait.
  QPageLayout layout = m_layout;
  layout.setOrientation(nOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait);
  return layout;
}

PageExtent CQtPrinterTarget::PrintableArea(int nOrientation) const {
  const QRectF rect = LayoutFor(nOrientation).paintRect(QPageLayout::Millimeter);
  // Millimetres times ten give 0.1 mm, rounded as in the PDF target.
  return {static_cast<int>(std::lround(rect.width() * 10.0)),
          static_cast<int>(std::lround(rect.height() * 10.0))};
}

bool CQtPrinterTarget::CreateDC() {
  if (!m_printer)
    return false;
  // The queue's own paper and unprintable margins, as its driver states them.
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(m_printer->strName));
  if (!info.isNull()) {
    // A QPrinter bound to the queue reports the paper and margins its driver states.
    QPrinter native(info, QPrinter::HighResolution);
    m_layout = native.pageLayout();
  }
  // A queue the toolkit does not list (or whose driver states no paper) gets
  // A4 with the toolkit's usual margins, as a PDF printer has.
  if (!m_layout.isValid())
    m_layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(10, 10, 10, 10), QPageLayout::Point);
  // m_layout is kept portrait; LayoutFor turns it to the job's orientation, so SetOrientation may
  // come before or after CreateDC.
  m_layout.setOrientation(QPageLayout::Portrait);
  return true;
}

bool CQtPrinterTarget::StartJob(const std::string& strJobName) {
  const CupsLibrary* pCups = CupsLibrary::Get();
  // Without a destination or the library the job is refused before anything is created.
  if (!m_printer || !pCups)
    return false;
  m_strJobName = strJobName;
  m_nPagesStarted = 0;
  m_strLastError.clear();
  // The CUPS job is created before any drawing, so a refusing queue fails here; an id of 0 means
  // the queue refused.
  m_nJobId = pCups->CreateJob(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), strJobName.c_str(), 0,
                           nullptr);
  // Kept even when 0, so GetJobId reports 0 after a refused job.
  m_nLastJobId = m_nJobId;
  if (m_nJobId == 0) {
    m_strLastError = pCups->LastErrorString();
    return false;
  }

  m_pFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/wynprint-XXXXXX.pdf");
  if (!m_pFile->open()) {
    m_strLastError = "cannot create a temporary file";
    // The job already created is cancelled, so a failed start leaves nothing queued.
    CancelCupsJob();
    return false;
  }
  m_pFile->close();
  m_pPdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
  m_pPdf->setOutputFormat(QPrinter::PdfFormat);
  m_pPdf->setOutputFileName(m_pFile->fileName());
  // An empty title falls back to the job's name.
  m_pPdf->setDocName(QString::fromStdString(m_strTitle.empty() ? strJobName : m_strTitle));
  m_pPdf->setCreator(QString::fromUtf8(kPdfCreator));
  // The orientation is fixed when the job starts, so SetOrientation must precede StartJob to take
  // effect.
  m_pPdf->setPageLayout(LayoutFor(m_nOrientation));
  // The painter begins here, so the first page needs no newPage; a job with no pages would still
  // yield one blank sheet, which EndJob cancels.
  if (!m_painter.begin(m_pPdf.get())) {
    m_strLastError = "cannot draw the pages";
    CancelCupsJob();
    return false;
  }
  return true;
}

bool CQtPrinterTarget::StartPage(unsigned /*nPage*/) {
  // Without an active painter (a failed StartJob, or a job already ended) no page can start.
  if (!m_painter.isActive())
    return false;
  // The painter opens on the first page; every later page is a new one.
  if (m_nPagesStarted > 0 && !m_pPdf->newPage())
    return false;
  ++m_nPagesStarted;
  m_painter.resetTransform();
  m_dc.Attach(&m_painter, m_pPdf->resolution());
  return true;
}

bool CQtPrinterTarget::EndJob() {
  const CupsLibrary* pCups = CupsLibrary::Get();
  m_dc.Detach();
  // Returning false here keeps m_nJobId set, so AbortJob or the destructor still cancels the CUPS
  // job.
  if (!m_painter.isActive() || !pCups || !m_printer)
    return false;
  if (!m_painter.end()) {
    m_strLastError = "the pages could not be written";
    return false;
  }
  if (m_nPagesStarted == 0) {
    // A job without pages puts nothing on paper; the painter would have
    // produced one blank sheet.
    CancelCupsJob();
    Finish();
    return true;
  }

  // The file is reopened by name now that the painter has finished writing it.
  QFile pdf(m_pFile->fileName());
  if (!pdf.open(QIODevice::ReadOnly)) {
    m_strLastError = "cannot read the drawn pages";
    return false;
  }
  // The PDF is sent as the job's only document (the last argument marks it as the last), and
  // CONTINUE means CUPS waits for its data.
  if (pCups->StartDocument(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), m_nJobId,
                           m_strJobName.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    m_strLastError = pCups->LastErrorString();
    return false;
  }
  bool bWritten = true;
  char buffer[65536];
  // Reads 64 KiB at a time; a negative count is a read error and 0 is the end. A 150 KiB file goes
  // as 65536, 65536 and 22528 bytes.
  for (;;) {
    const qint64 n = pdf.read(buffer, sizeof buffer);
    if (n < 0)
      bWritten = false;
    if (n <= 0)
      break;
    if (pCups->WriteRequestData(CUPS_HTTP_DEFAULT, buffer, static_cast<size_t>(n)) !=
        HTTP_STATUS_CONTINUE) {
      bWritten = false;
      break;
    }
  }
  // FinishDocument runs even after a failed write, to close the request. Statuses above
  // IPP_STATUS_OK_CONFLICTING are errors, and the job id stays held for AbortJob to cancel.
  const ipp_status_t status = pCups->FinishDocument(CUPS_HTTP_DEFAULT, m_printer->strName.c_str());
  if (!bWritten || status > IPP_STATUS_OK_CONFLICTING) {
    m_strLastError = bWritten ? pCups->LastErrorString() : "the pages could not be sent";
    return false;
  }
  m_nJobId = 0; // handed over: the job is the queue's now
  Finish();
  return true;
}

void CQtPrinterTarget::AbortJob() {
  m_dc.Detach();
  if (m_painter.isActive()) {
    // Aborting the PDF printer before ending the painter keeps the unfinished document from being
    // completed.
    m_pPdf->abort();
    m_painter.end();
  }
  CancelCupsJob();
  Finish();
}

void CQtPrinterTarget::CancelCupsJob() {
  const CupsLibrary* pCups = CupsLibrary::Get();
  // Only a job still in our hands is cancelled; a job handed to the queue has m_nJobId 0 and is
  // left alone.
  if (m_nJobId != 0 && m_printer && pCups)
    pCups->CancelJob2(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), m_nJobId, 0);
  m_nJobId = 0;
}

void CQtPrinterTarget::Finish() {
  // The printer that wrote the temporary file is dropped first, then the file itself is removed.
  m_pPdf.reset();
  m_pFile.reset();
}

bool CQtPrinterTarget::CancelRequested() { return m_pProgress && m_pProgress->CancelRequested(); }

void CQtPrinterTarget::ShowProgress(const std::string& strJobName, unsigned nPage) {
  // ShowPage needs a destination, so a target without a printer shows nothing.
  if (m_pProgress && m_printer)
    m_pProgress->ShowPage(strJobName, *m_printer, nPage);
}

} // namespace wyn
