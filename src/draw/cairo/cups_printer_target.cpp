// SPDX-License-Identifier: MIT
#include "draw/cairo/cups_printer_target.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/temp_file_cleanup.h"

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

bool IsPaperOption(std::string_view name) { return name == "media" || name == "PageSize"; }

// The options of a job as CUPS takes them, freed with the object: the
// job's own, then those saved for the destination (lpoptions) that the job
// does not give, as lp sends them. A paper the job names replaces the saved
// one, whichever of media and PageSize either is named by.
class CupsOptions {
public:
  CupsOptions(const PrintJobOptions& options, const cups_dest_t* pDest) {
    bool bPaper = false;
    if (options.nCopies > 1)
      m_nCount = cupsAddOption("copies", std::to_string(options.nCopies).c_str(), m_nCount, &m_pOptions);
    for (const auto& [name, value] : options.options) {
      m_nCount = cupsAddOption(name.c_str(), value.c_str(), m_nCount, &m_pOptions);
      bPaper = bPaper || IsPaperOption(name);
    }
    for (int i = 0; pDest && i < pDest->num_options; ++i) {
      const cups_option_t& saved = pDest->options[i];
      if (!cupsGetOption(saved.name, m_nCount, m_pOptions) && !(bPaper && IsPaperOption(saved.name)))
        m_nCount = cupsAddOption(saved.name, saved.value, m_nCount, &m_pOptions);
    }
  }
  ~CupsOptions() { cupsFreeOptions(m_nCount, m_pOptions); }
  CupsOptions(const CupsOptions&) = delete;
  CupsOptions& operator=(const CupsOptions&) = delete;

  int Count() const { return m_nCount; }
  cups_option_t* Get() const { return m_pOptions; }

  // The first option IPP cannot carry: a name or value longer than the
  // 32767 bytes of an attribute's length field. CUPS would fail to send it
  // and say only what errno last held.
  const cups_option_t* FindTooLong() const {
    for (int i = 0; i < m_nCount; ++i)
      if (std::string_view(m_pOptions[i].name).size() > IPP_MAX_LENGTH ||
          std::string_view(m_pOptions[i].value).size() > IPP_MAX_LENGTH)
        return &m_pOptions[i];
    return nullptr;
  }

private:
  int m_nCount = 0;
  cups_option_t* m_pOptions = nullptr;
};

// The destination strPrinter names, freed with the object; null when CUPS
// knows none or cannot be asked.
class NamedDest {
public:
  explicit NamedDest(const std::string& strPrinter)
      : m_pDest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, strPrinter.c_str(), nullptr)) {}
  ~NamedDest() {
    if (m_pDest)
      cupsFreeDests(1, m_pDest);
  }
  NamedDest(const NamedDest&) = delete;
  NamedDest& operator=(const NamedDest&) = delete;

  cups_dest_t* Get() const { return m_pDest; }

private:
  cups_dest_t* m_pDest;
};

// CUPS's words for its last failure; never its "successful-ok" or an empty
// text for a call that failed.
std::string CupsReason() {
  const char* szReason = cupsLastErrorString();
  if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE || !szReason || !*szReason)
    return "CUPS gave no reason";
  return szReason;
}

// ---- The paper of a job -------------------------------------------------------

// The size a media or PageSize value names. lp takes a paper by its PWG
// name (iso_a4_210x297mm), its common name (A4, Letter) or a driver's name,
// alone or in a list with the tray and the type ("A4,Tray2,Glossy").
const pwg_media_t* MediaSizeNamed(std::string_view value) {
  while (true) {
    const size_t comma = value.find(',');
    const std::string part(value.substr(0, comma));
    const pwg_media_t* pMedia = nullptr;
    if (!part.empty() && ((pMedia = pwgMediaForPWG(part.c_str())) || (pMedia = pwgMediaForLegacy(part.c_str())) ||
                          (pMedia = pwgMediaForPPD(part.c_str()))))
      return pMedia;
    if (comma == std::string_view::npos)
      return nullptr;
    value.remove_prefix(comma + 1);
  }
}

// The size the last media or PageSize among options names, or null.
template <typename Options> const pwg_media_t* LastPaperOf(const Options& options) {
  const pwg_media_t* pMedia = nullptr;
  for (const auto& [name, value] : options)
    if (IsPaperOption(name))
      pMedia = MediaSizeNamed(value);
  return pMedia;
}

// CUPS states sizes in hundredths of a millimetre.
SheetLayout SheetOf(const cups_size_t& size) {
  return {size.width / 10.0, size.length / 10.0, size.left / 10.0, size.top / 10.0, size.right / 10.0,
          size.bottom / 10.0};
}

SheetLayout SheetWithFallbackMargins(int nWidth, int nLength) {
  SheetLayout sheet = kFallbackSheet;
  sheet.cx = nWidth / 10.0;
  sheet.cy = nLength / 10.0;
  return sheet;
}

// A paper of that size as the queue states it (its margins), or nothing.
std::optional<SheetLayout> QueuePaperOfSize(cups_dest_t* pDest, cups_dinfo_t* pInfo, int nWidth, int nLength) {
  cups_size_t size{};
  if (!pDest || !pInfo ||
      !cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, pDest, pInfo, nWidth, nLength, CUPS_MEDIA_FLAGS_DEFAULT, &size) ||
      size.width <= 0 || size.length <= 0)
    return std::nullopt;
  return SheetOf(size);
}

// The paper the job or its saved options name: as the queue states it, else
// at its size with the fallback margins.
std::optional<SheetLayout> NamedPaper(const pwg_media_t* pMedia, cups_dest_t* pDest, cups_dinfo_t* pInfo) {
  if (!pMedia || pMedia->width <= 0 || pMedia->length <= 0)
    return std::nullopt;
  if (auto sheet = QueuePaperOfSize(pDest, pInfo, pMedia->width, pMedia->length))
    return sheet;
  return SheetWithFallbackMargins(pMedia->width, pMedia->length);
}

// The queue's default paper as the scheduler states it: media-default, or
// the size and margins of media-col-default. cupsGetDestMediaDefault is not
// asked: without a media option of the destination's own it answers US
// Letter, whatever the queue's default.
std::optional<SheetLayout> QueueDefaultPaper(cups_dest_t* pDest, cups_dinfo_t* pInfo) {
  if (ipp_attribute_t* pDefault = cupsFindDestDefault(CUPS_HTTP_DEFAULT, pDest, pInfo, "media")) {
    cups_size_t size{};
    if (const char* szName = ippGetString(pDefault, 0, nullptr);
        szName && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, pDest, pInfo, szName, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
        size.width > 0 && size.length > 0)
      return SheetOf(size);
  }
  ipp_attribute_t* pCol = cupsFindDestDefault(CUPS_HTTP_DEFAULT, pDest, pInfo, "media-col");
  ipp_t* pMediaCol = pCol ? ippGetCollection(pCol, 0) : nullptr;
  ipp_attribute_t* pSize = pMediaCol ? ippFindAttribute(pMediaCol, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* pDimensions = pSize ? ippGetCollection(pSize, 0) : nullptr;
  if (!pDimensions)
    return std::nullopt;
  const auto integer = [](ipp_t* pCollection, const char* szName) {
    ipp_attribute_t* pValue = ippFindAttribute(pCollection, szName, IPP_TAG_INTEGER);
    return pValue ? ippGetInteger(pValue, 0) : 0;
  };
  const int nWidth = integer(pDimensions, "x-dimension");
  const int nLength = integer(pDimensions, "y-dimension");
  if (nWidth <= 0 || nLength <= 0)
    return std::nullopt;
  if (auto sheet = QueuePaperOfSize(pDest, pInfo, nWidth, nLength))
    return sheet;
  cups_size_t size{"", nWidth, nLength, integer(pMediaCol, "media-bottom-margin"),
                   integer(pMediaCol, "media-left-margin"), integer(pMediaCol, "media-right-margin"),
                   integer(pMediaCol, "media-top-margin")};
  return SheetOf(size);
}

// ---- Jobs that a signal cancels ------------------------------------------------

// The job made and not yet handed over, which SIGINT, SIGTERM or SIGHUP
// cancel. An IPP request cannot be made from a signal handler: the handler
// only writes the signal's number into a pipe, and a thread of its own
// reads it, cancels the job, and raises the signal again with the action it
// had before (the temporary files' cleanup of atomic writes, or the default
// one), so that the process ends as it would have.
class LiveJobs {
public:
  static LiveJobs& Get() {
    static LiveJobs jobs;
    return jobs;
  }

  // A job is being made on strPrinter: a signal that comes meanwhile waits
  // for its id (Made) to cancel it.
  void Making(const std::string& strPrinter) {
    WatchSignals();
    const std::lock_guard lock(m_mutex);
    m_strPrinter = strPrinter;
    m_nJobId = 0;
    m_bMaking = true;
  }
  // The job being made has nJobId (0: none was made).
  void Made(int nJobId) {
    {
      const std::lock_guard lock(m_mutex);
      m_nJobId = nJobId;
      m_bMaking = false;
    }
    m_made.notify_all();
  }
  void Clear(int nJobId) {
    const std::lock_guard lock(m_mutex);
    if (m_nJobId == nJobId)
      m_nJobId = 0;
  }

private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  static int& WritePipe() {
    static int fd = -1;
    return fd;
  }
  static struct sigaction* Previous() {
    static struct sigaction previous[std::size(kSignals)]{};
    return previous;
  }

  static void OnSignal(int nSignal) {
    const int nSavedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(nSignal);
    if (::write(WritePipe(), &byte, 1) != 1) {
      // Nothing to hand it to: it ends the process as it would have.
      for (size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == nSignal)
          ::sigaction(nSignal, &Previous()[i], nullptr);
      ::raise(nSignal);
    }
    errno = nSavedErrno;
  }

  void WatchSignals() {
    std::call_once(m_once, [this] {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
      WritePipe() = fds[1];
      // Our handler goes over the cleanup of temporary files, which then
      // runs after the job is cancelled.
      InstallTempFileCleanup();
      std::thread([this, fd = fds[0]] { Watch(fd); }).detach();
      for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction& previous = Previous()[i];
        // A program that ignores the signal (nohup) keeps ignoring it.
        if (::sigaction(kSignals[i], nullptr, &previous) != 0 ||
            (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN))
          continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (const int nOther : kSignals)
          sigaddset(&action.sa_mask, nOther);
        ::sigaction(kSignals[i], &action, nullptr);
      }
    });
  }

  void Watch(int fd) {
    while (true) {
      unsigned char byte = 0;
      const ssize_t n = ::read(fd, &byte, 1);
      if (n < 0 && errno == EINTR)
        continue;
      if (n != 1)
        return;
      {
        std::unique_lock lock(m_mutex);
        // The scheduler may have made the job whose id is still on its way.
        m_made.wait_for(lock, std::chrono::seconds(10), [this] { return !m_bMaking; });
        if (m_nJobId != 0)
          cupsCancelJob2(CUPS_HTTP_DEFAULT, m_strPrinter.c_str(), m_nJobId, 0);
        m_nJobId = 0;
      }
      const int nSignal = byte;
      for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != nSignal)
          continue;
        struct sigaction ours {};
        ::sigaction(nSignal, &Previous()[i], &ours);
        ::raise(nSignal);
        // Still here: the previous action let the process live on.
        ::sigaction(nSignal, &ours, nullptr);
      }
    }
  }

  std::once_flag m_once;
  std::mutex m_mutex;
  std::condition_variable m_made;
  std::string m_strPrinter;
  int m_nJobId = 0;
  bool m_bMaking = false;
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

namespace {

// Whether every word of text, split as cupsParseOptions splits it, is a
// NAME=VALUE with a name: a word CUPS would take as a switch ("landscape",
// "nocollate") or one it would drop ("=value") is not.
bool EveryWordNamesAValue(std::string_view text) {
  size_t i = 0;
  const auto space = [&] { return text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'); };
  while (true) {
    while (i < text.size() && space())
      ++i;
    if (i == text.size())
      return true;
    const size_t nameStart = i;
    while (i < text.size() && text[i] != '=' && !space())
      ++i;
    if (i == text.size() || text[i] != '=' || i == nameStart)
      return false;
    // The value runs to the first space outside quotes and braces; a
    // backslash takes the next character as it is.
    ++i;
    int nDepth = 0;
    while (i < text.size() && (nDepth > 0 || !space())) {
      const char c = text[i++];
      if (c == '\\' && i < text.size())
        ++i;
      else if ((c == '\'' || c == '"') && nDepth == 0) {
        while (i < text.size() && text[i] != c)
          i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
        if (i < text.size())
          ++i;
      } else if (c == '{')
        ++nDepth;
      else if (c == '}' && nDepth > 0)
        --nDepth;
    }
  }
}

} // namespace

bool PrintJobOptions::Add(const std::string& strOptions) {
  if (!EveryWordNamesAValue(strOptions))
    return false;
  cups_option_t* pParsed = nullptr;
  const int nParsed = cupsParseOptions(strOptions.c_str(), 0, &pParsed);
  for (int i = 0; i < nParsed; ++i)
    options.emplace_back(pParsed[i].name, pParsed[i].value);
  cupsFreeOptions(nParsed, pParsed);
  return nParsed > 0;
}

SheetLayout PrinterSheet(const std::string& strPrinter, const PrintJobOptions& options) {
  const NamedDest dest(strPrinter);
  cups_dinfo_t* pInfo = dest.Get() ? cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.Get()) : nullptr;
  std::optional<SheetLayout> sheet = NamedPaper(LastPaperOf(options.options), dest.Get(), pInfo);
  // A paper option of the job's own goes to the queue instead of the saved
  // one, even one that names no size (a tray): the queue then takes its
  // default size.
  bool bJobPaper = false;
  for (const auto& option : options.options)
    bJobPaper = bJobPaper || IsPaperOption(option.first);
  if (!sheet && !bJobPaper && dest.Get()) {
    std::vector<std::pair<std::string_view, std::string_view>> saved;
    for (int i = 0; i < dest.Get()->num_options; ++i)
      saved.emplace_back(dest.Get()->options[i].name, dest.Get()->options[i].value);
    sheet = NamedPaper(LastPaperOf(saved), dest.Get(), pInfo);
  }
  if (!sheet && pInfo)
    sheet = QueueDefaultPaper(dest.Get(), pInfo);
  if (pInfo)
    cupsFreeDestInfo(pInfo);
  return sheet.value_or(kFallbackSheet);
}

std::string PrinterStateText(const std::string& strPrinter) {
  const NamedDest dest(strPrinter);
  const char* szUri =
      dest.Get() ? cupsGetOption("printer-uri-supported", dest.Get()->num_options, dest.Get()->options) : nullptr;
  if (!szUri)
    return {};
  ipp_t* pRequest = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, szUri);
  static const char* const kWanted[] = {"printer-state-message", "printer-state-reasons"};
  ippAddStrings(pRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
  ipp_t* pResponse = cupsDoRequest(CUPS_HTTP_DEFAULT, pRequest, "/");
  if (!pResponse)
    return {};
  std::string text;
  if (ipp_attribute_t* pMessage = ippFindAttribute(pResponse, "printer-state-message", IPP_TAG_TEXT))
    if (const char* szMessage = ippGetString(pMessage, 0, nullptr))
      text = szMessage;
  std::string reasons;
  if (ipp_attribute_t* pReasons = ippFindAttribute(pResponse, "printer-state-reasons", IPP_TAG_KEYWORD))
    for (int i = 0; i < ippGetCount(pReasons); ++i)
      if (const char* szReason = ippGetString(pReasons, i, nullptr); szReason && std::string_view(szReason) != "none")
        reasons += (reasons.empty() ? "" : ", ") + std::string(szReason);
  ippDelete(pResponse);
  if (!reasons.empty())
    text += text.empty() ? reasons : " (" + reasons + ")";
  return text;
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
  m_bRefused = false;
  m_nLastJobId = 0;
  const NamedDest dest(m_printer->strName);
  const CupsOptions options(m_options, dest.Get());
  if (const cups_option_t* pLong = options.FindTooLong()) {
    m_strLastError = std::string("the option ") + std::string(pLong->name).substr(0, 40) +
                     (std::string_view(pLong->name).size() > 40 ? "..." : "") +
                     " is longer than a print job's option can be (" + std::to_string(IPP_MAX_LENGTH) + " bytes)";
    m_bRefused = true;
    return false;
  }
  LiveJobs::Get().Making(m_printer->strName);
  m_nJobId = cupsCreateJob(CUPS_HTTP_DEFAULT, m_printer->strName.c_str(), strJobName.c_str(), options.Count(),
                           options.Get());
  LiveJobs::Get().Made(m_nJobId);
  m_nLastJobId = m_nJobId;
  if (m_nJobId == 0) {
    m_strLastError = CupsReason();
    m_bRefused = true;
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
    m_strLastError = CupsReason();
    CancelCupsJob();
    return false;
  }
  const bool bWritten =
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, m_printer->strName.c_str());
  if (!bWritten || status > IPP_STATUS_OK_CONFLICTING) {
    m_strLastError = bWritten ? CupsReason() : "the pages could not be sent";
    CancelCupsJob();
    return false;
  }
  // Handed over: the job is the queue's now.
  LiveJobs::Get().Clear(m_nJobId);
  m_nJobId = 0;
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
  LiveJobs::Get().Clear(m_nJobId);
  m_nJobId = 0;
}

std::string CCupsPrinterTarget::DescribeFailure() const {
  if (m_strLastError.empty())
    return {};
  const std::string strName = m_printer ? m_printer->strName : std::string();
  const std::string& strReport = m_strTitle.empty() ? m_strJobName : m_strTitle;
  std::string text = "the printer " + strName + (m_bRefused ? " refused the job" : " could not print the job");
  if (!strReport.empty())
    text += " \"" + strReport + "\"";
  text += ": " + m_strLastError;
  if (const std::string strState = m_printer ? PrinterStateText(strName) : std::string(); !strState.empty())
    text += std::string(m_strLastError.ends_with('.') ? " " : ". ") + "The queue says: " + strState + ".";
  return text;
}

bool CCupsPrinterTarget::CancelRequested() { return m_pProgress && m_pProgress->CancelRequested(); }

void CCupsPrinterTarget::ShowProgress(const std::string& strJobName, unsigned nPage) {
  if (m_pProgress && m_printer)
    m_pProgress->ShowPage(strJobName, *m_printer, nPage);
}

} // namespace wyn
