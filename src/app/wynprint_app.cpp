// SPDX-License-Identifier: MIT
#include "app/wynprint_app.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/print_progress.h"
#include "app/view_widget.h"
#include "document/bill_json.h"
#include "document/open_messages.h"
#include "document/wynprint_doc.h"
#include "platform/cp1252.h"
#include "view/report_kinds.h"
#include "view/report_warnings.h"
#include "view/wynprint_view.h"

namespace wyn {

namespace {

std::string ReadResource(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Keeps the main window busy and disabled while it lives; then hides the
// printing window and gives the main window back.
class BusyWindowGuard {
public:
  BusyWindowGuard(CMainFrame& frame, QWidget& progress) : m_frame(frame), m_progress(progress) {
    m_frame.SetBusy(true);
    m_frame.setEnabled(false);
    m_progress.setEnabled(true);
  }
  ~BusyWindowGuard() {
    m_progress.hide();
    m_frame.setEnabled(true);
    m_frame.SetBusy(false);
  }
  BusyWindowGuard(const BusyWindowGuard&) = delete;
  BusyWindowGuard& operator=(const BusyWindowGuard&) = delete;

private:
  CMainFrame& m_frame;
  QWidget& m_progress;
};

// The report's title line, as the PDF's title; empty without a bill.
QString ReportDocumentTitle(const CWynPrintDoc& doc, int nReportKind) {
  const ReportKindInfo* pKind = FindReportKind(nReportKind);
  if (!pKind || !doc.m_pBill)
    return {};
  return QString::fromStdString(Cp1252ToUtf8(ReportTitle(*pKind, *doc.m_pBill)));
}

// The words of a message or a warning also go to standard error, so that a
// start from a terminal, or the journal of a desktop start, has them.
void SayOnStandardError(const std::string& strText) {
  std::fprintf(stderr, "wynprint: %s\n", strText.c_str());
  std::fflush(stderr);
}

void WarnOnStandardError(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings)
    SayOnStandardError("warning: " + warning);
}

// One of the framework's messages, its text as the box's first line and
// what caused it below, both also on standard error.
void ShowFrameworkMessage(QWidget* pParent, const char* szText, const std::string& strDetail) {
  SayOnStandardError(szText);
  if (!strDetail.empty())
    SayOnStandardError(strDetail);
  QMessageBox box(QMessageBox::Warning, kAppTitle, szText, QMessageBox::Ok, pParent);
  if (!strDetail.empty())
    box.setInformativeText(QString::fromStdString(strDetail));
  box.exec();
}

} // namespace

CWynPrintApp::CWynPrintApp(Options options) : m_options(std::move(options)) {}

CWynPrintApp::~CWynPrintApp() {
  // The window goes before the view it shows, the view before the document.
  m_pFrame.reset();
  m_pView.reset();
  m_pDoc.reset();
}

void CWynPrintApp::RegisterDesktop() {
  if (m_bRegistrationDone)
    return;
  m_bRegistrationDone = true;
  if (!m_options.bRegisterDesktop)
    return;
  DesktopRegistration registration;
  registration.strExecutable = CurrentExecutablePath();
  registration.strIconPng = ReadResource(":/wynprint/wynprint-256.png");
  try {
    m_registration = RegisterDesktopIntegration(registration, DesktopPlaces::FromEnvironment());
  } catch (const std::exception& e) {
    m_registration.errors.push_back(e.what());
  }
  // The desktop's files are the user's: what was left alone, and why, is
  // said where a terminal or the journal has it.
  WarnOnStandardError(m_registration.warnings);
  WarnOnStandardError(m_registration.errors);
}

CWynPrintApp::StartStep CWynPrintApp::PrepareInstance(const std::string& strTail,
                                                      const std::string& strCurrentDir) {
  try {
    m_pDoc = std::make_unique<CWynPrintDoc>(m_options.strSettingsPath);
  } catch (const std::exception&) {
    RegisterDesktop();
    m_step = StartStep::showSettingsFailure;
    return m_step;
  }

  WarnOnStandardError(SettingsWarnings(*m_pDoc->m_pSettings));

  const std::string tail = TrimCommandLine(strTail);
  if (tail.empty()) {
    m_pDoc->OnNewDocument();
  } else {
    const std::string path = DocumentPathFromTail(tail, strCurrentDir);
    if (!m_pDoc->OnOpenDocument(path)) {
      // The window ends without a word, as it always has; the terminal or
      // the journal of a desktop start learns why.
      SayOnStandardError(OpenFailureMessage(path, m_pDoc->GetOpenResult()));
      m_pDoc.reset();
      RegisterDesktop();
      m_step = StartStep::quit;
      return m_step;
    }
    WarnOnStandardError(OpenWarnings(path, m_pDoc->GetOpenResult()));
  }
  m_step = StartStep::showWindow;
  return m_step;
}

int CWynPrintApp::ExitInstance() {
  RegisterDesktop();
  return 0;
}

bool CWynPrintApp::InitInstance() {
  if (m_step == StartStep::showSettingsFailure) {
    ShowFrameworkMessage(nullptr, kFailedToCreateDocument, SettingsFailureDetail(m_options.strSettingsPath));
    return false;
  }
  if (m_step != StartStep::showWindow || !m_pDoc)
    return false;

  m_pView = std::make_unique<CWynPrintView>(m_pDoc.get());
  m_pFrame = std::make_unique<CMainFrame>(m_pView.get(), m_pDoc->GetTitle());
  m_pFrame->EnablePrintCommands(m_pDoc->m_pBill != nullptr);
  connect(m_pFrame.get(), &CMainFrame::commandTriggered, this, &CWynPrintApp::OnCommand);
  // The registration reads and may write a few files and start a program;
  // none of it is needed to show the bill.
  connect(m_pFrame->GetViewWidget(), &CViewWidget::firstPainted, this, &CWynPrintApp::RegisterDesktop,
          Qt::QueuedConnection);
  if (m_options.bTraceStartup)
    connect(m_pFrame->GetViewWidget(), &CViewWidget::firstPainted, this, &CWynPrintApp::OnFirstPaint);
  m_pFrame->show();
  // The display maps the window and sends it to be painted meanwhile.
  m_pFrame->GetViewWidget()->PrepareFonts();
  return true;
}

void CWynPrintApp::OnFirstPaint() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "wynprint: first paint %lld%09ld \"%s\"\n", static_cast<long long>(now.tv_sec),
               now.tv_nsec, m_pFrame->windowTitle().toUtf8().constData());
  std::fflush(stderr);
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void CWynPrintApp::OnCommand(int nCommand) {
  if (const ReportKindInfo* pKind = FindReportKindByCommand(nCommand)) {
    OnPrint(pKind->nKind);
    return;
  }
  switch (nCommand) {
  case ID_APP_ABOUT:
    OnAppAbout();
    break;
  case ID_APP_EXIT:
    if (m_pFrame)
      m_pFrame->close();
    break;
  default:
    break;
  }
}

void CWynPrintApp::OnAppAbout() {
  CDlgBillAbout dialog(m_pFrame.get());
  dialog.exec();
}

PrintJobResult CWynPrintApp::OnPrint(int nReportKind) {
  if (!m_pView || !m_pFrame)
    return {};
  CPrintProgressDialog progress(m_pFrame.get());
  std::optional<PrinterDestination> printer = DefaultPrinterDestination();
  if (!printer)
    return PrintWithDialog(nReportKind, progress);
  const std::unique_ptr<PrintTarget> pTarget = CreatePrinterTarget(
      std::move(printer), &progress, ReportDocumentTitle(*m_pDoc, nReportKind).toStdString());
  return RunPrint(nReportKind, *pTarget, progress);
}

std::string CWynPrintApp::ReportPdfPath(int nReportKind) const {
  const ReportKindInfo* pKind = FindReportKind(nReportKind);
  if (!pKind || !m_pDoc)
    return {};
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty())
    folder = QDir::homePath() + "/Documents";
  QDir().mkpath(folder);
  return (folder + "/" + QString::fromStdString(ReportFileName(m_pDoc->GetPathName(), *pKind, ".pdf")))
      .toStdString();
}

PrintJobResult CWynPrintApp::PrintWithDialog(int nReportKind, CPrintProgressDialog& progress) {
  const ReportKindInfo* pKind = FindReportKind(nReportKind);
  if (!m_pView || !m_pFrame || !pKind || !m_pDoc->m_pBill)
    return {};
  PrintDialogRequest request;
  request.pParent = m_pFrame.get();
  request.strPdfPath = ReportPdfPath(nReportKind);
  request.bLandscape = pKind->nOrientation == DMORIENT_LANDSCAPE;
  // The bill the report was printed from goes with it, as dump shows it.
  const std::string strPath = m_pDoc->GetPathName();
  const CWynPrintDoc& doc = *m_pDoc;
  request.pdfInfo = ReportPdfInfo(*pKind, *doc.m_pBill, strPath, [&doc, strPath] {
    return BillJsonText(strPath, doc.GetOpenResult(), *doc.m_pBill);
  });
  request.pRunner = &m_runPrintDialog;
  const std::unique_ptr<PrintTarget> pTarget = RunPrintDialog(request, &progress);
  if (!pTarget)
    return {};
  return RunPrint(nReportKind, *pTarget, progress);
}

PrintJobResult CWynPrintApp::RunPrint(int nReportKind, PrintTarget& target, QWidget& progress) {
  if (!m_pView || !m_pFrame)
    return {};
  WarnOnStandardError(ReportWarnings(*m_pDoc, nReportKind, m_options.strSettingsPath));
  PrintJobResult result;
  {
    // Jobs never overlap: the window takes no command and no close until the
    // job has ended, however it ends. The printing window stays usable for
    // its Cancel button.
    const BusyWindowGuard busy(*m_pFrame, progress);
    result = m_pView->PrintReport(nReportKind, target);
  }
  // A job the printer refused, or one that CUPS failed after it was made
  // (its pages could not be sent), is said with the framework's one message
  // for a print job; a job the person cancelled is not.
  if (result.outcome == PrintOutcome::refused)
    ShowFrameworkMessage(m_pFrame.get(), kCouldNotStartPrintJob, FailedJobDetail(target));
  else if (result.outcome == PrintOutcome::aborted && !result.bCancelled &&
           dynamic_cast<const CCupsPrinterTarget*>(&target))
    ShowFrameworkMessage(m_pFrame.get(), kCouldNotStartPrintJob, FailedJobDetail(target, result.strMessage));
  return result;
}

} // namespace wyn
