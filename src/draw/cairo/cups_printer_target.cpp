// SPDX-License-Identifier: MIT
#include "draw/cairo/cups_printer_target.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include <cups/cups.h>

namespace wyn {

namespace {

// A4 with margins of 10 points, for a queue that states no paper.
constexpr double kPointIn01Mm = 254.0 / 72.0;
constexpr SheetLayout kFallbackSheet = {2100, 2970, 10 * kPointIn01Mm, 10 * kPointIn01Mm, 10 * kPointIn01Mm,
                                        10 * kPointIn01Mm};

// The destination szName names (null: the default), as CUPS finds it.
std::optional<PrinterDestination> GetDestination(const char* szName) {
  cups_dest_t* pDest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, szName, nullptr);
  if (!pDest)
    return std::nullopt;
  PrinterDestination printer;
  printer.strName = pDest->name;
  if (const char* device = cupsGetOption("device-uri", pDest->num_options, pDest->options))
    printer.strDevice = device;
  cupsFreeDests(1, pDest);
  return printer;
}

// The options of a job as CUPS takes them; freed with the object.
class CupsOptions {
public:
  explicit CupsOptions(const PrintJobOptions& options) {
    if (options.nCopies > 1)
      m_nCount = cupsAddOption("copies", std::to_string(options.nCopies).c_str(), m_nCount, &m_pOptions);
    for (const auto& [name, value] : options.options)
      m_nCount = cupsAddOption(name.c_str(), value.c_str(), m_nCount, &m_pOptions);
  }
  ~CupsOptions() { cupsFreeOptions(m_nCount, m_pOptions); }
  CupsOptions(const CupsOptions&) = delete;
  CupsOptions& operator=(const CupsOptions&) = delete;

  int Count() const { return m_nCount; }
  cups_option_t* Get() const { return m_pOptions; }

private:
  int m_nCount = 0;
  cups_option_t* m_pOptions = nullptr;
};

} // namespace

std::optional<PrinterDestination> DefaultPrinterDestination() { return GetDestination(nullptr); }

std::optional<PrinterDestination> FindPrinterDestination(const std::string& strName, std::string* pstrWhy) {
  std::optional<PrinterDestination> printer;
  // An empty name would ask for the default destination.
  if (!strName.empty())
    printer = GetDestination(strName.c_str());
  if (!printer && pstrWhy)
    *pstrWhy = cupsLastErrorString();
  return printer;
}

std::string MissingPrinterReason(const std::string& strName) {
  // A scheduler that does not answer knows no destination at all: say that
  // rather than that the printer is unknown.
  const char* szServer = cupsServer();
  http_t* pHttp = httpConnect2(szServer, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!pHttp)
    return std::string("no CUPS scheduler answers at ") + (szServer ? szServer : "its address") +
           " (is cupsd running? CUPS_SERVER or client.conf may name another)";
  httpClose(pHttp);
  if (!strName.empty())
    return "CUPS knows no destination named " + strName + " (lpstat -e lists them)";
  // CUPS takes the default from these before its own settings.
  for (const char* szVariable : {"LPDEST", "PRINTER"}) {
    const char* szValue = std::getenv(szVariable);
    if (!szValue || !*szValue || (std::string_view(szVariable) == "PRINTER" && std::string_view(szValue) == "lp"))
      continue;
    if (!GetDestination(szValue))
      return std::string(szVariable) + " names " + szValue + ", a destination CUPS does not know (lpstat -e lists them)";
    break;
  }
  return "CUPS has no default destination (lpstat -d shows it; set one with lpoptions -d or the "
         "PRINTER variable)";
}

bool PrintJobOptions::Add(const std::string& strNameValue) {
  const size_t equals = strNameValue.find('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  options.emplace_back(strNameValue.substr(0, equals), strNameValue.substr(equals + 1));
  return true;
}

SheetLayout PrinterSheet(const std::string& strPrinter, const PrintJobOptions& options) {
  cups_dest_t* pDest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, strPrinter.c_str(), nullptr);
  if (!pDest)
    return kFallbackSheet;
  SheetLayout sheet = kFallbackSheet;
  if (cups_dinfo_t* pInfo = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, pDest)) {
    // The last media option given is the one the job prints on.
    const char* szMedia = nullptr;
    for (const auto& [name, value] : options.options)
      if (name == "media" || name == "PageSize")
        szMedia = value.c_str();
    // It may be named as lp takes it: by its PWG, legacy ("A4") or driver
    // name; the queue finds it by its size.
    const pwg_media_t* pMedia = nullptr;
    if (szMedia && !(pMedia = pwgMediaForPWG(szMedia)) && !(pMedia = pwgMediaForLegacy(szMedia)))
      pMedia = pwgMediaForPPD(szMedia);
    cups_size_t size{};
    const bool bFound = (pMedia && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, pDest, pInfo, pMedia->width,
                                                          pMedia->length, CUPS_MEDIA_FLAGS_DEFAULT, &size)) ||
                        cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, pDest, pInfo, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    // CUPS states the sizes in hundredths of a millimetre.
    if (bFound && size.width > 0 && size.length > 0)
      sheet = {size.width / 10.0, size.length / 10.0, size.left / 10.0,
               size.top / 10.0,   size.right / 10.0,  size.bottom / 10.0};
    cupsFreeDestInfo(pInfo);
  }
  cupsFreeDests(1, pDest);
  return sheet;
}

CCupsPrinterTarget::CCupsPrinterTarget(std::optional<PrinterDestination> printer, PrintProgress* pProgress)
    : m_printer(std::move(printer)), m_pProgress(pProgress), m_sheet(kFallbackSheet) {}

CCupsPrinterTarget::~CCupsPrinterTarget() {
  // A job still open here was never ended: it must not print.
  if (m_nJobId != 0 || m_bInJob)
    AbortJob();
}

PageExtent CCupsPrinterTarget::PrintableArea(int nOrientation) const {
  return InOrientation(m_sheet, nOrientation).Printable();
}

bool CCupsPrinterTarget::CreateDC() {
  if (!m_printer)
    return false;
  m_sheet = PrinterSheet(m_printer->strName, m_options);
  return true;
}

bool CCupsPrinterTarget::StartJob(const std::string& strJobName) {
  if (!m_printer)
    return false;
  m_strJobName = strJobName;
  m_strLastError.clear();
  const CupsOptions options(m_options);
  m_nJobId = cupsCreateJob(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), strJobName.c_str(), options.Count(),
                           options.Get());
  m_nLastJobId = m_nJobId;
  if (m_nJobId == 0) {
    m_strLastError = cupsLastErrorString();
    return false;
  }
  m_pdf.Start(InOrientation(m_sheet, m_nOrientation), m_strTitle.empty() ? strJobName : m_strTitle);
  m_bInJob = true;
  return true;
}

bool CCupsPrinterTarget::StartPage(unsigned /*nPage*/) {
  if (!m_bInJob)
    return false;
  m_pdf.StartPage();
  return true;
}

bool CCupsPrinterTarget::EndPage() {
  if (!m_bInJob)
    return false;
  m_pdf.EndPage();
  return true;
}

bool CCupsPrinterTarget::EndJob() {
  if (!m_bInJob || !m_printer)
    return false;
  m_bInJob = false;
  if (m_pdf.PageCount() == 0) {
    // A job without pages puts nothing on paper.
    m_pdf.Drop();
    CancelCupsJob();
    return true;
  }
  std::string pdf;
  if (!m_pdf.Finish(&pdf, &m_strLastError)) {
    CancelCupsJob();
    return false;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), m_nJobId, m_strJobName.c_str(),
                        CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    m_strLastError = cupsLastErrorString();
    CancelCupsJob();
    return false;
  }
  const bool bWritten =
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, m_printer->strName.c_str());
  if (!bWritten || status > IPP_STATUS_OK_CONFLICTING) {
    m_strLastError = bWritten ? cupsLastErrorString() : "the pages could not be sent";
    CancelCupsJob();
    return false;
  }
  m_nJobId = 0; // handed over: the job is the queue's now
  return true;
}

void CCupsPrinterTarget::AbortJob() {
  m_bInJob = false;
  m_pdf.Drop();
  CancelCupsJob();
}

void CCupsPrinterTarget::CancelCupsJob() {
  if (m_nJobId != 0 && m_printer)
    cupsCancelJob2(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), m_nJobId, 0);
  m_nJobId = 0;
}

bool CCupsPrinterTarget::CancelRequested() { return m_pProgress && m_pProgress->CancelRequested(); }

void CCupsPrinterTarget::ShowProgress(const std::string& strJobName, unsigned nPage) {
  if (m_pProgress && m_printer)
    m_pProgress->ShowPage(strJobName, *m_printer, nPage);
}

} // namespace wyn
