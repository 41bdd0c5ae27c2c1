// SPDX-License-Identifier: MIT
// The application: start-up on the command-line path, the main window, the
// About box and the print commands. Start-up runs in two steps so that a
// path that opens nothing ends the program before any window system is
// touched: PrepareInstance needs no toolkit, InitInstance needs the
// QApplication.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

class QWidget;

#include "app/desktop_integration.h"
#include "app/print_choices.h"
#include "view/print_loop.h"

namespace wyn {

class CMainFrame;
class CPrintProgressDialog;
class CWynPrintDoc;
class CWynPrintView;

// The two messages the program can show, with their caption.
constexpr const char* kAppTitle = "WYN Print";
constexpr const char* kCouldNotStartPrintJob = "Could not start print job.";

class CWynPrintApp : public QObject {
  Q_OBJECT
public:
  struct Options {
    std::string strSettingsPath;  // empty: the user's profile
    bool bRegisterDesktop = true; // register the bill type for this user
    bool bTraceStartup = false;   // after the first paint, report the time and quit
  };

  explicit CWynPrintApp(Options options);
  ~CWynPrintApp() override;

  enum class StartStep {
    showWindow,          // InitInstance shows the main window
    showSettingsFailure, // InitInstance shows the settings failure and quits
    quit,                // nothing to show: the program ends with exit code 0
  };

  // Creates the document with its settings and opens the path the
  // command-line tail names (an empty document when the tail is empty).
  // strCurrentDir is the absolute folder relative paths are taken from.
  // The bill type is registered with the desktop once per start (failures
  // are ignored): here when no main window will show; otherwise right after
  // the summary's first paint, so that it does not hold the window up, or
  // at ExitInstance if the window was never painted.
  StartStep PrepareInstance(const std::string& strTail, const std::string& strCurrentDir);

  // Needs the QApplication. Shows what PrepareInstance decided: the main
  // window (returns true: run the event loop) or the settings failure
  // message (returns false once it is closed).
  bool InitInstance();
  // Ends the start: registers the bill type if that is still to be done.
  // The exit code: 0 in every path.
  int ExitInstance();

  CWynPrintDoc* GetDocument() const { return m_pDoc.get(); }
  CWynPrintView* GetView() const { return m_pView.get(); }
  CMainFrame* GetMainFrame() const { return m_pFrame.get(); }
  const DesktopRegistrationResult& GetRegistration() const { return m_registration; }

  // Runs a menu command by its id.
  void OnCommand(int nCommand);
  // Shows the About box modally.
  void OnAppAbout();
  // Prints a report on the current printer, with the main window disabled
  // and the printing window showing; a refused job shows "Could not start
  // print job.". Without a default printer the toolkit's print dialog is
  // shown first (PrintWithDialog).
  PrintJobResult OnPrint(int nReportKind);
  // The job on what the toolkit's print dialog chooses: the dialog opens in
  // the report's orientation with ReportPdfPath as its file; accepted, the
  // job runs as OnPrint runs it on the PDF file or the printer chosen (a PDF
  // file carries the report's title and the bill as BASE.json, as
  // `wynprint-cli render` writes it; a printer gets the dialog's copies,
  // collation and two-sided printing); cancelled, nothing is printed or
  // shown (outcome notPrepared).
  PrintJobResult PrintWithDialog(int nReportKind, CPrintProgressDialog& progress);
  // The PDF file the print dialog offers for a report of the open bill:
  // BASE-KIND.pdf in the user's documents folder, which is created when
  // missing so that the dialog can write there.
  std::string ReportPdfPath(int nReportKind) const;

  // Runs the print dialog modally and returns its result (QDialog::Accepted
  // or Rejected); QDialog::exec unless a test puts its own in place.
  using PrintDialogRunner = wyn::PrintDialogRunner;
  void SetPrintDialogRunner(PrintDialogRunner runner) { m_runPrintDialog = std::move(runner); }
  // The job part of OnPrint on a target of the caller's; progress is the
  // printing window the target reports to, hidden when the job ends.
  PrintJobResult RunPrint(int nReportKind, PrintTarget& target, QWidget& progress);

private:
  void OnFirstPaint();
  // The desktop registration of Options::bRegisterDesktop, once.
  void RegisterDesktop();

  Options m_options;
  StartStep m_step = StartStep::quit;
  DesktopRegistrationResult m_registration;
  bool m_bRegistrationDone = false;
  std::unique_ptr<CWynPrintDoc> m_pDoc;
  std::unique_ptr<CWynPrintView> m_pView;
  std::unique_ptr<CMainFrame> m_pFrame;
  PrintDialogRunner m_runPrintDialog;
};

} // namespace wyn
