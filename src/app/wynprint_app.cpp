#include "app/wynprint_app.h"

#include <cstdio>
#include <ctime>
#include <exception>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/print_progress.h"
#include "app/printer_target.h"
#include "app/view_widget.h"
#include "document/wynprint_doc.h"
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

} // namespace

CWynPrintApp::CWynPrintApp(Options options) : m_options(std::move(options)) {}

CWynPrintApp::~CWynPrintApp() {
  // The window goes before the view it shows, the view before the document.
  m_pFrame.reset();
  m_pView.reset();
  m_pDoc.reset();
}

CWynPrintApp::StartStep CWynPrintApp::PrepareInstance(const std::string& strTail,
                                                      const std::string& strCurrentDir) {
  if (m_options.bRegisterDesktop) {
    DesktopRegistration registration;
    registration.strExecutable = CurrentExecutablePath();
    registration.strIconPng = ReadResource(":/wynprint/wynprint-256.png");
    try {
      m_registration = RegisterDesktopIntegration(registration, DesktopPlaces::FromEnvironment());
    } catch (const std::exception& e) {
      m_registration.errors.push_back(e.what());
    }
  }

  try {
    m_pDoc = std::make_unique<CWynPrintDoc>(m_options.strSettingsPath);
  } catch (const std::exception&) {
    m_step = StartStep::showSettingsFailure;
    return m_step;
  }

  const std::string tail = TrimCommandLine(strTail);
  if (tail.empty()) {
    m_pDoc->OnNewDocument();
  } else if (!m_pDoc->OnOpenDocument(DocumentPathFromTail(tail, strCurrentDir))) {
    m_pDoc.reset();
    m_step = StartStep::quit;
    return m_step;
  }
  m_step = StartStep::showWindow;
  return m_step;
}

bool CWynPrintApp::InitInstance() {
  if (m_step == StartStep::showSettingsFailure) {
    QMessageBox box(QMessageBox::Warning, kAppTitle, kFailedToCreateDoc, QMessageBox::Ok);
    box.exec();
    return false;
  }
  if (m_step != StartStep::showWindow || !m_pDoc)
    return false;

  m_pView = std::make_unique<CWynPrintView>(m_pDoc.get());
  m_pFrame = std::make_unique<CMainFrame>(m_pView.get(), m_pDoc->GetTitle());
  m_pFrame->EnablePrintCommands(m_pDoc->m_pBill != nullptr);
  connect(m_pFrame.get(), &CMainFrame::commandTriggered, this, &CWynPrintApp::OnCommand);
  if (m_options.bTraceStartup)
    connect(m_pFrame->GetViewWidget(), &CViewWidget::firstPainted, this, &CWynPrintApp::OnFirstPaint);
  m_pFrame->show();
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
  switch (nCommand) {
  case ID_BILL_INVOICE:
    OnPrint(reportInvoice);
    break;
  case ID_BILL_RECEIPT:
    OnPrint(reportReceipt);
    break;
  case ID_BILL_CONNECTIONS:
    OnPrint(reportConnections);
    break;
  case ID_GRAPH_MONTH:
    OnPrint(reportMonthGraph);
    break;
  case ID_GRAPH_YEAR:
    OnPrint(reportYearGraph);
    break;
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
  CQtPrinterTarget target(DefaultPrinterDestination(), &progress);
  return RunPrint(nReportKind, target, progress);
}

PrintJobResult CWynPrintApp::RunPrint(int nReportKind, PrintTarget& target, QWidget& progress) {
  if (!m_pView || !m_pFrame)
    return {};
  // Jobs never overlap: the window takes no command and no close until the
  // job has ended. The printing window stays usable for its Cancel button.
  m_pFrame->SetBusy(true);
  m_pFrame->setEnabled(false);
  progress.setEnabled(true);
  const PrintJobResult result = m_pView->PrintReport(nReportKind, target);
  progress.hide();
  m_pFrame->setEnabled(true);
  m_pFrame->SetBusy(false);
  if (result.outcome == PrintOutcome::refused) {
    QMessageBox box(QMessageBox::Warning, kAppTitle, kCouldNotStartPrintJob, QMessageBox::Ok,
                    m_pFrame.get());
    box.exec();
  }
  return result;
}

} // namespace wyn
