// SPDX-License-Identifier: MIT
// Start-up of the application: what it shows, and the one message of its
// own framework kind it can show at start.
#include "app/wynprint_app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

#include <QAccessible>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "app/print_progress.h"
#include "app/view_widget.h"
#include "app_test_util.h"
#include "document/bill_json.h"
#include "document/open_messages.h"
#include "document/wynprint_doc.h"
#include "platform/crt.h"
#include "draw/print_target.h"
#include "draw/recording_dc.h"
#include "view/summary.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;

// Every test here gets a temporary folder whose billing.ini enables ZANIP, and many tests copy the
// example month into it; MakeApp builds an application over any settings file with desktop
// registration turned off, so these apps never write desktop entries.
class WynPrintAppTest : public testing::Test {
protected:
  // QtApp must run before any widget is built; it makes the offscreen QApplication on the first
  // test and returns the same one afterwards.
  void SetUp() override {
    test::QtApp();
    // Tests that need other settings overwrite this file or point MakeApp at another one.
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
  }
  std::unique_ptr<CWynPrintApp> MakeApp(const std::string& settings) {
    CWynPrintApp::Options options;
    options.strSettingsPath = settings;
    options.bRegisterDesktop = false;
    return std::make_unique<CWynPrintApp>(options);
  }
  test::TempDir m_dir;
};

TEST_F(WynPrintAppTest, BadSettingsShowTheFrameworkMessage) {
  // This Last value is one the settings reader refuses, as the ASSERT_ANY_THROW below confirms.
  test::WriteFile(m_dir.Path("bad.ini"), "[Auto]\nLast=01/13/1990\n");
  // The settings must really be refused, or this test shows nothing.
  ASSERT_ANY_THROW(CWynPrintDoc doc(m_dir.Path("bad.ini")));
  auto app = MakeApp(m_dir.Path("bad.ini"));
  // PrepareInstance only reports the failure; the message itself is shown later, by InitInstance.
  EXPECT_EQ(app->PrepareInstance("Jul13.mbf", m_dir.Get().string()),
            CWynPrintApp::StartStep::showSettingsFailure);
  test::ShownMessage box;
  // The box is modal, so InitInstance would block inside it. The single-shot timer armed here
  // fires in that box's own event loop and accepts it, so it must be armed before InitInstance is
  // called.
  test::AcceptNextMessageBox(box);
  // After the settings failure there is no main frame, and ExitInstance still returns 0.
  EXPECT_FALSE(app->InitInstance());
  EXPECT_EQ(box.title, "WYN Print");
  EXPECT_EQ(box.text, "Failed to create empty document.");
  EXPECT_EQ(app->GetMainFrame(), nullptr);
  EXPECT_EQ(app->ExitInstance(), 0);
}

// m_dir holds only billing.ini, so no month named Jul13 can be opened, and PrepareInstance answers
// quit.
TEST_F(WynPrintAppTest, NeitherFileMeansNoWindow) {
  auto app = MakeApp(m_dir.Path("billing.ini"));
  EXPECT_EQ(app->PrepareInstance("Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::quit);
  EXPECT_FALSE(app->InitInstance());
  EXPECT_EQ(app->GetMainFrame(), nullptr);
  // No window and no message box is left behind.
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(WynPrintAppTest, ArchiveAloneOpensTheMonth) {
  // The path may name either file of the pair; only the archive is there.
  fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "x.txt");
  test::WriteFile(m_dir.Path("Jul13.iuf"), "");
  auto app = MakeApp(m_dir.Path("billing.ini"));
  // The argument comes wrapped in double quotes; the path name checked below has none, so
  // PrepareInstance strips them.
  EXPECT_EQ(app->PrepareInstance("\"Jul13.mbf\"", m_dir.Get().string()),
            CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app->InitInstance());
  EXPECT_EQ(app->GetDocument()->GetPathName(), m_dir.Path("Jul13.mbf"));
  EXPECT_EQ(app->GetMainFrame()->windowTitle().toStdString(), "Jul13.mbf - WYN Print");
}

// A tail of only blanks counts as no path: the window still shows, with no bill behind it.
TEST_F(WynPrintAppTest, WithoutPathTheSummarySaysThereIsNoBill) {
  auto app = MakeApp(m_dir.Path("billing.ini"));
  EXPECT_EQ(app->PrepareInstance("   ", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app->InitInstance());
  EXPECT_EQ(app->GetDocument()->m_pBill, nullptr);
  // With a null bill, SummaryRows gives exactly one row.
  const auto rows = SummaryRows(nullptr, *app->GetDocument()->m_pSettings);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].strText, "No bill open");
}

// The bill type is registered with the desktop once per start, out of the
// way of the first paint: right after it when the window shows, at once when
// nothing will show, at exit when the window was never painted.
class DesktopRegistrationTest : public WynPrintAppTest {
protected:
  // XDG_DATA_HOME and XDG_CONFIG_HOME are moved into m_dir so that Registered() sees what
  // registration writes. PATH points at a folder that does not exist, so no helper program can be
  // found or started.
  void SetUp() override {
    WynPrintAppTest::SetUp();
    fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "Jul13.mbf");
    setenv("XDG_DATA_HOME", m_dir.Path("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_dir.Path("config").c_str(), 1);
    // No update-mime-database to start.
    m_savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Because setenv changes the whole test process, TearDown must put the saved PATH back.
    setenv("PATH", m_dir.Path("no-programs").c_str(), 1);
  }
  // This undoes SetUp's environment for the fixtures that run after it in the same process.
  void TearDown() override {
    setenv("PATH", m_savedPath.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
  // bRegisterDesktop keeps the default of Options; since Registered() turns true in these tests,
  // that default registers.
  std::unique_ptr<CWynPrintApp> MakeRegisteringApp() {
    CWynPrintApp::Options options;
    options.strSettingsPath = m_dir.Path("billing.ini");
    return std::make_unique<CWynPrintApp>(options);
  }
  // All three files must exist; any one alone does not count as registered.
  bool Registered() const {
    return fs::exists(m_dir.Path("data/applications/wynprint.desktop")) &&
           fs::exists(m_dir.Path("data/mime/packages/wynprint.xml")) &&
           fs::exists(m_dir.Path("config/mimeapps.list"));
  }
  std::string m_savedPath;
};

TEST_F(DesktopRegistrationTest, WaitsForTheFirstPaintOfTheSummary) {
  bool bPainted = false;
  auto app = MakeRegisteringApp();
  ASSERT_EQ(app->PrepareInstance("Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  // A window is going to show, so PrepareInstance defers the registration.
  EXPECT_FALSE(Registered());
  ASSERT_TRUE(app->InitInstance());
  EXPECT_FALSE(Registered()) << "registered before the window was painted";
  // The connection is made after InitInstance; that is early enough, because the first paint only
  // happens while events are processed in the loop below.
  QObject::connect(app->GetMainFrame()->GetViewWidget(), &CViewWidget::firstPainted,
                   [&bPainted] { bPainted = true; });
  // At most 200 rounds of at least 10 ms each, which is two seconds or more; the loop leaves early
  // once both the paint and the registration have happened.
  for (int i = 0; i < 200 && !(bPainted && Registered()); ++i)
    test::ProcessEventsFor(10);
  EXPECT_TRUE(bPainted);
  EXPECT_TRUE(Registered());
  EXPECT_TRUE(app->GetRegistration().bDesktopEntryWritten);
  EXPECT_TRUE(app->GetRegistration().errors.empty());
  // Once per start: exit finds it done.
  fs::remove(m_dir.Path("data/applications/wynprint.desktop"));
  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_FALSE(fs::exists(m_dir.Path("data/applications/wynprint.desktop")));
}

TEST_F(DesktopRegistrationTest, WithoutWindowItHappensAtOnce) {
  auto missing = MakeRegisteringApp();
  // Aug13.mbf does not exist and quit is the answer, so the registration must already have
  // happened inside PrepareInstance.
  ASSERT_EQ(missing->PrepareInstance("Aug13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::quit);
  EXPECT_TRUE(Registered()) << "no bill to show";

  // The first app's output is cleared so that the check at the end sees only what the second app
  // wrote.
  fs::remove_all(m_dir.Path("data"));
  fs::remove_all(m_dir.Path("config"));
  test::WriteFile(m_dir.Path("bad.ini"), "[Auto]\nLast=01/13/1990\n");
  CWynPrintApp::Options options;
  options.strSettingsPath = m_dir.Path("bad.ini");
  // This app registers by default and has bad settings, so the files must appear before any
  // message is shown.
  CWynPrintApp badSettings(options);
  ASSERT_EQ(badSettings.PrepareInstance("Jul13.mbf", m_dir.Get().string()),
            CWynPrintApp::StartStep::showSettingsFailure);
  EXPECT_TRUE(Registered()) << "before the settings failure message";
}

// No events run between InitInstance and ExitInstance, so the window never paints and the deferred
// registration falls to ExitInstance.
TEST_F(DesktopRegistrationTest, WindowNeverPaintedRegistersAtExit) {
  auto app = MakeRegisteringApp();
  ASSERT_EQ(app->PrepareInstance("Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app->InitInstance());
  EXPECT_FALSE(Registered());
  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_TRUE(Registered());
}

// A month of short calls, several connections pages long.
std::string LongBill() {
  // The first line is the bill's header and the second the account line; the call lines follow.
  std::string bill = "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n"
                     "Mr J Smith  | Account 1234\n";
  // Day is 1 + i/12 and hour is i%12 + 8, so 12 calls fall on each day from 08 to 19 o'clock, and
  // the 300 lines span days 01 to 25: i=13 gives day 02 at 09:00, and i=299 gives day 25 at 19:00.
  for (int i = 0; i < 300; ++i)
    bill += FormatC("Mon %02d Jul 13 %02d:%02d     1 dialup   cheap     0.01\n", 1 + i / 12, i % 12 + 8, 0);
  return bill;
}

// Presses the print dialog's Print button, as a person does (the dialog
// checks the file it is to write only then).
void ClickPrint(QPrintDialog& dialog) {
  // The print dialog's first QDialogButtonBox holds its Ok button, which acts as the Print button.
  auto* pButtons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(pButtons, nullptr);
  ASSERT_NE(pButtons->button(QDialogButtonBox::Ok), nullptr);
  // The ASSERTs return from this void function before the click when the button is missing.
  pButtons->button(QDialogButtonBox::Ok)->click();
}

// A desk without a printer: no CUPS server to ask, a home of the test's own.
class NoPrinterTest : public WynPrintAppTest {
protected:
  // CUPS_SERVER names a socket with no listener, and PRINTER and LPDEST are cleared, so no
  // destination is known. HOME is moved into m_dir, with XDG_CONFIG_HOME unset so configuration
  // follows HOME, and the offered file lands under m_dir/Documents.
  void SetUp() override {
    WynPrintAppTest::SetUp();
    fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "Jul13.mbf");
    setenv("CUPS_SERVER", m_dir.Path("no-cups.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", m_dir.Get().c_str(), 1);
    // Every test of this fixture starts with the Jul13 window shown.
    m_app = MakeApp(m_dir.Path("billing.ini"));
    ASSERT_EQ(m_app->PrepareInstance("Jul13.mbf", m_dir.Get().string()),
              CWynPrintApp::StartStep::showWindow);
    ASSERT_TRUE(m_app->InitInstance());
  }
  // The print dialog is answered as a person would: accepted or cancelled
  // once it runs; what it offered is kept.
  void AnswerDialog(bool bAccept) {
    // The runner records what the dialog was preset with before it runs. The zero-delay timer can
    // only fire inside dialog.exec()'s own loop, so the answer comes while the dialog is open;
    // with the dialog as the timer's context, the answer is dropped if the dialog is destroyed
    // first.
    m_app->SetPrintDialogRunner([this, bAccept](QPrintDialog& dialog) {
      ++m_nDialogs;
      m_strOfferedFile = dialog.printer()->outputFileName().toStdString();
      m_offeredOrientation = dialog.printer()->pageLayout().orientation();
      m_bOfferedPdf = dialog.printer()->outputFormat() == QPrinter::PdfFormat;
      QTimer::singleShot(0, &dialog, [&dialog, bAccept] {
        if (bAccept)
          ClickPrint(dialog);
        else
          dialog.reject();
      });
      // exec's result goes back to the application just as a real run's would.
      return dialog.exec();
    });
  }
  // This is where the offered PDF is expected: the Documents folder of the HOME set in SetUp.
  std::string Documents(const std::string& name) const { return m_dir.Path("Documents/" + name); }

  std::unique_ptr<CWynPrintApp> m_app;
  // This counts the runner's calls, so each OnPrint can be checked to open exactly one dialog.
  int m_nDialogs = 0;
  std::string m_strOfferedFile;
  QPageLayout::Orientation m_offeredOrientation = QPageLayout::Portrait;
  bool m_bOfferedPdf = false;
};

// The dialog's PDF is written as `wynprint-cli render` writes one: its
// title, the creator and the bill it was printed from, as BASE.json.
TEST_F(NoPrinterTest, PrintDialogOffersAPdfAndPrintsTheReportThere) {
  // The file name offered, the page orientation and the PDF title differ for each report kind.
  struct Case {
    ReportKind nKind;
    const char* szFile;
    QPageLayout::Orientation orientation;
    const char* szTitle;
  };
  const Case cases[] = {
      {reportInvoice, "Jul13-invoice.pdf", QPageLayout::Portrait, "Invoice for July 2013"},
      {reportMonthGraph, "Jul13-month.pdf", QPageLayout::Landscape, "Graph of Connections for July 2013"},
      {reportConnections, "Jul13-connections.pdf", QPageLayout::Portrait, "Connection Charges for July 2013"},
  };
  // The pdfinfo and pdfdetach checks run only when those tools are found; otherwise the test is
  // marked skipped at the end.
  const bool bPdfInfo = test::RunCommand("command -v pdfinfo").exitCode == 0;
  const bool bPdfDetach = test::RunCommand("command -v pdfdetach").exitCode == 0;
  const CWynPrintDoc& doc = *m_app->GetDocument();
  // The JSON is built from the open document once; each PDF's attachment must equal it byte for
  // byte.
  const std::string json = BillJsonText(doc.GetPathName(), doc.GetOpenResult(), *doc.m_pBill);
  // One runner serves all three cases, each accepting the dialog.
  AnswerDialog(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szFile);
    const int nDialogsBefore = m_nDialogs;
    const PrintJobResult result = m_app->OnPrint(c.nKind);
    EXPECT_EQ(m_nDialogs, nDialogsBefore + 1);
    EXPECT_TRUE(m_bOfferedPdf);
    EXPECT_EQ(m_strOfferedFile, Documents(c.szFile));
    EXPECT_EQ(m_offeredOrientation, c.orientation);
    EXPECT_EQ(result.outcome, PrintOutcome::completed);
    // Each report of this month fits on one page.
    EXPECT_EQ(result.nPages, 1u);
    const std::string pdf = test::ReadFile(Documents(c.szFile));
    // A PDF file starts with the five bytes %PDF-.
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    if (bPdfInfo) {
      const std::string info = test::RunCommand("pdfinfo " + test::ShellQuote(Documents(c.szFile))).out;
      // pdfinfo pads each field name to a fixed column, so the exact spacing is part of the match.
      EXPECT_NE(info.find("Title:           " + std::string(c.szTitle) + "\n"), std::string::npos) << info;
      EXPECT_NE(info.find("Creator:         WYN Print 2.1\n"), std::string::npos) << info;
      EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
      double width = 0;
      double height = 0;
      // For the Page size line, width > height must hold exactly when the case is landscape: the
      // month graph's page is wider than tall, the other two are taller than wide.
      const size_t at = info.find("Page size:");
      ASSERT_NE(at, std::string::npos) << info;
      ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2) << info;
      EXPECT_EQ(width > height, c.orientation == QPageLayout::Landscape) << info;
    }
    if (bPdfDetach) {
      const std::string pdf = test::ShellQuote(Documents(c.szFile));
      // There is exactly one embedded file, and it is named after the bill with a .json extension.
      EXPECT_EQ(test::RunCommand("pdfdetach -list " + pdf).out, "1 embedded files\n1: Jul13.json\n");
      test::TempDir out;
      // The attachment is saved into a temporary folder to compare its bytes.
      ASSERT_EQ(test::RunCommand("pdfdetach -saveall -o " + test::ShellQuote(out.Get().string()) + " " + pdf)
                    .exitCode,
                0);
      EXPECT_EQ(test::ReadFile(out.Path("Jul13.json")), json);
    }
  }
  // The skip comes after all cases have run, so the other checks still count while the missing
  // tools are reported.
  if (!bPdfInfo || !bPdfDetach)
    GTEST_SKIP() << "the PDFs' title, creator and attachment were not read: poppler-utils is not installed";
  // Nothing but the report's file was left in the folder.
  std::vector<std::string> files;
  // directory_iterator's order is unspecified, so the names are sorted before they are compared.
  for (const auto& entry : fs::directory_iterator(m_dir.Get() / "Documents"))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Jul13-connections.pdf", "Jul13-invoice.pdf", "Jul13-month.pdf"}));
  EXPECT_TRUE(m_app->GetMainFrame()->isEnabled());
}

TEST_F(NoPrinterTest, CancelledDialogPrintsNothingAndSaysNothing) {
  AnswerDialog(false);
  bool bOtherModal = false;
  // Every 10 ms this looks for a modal window other than the print dialog; any such window is
  // recorded and closed, so a stray message fails the test instead of blocking it.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* pModal = QApplication::activeModalWidget();
    if (pModal && !qobject_cast<QPrintDialog*>(pModal)) {
      bOtherModal = true;
      pModal->close();
    }
  });
  timer.start(10);
  // Three report kinds, each cancelled in its dialog; notPrepared with zero pages is the result
  // every time.
  for (int nKind : {reportInvoice, reportConnections, reportYearGraph}) {
    const PrintJobResult result = m_app->OnPrint(nKind);
    EXPECT_EQ(result.outcome, PrintOutcome::notPrepared) << nKind;
    EXPECT_EQ(result.nPages, 0u);
  }
  // This gives the watching timer a few more ticks to catch a message shown after the last OnPrint
  // returned.
  test::ProcessEventsFor(30);
  EXPECT_EQ(m_nDialogs, 3);
  EXPECT_FALSE(bOtherModal);
  EXPECT_TRUE(fs::is_empty(m_dir.Get() / "Documents"));
  EXPECT_TRUE(m_app->GetMainFrame()->isEnabled());
}

TEST_F(NoPrinterTest, ExistingFileIsReplacedOnlyWhenConfirmed) {
  fs::create_directories(m_dir.Get() / "Documents");
  // The existing file holds "kept", so a file that was not replaced can be told from a new PDF.
  test::WriteFile(Documents("Jul13-invoice.pdf"), "kept");
  // No comes first; since No leaves the file as it was, the Yes round still meets an existing
  // file.
  for (const bool bReplace : {false, true}) {
    SCOPED_TRACE(bReplace);
    std::string question;
    m_app->SetPrintDialogRunner([&](QPrintDialog& dialog) {
      // The dialog asks before it takes a file that exists; the person
      // answers, and after a No cancels the dialog.
      QTimer::singleShot(0, &dialog, [&] {
        // ClickPrint runs after this timer is armed and opens the question box modally; the 50 ms
        // timer then fires inside that box's loop and answers it. A further 50 ms later the dialog
        // is rejected if it is still open, which is the case after a No.
        QTimer::singleShot(50, &dialog, [&] {
          if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            question = pBox->text().toStdString();
            pBox->button(bReplace ? QMessageBox::Yes : QMessageBox::No)->click();
          }
          // After Yes the dialog has accepted and is hidden, so the reject is skipped.
          QTimer::singleShot(50, &dialog, [&] {
            if (dialog.isVisible())
              dialog.reject();
          });
        });
        // ClickPrint blocks in the question box, which is why the answering timer has to be armed
        // before it.
        ClickPrint(dialog);
      });
      return dialog.exec();
    });
    const PrintJobResult result = m_app->OnPrint(reportInvoice);
    EXPECT_NE(question.find("already exists"), std::string::npos) << question;
    if (bReplace) {
      EXPECT_EQ(result.outcome, PrintOutcome::completed);
      EXPECT_EQ(test::ReadFile(Documents("Jul13-invoice.pdf")).compare(0, 5, "%PDF-"), 0);
    } else {
      EXPECT_EQ(result.outcome, PrintOutcome::notPrepared);
      EXPECT_EQ(test::ReadFile(Documents("Jul13-invoice.pdf")), "kept");
    }
  }
}

TEST_F(NoPrinterTest, CancelledFileJobLeavesTheFileAsItWas) {
  // A month several pages long, whose connections list was printed before.
  fs::create_directories(m_dir.Get() / "long");
  // This bill is long enough that the connections list runs to several pages.
  test::WriteFile(m_dir.Path("long/Jul13.mbf"), LongBill());
  auto app = MakeApp(m_dir.Path("billing.ini"));
  ASSERT_EQ(app->PrepareInstance("long/Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app->InitInstance());
  fs::create_directories(m_dir.Get() / "Documents");
  // "kept" stands for the output of an earlier print, which the cancel must leave intact.
  test::WriteFile(Documents("Jul13-connections.pdf"), "kept");
  // The person lets the dialog replace the file...
  app->SetPrintDialogRunner([](QPrintDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&dialog] {
      QTimer::singleShot(50, &dialog, [] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          pBox->button(QMessageBox::Yes)->click();
      });
      ClickPrint(dialog);
    });
    return dialog.exec();
  });
  // ... and cancels the job in the printing window at its second page.
  std::vector<std::string> labels;
  // A zero-delay timer runs on every pass of whichever event loop is active during OnPrint,
  // including those the print job runs.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    for (QWidget* pWindow : QApplication::topLevelWidgets()) {
      auto* pProgress = qobject_cast<CPrintProgressDialog*>(pWindow);
      // It acts only once, the first time the progress window is visible and shows Page 2; the
      // labels vector being non-empty marks that it has acted.
      if (!labels.empty() || !pProgress || !pProgress->isVisible() || pProgress->GetPageLabel()->text() != "Page 2")
        continue;
      // The labels are kept before the click, since the window may close once the job stops.
      for (const QLabel* pLabel : pProgress->findChildren<QLabel*>())
        labels.push_back(pLabel->text().toStdString());
      QTest::mouseClick(pProgress->GetCancelButton(), Qt::LeftButton);
    }
  });
  timer.start(0);
  const PrintJobResult result = app->OnPrint(reportConnections);
  timer.stop();
  EXPECT_EQ(result.outcome, PrintOutcome::aborted);
  EXPECT_TRUE(result.bCancelled);
  // The progress window names the PDF destination and the file it writes.
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Printer: Print to File (PDF)"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Device: " + Documents("Jul13-connections.pdf")), labels.end());
  // The cancelled job leaves the earlier file's bytes untouched, and the listing below shows no
  // other file was left in Documents.
  EXPECT_EQ(test::ReadFile(Documents("Jul13-connections.pdf")), "kept");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(m_dir.Get() / "Documents"))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"Jul13-connections.pdf"});
  EXPECT_TRUE(app->GetMainFrame()->isEnabled());
}

// A printer that keeps nothing and tells the test about each page.
class FakePrinter : public PrintTarget {
public:
  // The progress dialog is held by reference and must outlive the printer.
  explicit FakePrinter(CPrintProgressDialog& progress) : m_progress(progress) {}
  bool HasPrinter() const override { return true; }
  void SetOrientation(int nOrientation) override { m_nOrientation = nOrientation; }
  int GetOrientation() const override { return m_nOrientation; }
  // Every page gets the same printable area of 1980 by 2870, whatever the orientation.
  PageExtent PrintableArea(int) const override { return {1980, 2870}; }
  bool CreateDC() override { return true; }
  CDC* GetDC() override { return &m_dc; }
  // The name is recorded; a false m_bAccept makes the job refused, as
  // RefusedJobShowsTheFrameworkMessage checks.
  bool StartJob(const std::string& strJobName) override {
    m_strJobName = strJobName;
    return m_bAccept;
  }
  // onPage runs at the start of each page, in the middle of the job, so a test can check the
  // window's state there, press Cancel, or throw.
  bool StartPage(unsigned nPage) override {
    if (onPage)
      onPage(nPage);
    return true;
  }
  bool EndPage() override { return true; }
  // EndJob and AbortJob only set flags, so a test can tell a finished job from an aborted one.
  bool EndJob() override {
    m_bEnded = true;
    return true;
  }
  void AbortJob() override { m_bAborted = true; }
  // Cancel is read from the progress dialog, so pressing its button is what stops the job.
  bool CancelRequested() override { return m_progress.CancelRequested(); }
  void ShowProgress(const std::string& strJobName, unsigned nPage) override {
    // The page is shown with a fixed printer name and device pair.
    m_progress.ShowPage(strJobName, {"test", "testfile:/jobs"}, nPage);
  }

  // If onPage is left empty, StartPage calls nothing.
  std::function<void(unsigned)> onPage;
  bool m_bAccept = true;
  bool m_bEnded = false;
  bool m_bAborted = false;
  std::string m_strJobName;

private:
  CPrintProgressDialog& m_progress;
  // Drawing goes into a recording DC, and nothing is printed.
  CRecordingDC m_dc;
  int m_nOrientation = 0;
};

// Each test gets a several-page Jul13.mbf with its window shown; 20 ms of events let the new
// window settle before a job runs.
class PrintJobTest : public WynPrintAppTest {
protected:
  void SetUp() override {
    WynPrintAppTest::SetUp();
    test::WriteFile(m_dir.Path("Jul13.mbf"), LongBill());
    m_app = MakeApp(m_dir.Path("billing.ini"));
    ASSERT_EQ(m_app->PrepareInstance("Jul13.mbf", m_dir.Get().string()),
              CWynPrintApp::StartStep::showWindow);
    ASSERT_TRUE(m_app->InitInstance());
    test::ProcessEventsFor(20);
  }
  std::unique_ptr<CWynPrintApp> m_app;
};

TEST_F(PrintJobTest, WindowIsDisabledAndProgressShownWhileTheJobRuns) {
  CMainFrame* pFrame = m_app->GetMainFrame();
  CPrintProgressDialog progress(pFrame);
  FakePrinter printer(progress);
  std::vector<std::string> pages;
  // The checks run on every page: while the job runs, the frame is disabled and the progress
  // window is visible with Cancel enabled.
  printer.onPage = [&](unsigned nPage) {
    EXPECT_FALSE(pFrame->isEnabled()) << nPage;
    EXPECT_TRUE(progress.isVisible()) << nPage;
    EXPECT_TRUE(progress.GetCancelButton()->isEnabled()) << nPage;
    pages.push_back(progress.GetPageLabel()->text().toStdString());
    // The window cannot be closed in the middle of a job.
    pFrame->close();
    EXPECT_TRUE(pFrame->isVisible());
  };
  const PrintJobResult result = m_app->RunPrint(reportConnections, printer, progress);
  EXPECT_EQ(result.outcome, PrintOutcome::completed);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_EQ(pages[0], "Page 1");
  EXPECT_EQ(pages[1], "Page 2");
  // The job is named after the bill's file name.
  EXPECT_EQ(printer.m_strJobName, "Jul13.mbf");
  EXPECT_TRUE(printer.m_bEnded);
  EXPECT_TRUE(pFrame->isEnabled());
  // After the job, the frame is enabled again and the progress window is hidden.
  EXPECT_FALSE(progress.isVisible());
}

TEST_F(PrintJobTest, CancelAbortsTheJob) {
  CPrintProgressDialog progress(m_app->GetMainFrame());
  FakePrinter printer(progress);
  unsigned nLastPage = 0;
  // Cancel is pressed as page 2 starts; RunPrint sees it through CancelRequested, so no third page
  // starts.
  printer.onPage = [&](unsigned nPage) {
    nLastPage = nPage;
    if (nPage == 2)
      QTest::mouseClick(progress.GetCancelButton(), Qt::LeftButton);
  };
  const PrintJobResult result = m_app->RunPrint(reportConnections, printer, progress);
  EXPECT_EQ(result.outcome, PrintOutcome::aborted);
  EXPECT_TRUE(result.bCancelled);
  EXPECT_EQ(nLastPage, 2u);
  // The job was aborted and never ended.
  EXPECT_TRUE(printer.m_bAborted);
  EXPECT_FALSE(printer.m_bEnded);
  EXPECT_TRUE(m_app->GetMainFrame()->isEnabled());
}

TEST_F(PrintJobTest, WindowComesBackWhenTheJobFails) {
  CMainFrame* pFrame = m_app->GetMainFrame();
  CPrintProgressDialog progress(pFrame);
  FakePrinter printer(progress);
  // The exception leaves StartPage of page 2 and goes out of RunPrint; even so, the frame is
  // enabled again, the progress window is hidden and the job is aborted.
  printer.onPage = [&](unsigned nPage) {
    if (nPage == 2)
      throw std::runtime_error("the device went away");
  };
  EXPECT_THROW(m_app->RunPrint(reportConnections, printer, progress), std::runtime_error);
  EXPECT_TRUE(pFrame->isEnabled());
  EXPECT_FALSE(progress.isVisible());
  EXPECT_TRUE(printer.m_bAborted);
  // The window takes commands and a close again.
  pFrame->close();
  // Now that no job is running, the close takes effect.
  EXPECT_FALSE(pFrame->isVisible());
}

TEST_F(PrintJobTest, RefusedJobShowsTheFrameworkMessage) {
  CPrintProgressDialog progress(m_app->GetMainFrame());
  FakePrinter printer(progress);
  // StartJob returns false, so no page is ever started.
  printer.m_bAccept = false;
  test::ShownMessage box;
  test::AcceptNextMessageBox(box);
  const PrintJobResult result = m_app->RunPrint(reportInvoice, printer, progress);
  EXPECT_EQ(result.outcome, PrintOutcome::refused);
  EXPECT_EQ(box.title, "WYN Print");
  EXPECT_EQ(box.text, "Could not start print job.");
  EXPECT_FALSE(progress.isVisible());
}

// The framework's messages keep their text as the box's first line; below it
// and on standard error they name what caused them.
TEST_F(WynPrintAppTest, BadSettingsMessageNamesTheFileTheKeyAndTheValue) {
  // This Last value also carries a time of day, and the settings refuse it.
  test::WriteFile(m_dir.Path("bad.ini"), "[Auto]\nLast=01/13/1990 06:00\n");
  auto app = MakeApp(m_dir.Path("bad.ini"));
  ASSERT_EQ(app->PrepareInstance("Jul13.mbf", m_dir.Get().string()),
            CWynPrintApp::StartStep::showSettingsFailure);
  // The detail names the settings file, the section, the key, the value as written, and the form a
  // date must have.
  const std::string detail = m_dir.Path("bad.ini") + ": [Auto] Last = 01/13/1990 06:00 is not a date (dd/mm/yyyy, 1970 or later)";
  test::ShownMessage box;
  test::AcceptNextMessageBox(box);
  // Capture starts after the box is armed and before InitInstance, so it takes everything written
  // to file descriptor 2 while the message is shown.
  test::StderrCapture err;
  EXPECT_FALSE(app->InitInstance());
  EXPECT_EQ(box.text, "Failed to create empty document.");
  EXPECT_EQ(box.informative, detail);
  // Standard error gets two lines, each beginning with wynprint: first the framework text, then
  // the same detail the box shows.
  EXPECT_NE(err.Text().find("wynprint: Failed to create empty document.\nwynprint: " + detail + "\n"),
            std::string::npos)
      << err.Text();
}

// What the command-line tool warns about an opened month, the desktop
// program says on standard error, in the same words.
TEST_F(WynPrintAppTest, OpenWarningsGoToStandardError) {
  // Each case gives the file written, the path the program is started with, and a part of the
  // warning that must appear.
  const struct {
    const char* szName;
    const char* szFile;  // written under this name
    std::string content;
    const char* szOpen;  // the path the program is started with
    const char* szWarning;
  } cases[] = {
      {"random bytes", "r/Jul13.mbf", std::string("\x8f\x01\xff\x13\x00\x7f\xc3\x28 z", 11), "r/Jul13.mbf",
       "r/Jul13.mbf: no line or amount of a bill was recognised in it (is it a bill text?)"},
      {"empty file", "e/Jul13.mbf", "", "e/Jul13.mbf",
       "e/Jul13.mbf: no line or amount of a bill was recognised in it (is it a bill text?)"},
      {"text that is no bill", "t/Jul13.mbf", "Dear J,\nsee you on Tuesday.\n", "t/Jul13.mbf",
       "t/Jul13.mbf: no line or amount of a bill was recognised in it (is it a bill text?)"},
      {"neither .mbf nor .iuf", "n/Jul13.mbf", test::ReadFile(WYN_SOURCE_DIR "/examples/Jul13.mbf"), "n/Jul13.txt",
       "n/Jul13.txt names neither a .mbf nor a .iuf file; read "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szName);
    // Each case gets a subfolder of its own, so the cases cannot see each other's files.
    fs::create_directories(fs::path(m_dir.Path(c.szFile)).parent_path());
    test::WriteFile(m_dir.Path(c.szFile), c.content);
    auto app = MakeApp(m_dir.Path("billing.ini"));
    // Capture starts before PrepareInstance, since the warnings are written while the month is
    // opened; InitInstance is never called here.
    test::StderrCapture err;
    ASSERT_EQ(app->PrepareInstance(c.szOpen, m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
    const CWynPrintDoc& doc = *app->GetDocument();
    // OpenWarnings gives the lines the command-line tool prints; each must reach standard error as
    // "wynprint: warning: " plus the line, and nothing else may appear there.
    const std::vector<std::string> warnings = OpenWarnings(doc.GetPathName(), doc.GetOpenResult());
    ASSERT_FALSE(warnings.empty());
    std::string expected;
    for (const std::string& warning : warnings)
      expected += "wynprint: warning: " + warning + "\n";
    EXPECT_EQ(err.Text(), expected);
    // The expected text must hold the full path, so the warning names the file by the folder it
    // was started from.
    EXPECT_NE(expected.find(m_dir.Path(c.szWarning)), std::string::npos) << expected;
  }
}

// The year graph that finds none of its months says so, as the
// command-line tool does, and is printed all the same.
TEST_F(WynPrintAppTest, YearGraphWithoutItsMonthsSaysSoOnStandardError) {
  // The bill lies in bills while the settings' Path points at the empty elsewhere folder, so the
  // year graph finds none of the year's months.
  fs::create_directories(m_dir.Get() / "bills");
  fs::create_directories(m_dir.Get() / "elsewhere");
  fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "bills" / "Jul13.mbf");
  test::WriteFile(m_dir.Path("billing.ini"), "[File]\nPath=" + m_dir.Path("elsewhere") + "\n[ZANIP]\nEnable=1\n");
  auto app = MakeApp(m_dir.Path("billing.ini"));
  ASSERT_EQ(app->PrepareInstance("bills/Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app->InitInstance());
  // CRecordingPrintTarget stands in for the printer, so these RunPrint calls reach no real device.
  CRecordingPrintTarget printer;
  CPrintProgressDialog progress(app->GetMainFrame());
  // The month graph is printed first and writes nothing; then the year graph warns and still
  // completes.
  for (const bool bYear : {false, true}) {
    test::StderrCapture err;
    EXPECT_EQ(app->RunPrint(bYear ? reportYearGraph : reportMonthGraph, printer, progress).outcome,
              PrintOutcome::completed);
    if (!bYear) {
      EXPECT_EQ(err.Text(), "");
      continue;
    }
    // The warning names the range of file names sought, the folder searched, and the setting and
    // file that chose it.
    EXPECT_EQ(err.Text(), "wynprint: warning: the year graph found none of the year's months (Jan13.mbf to "
                          "Dec13.iuf) in " + m_dir.Path("elsewhere") + "/, the bill folder of the settings "
                          "(Path in section [File] of " + m_dir.Path("billing.ini") + "); its bars are empty\n");
  }
}

// Without a Path in the settings the window's year graph reads the months
// beside the bill, wherever the program was started from.
TEST_F(WynPrintAppTest, YearGraphReadsTheMonthsBesideTheBill) {
  fs::create_directories(m_dir.Get() / "bills");
  fs::create_directories(m_dir.Get() / "started-here");
  for (const char* name : {"Jan13.mbf", "Jan13.iuf", "Jun13.mbf", "Jul13.mbf", "Aug13.mbf", "Aug13.iuf"})
    fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / name, m_dir.Get() / "bills" / name);
  // Reads the graph; says on standard error when no month was found.
  const auto yearGraph = [&](const std::string& ini, bool bMonthsFound) {
    // Each call rewrites the settings and starts a fresh app over them.
    test::WriteFile(m_dir.Path("billing.ini"), ini);
    auto app = MakeApp(m_dir.Path("billing.ini"));
    // The bill is given by absolute path from started-here, a folder with no months in it.
    EXPECT_EQ(app->PrepareInstance(m_dir.Path("bills/Jul13.mbf"), m_dir.Path("started-here")),
              CWynPrintApp::StartStep::showWindow);
    EXPECT_TRUE(app->InitInstance());
    CRecordingPrintTarget printer;
    CPrintProgressDialog progress(app->GetMainFrame());
    test::StderrCapture err;
    EXPECT_EQ(app->RunPrint(reportYearGraph, printer, progress).outcome, PrintOutcome::completed);
    // Standard error is empty exactly when months were found.
    EXPECT_EQ(err.Text().empty(), bMonthsFound) << err.Text();
    // The recorded drawing is returned so the runs can be compared.
    return printer.GetTrace();
  };
  // Without a Path the graph matches the one drawn with Path set to bills, so the months beside
  // the bill were read.
  const std::string beside = yearGraph("[ZANIP]\nEnable=1\n", true);
  EXPECT_EQ(beside, yearGraph("[File]\nPath=" + m_dir.Path("bills") + "\n[ZANIP]\nEnable=1\n", true));
  // A Path that is set is used as it is.
  EXPECT_NE(beside, yearGraph("[File]\nPath=" + m_dir.Path("started-here") + "\n[ZANIP]\nEnable=1\n", false));
}

// A printer that refuses the job is named, with the report and CUPS's reason.
TEST_F(WynPrintAppTest, RefusedJobNamesThePrinterAndTheReason) {
  // The example month is what the refused job prints.
  fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "Jul13.mbf");
  // No scheduler answers on this socket, so CUPS refuses to create the job.
  setenv("CUPS_SERVER", m_dir.Path("no-cups.sock").c_str(), 1);
  auto app = MakeApp(m_dir.Path("billing.ini"));
  ASSERT_EQ(app->PrepareInstance("Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app->InitInstance());
  CPrintProgressDialog progress(app->GetMainFrame());
  // The destination is a queue named office, and the job title is the one the refusal must name.
  const std::unique_ptr<CCupsPrinterTarget> pPrinter =
      CreatePrinterTarget(PrinterDestination{"office", ""}, &progress, "Invoice for July 2013");
  test::ShownMessage box;
  test::AcceptNextMessageBox(box);
  test::StderrCapture err;
  // Creating the job fails, so RunPrint answers refused and shows the framework message.
  EXPECT_EQ(app->RunPrint(reportInvoice, *pPrinter, progress).outcome, PrintOutcome::refused);
  // CUPS_SERVER is cleared straight away, as the environment is shared by every later test in the
  // process.
  unsetenv("CUPS_SERVER");
  EXPECT_EQ(box.text, "Could not start print job.");
  // The queue, the report and CUPS's reason; a queue that cannot be asked
  // says nothing of itself.
  const std::string prefix = "the printer office refused the job \"Invoice for July 2013\": ";
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // prefix.
  ASSERT_EQ(box.informative.rfind(prefix, 0), 0u) << box.informative;
  // More than three characters must follow the prefix, so some reason is given.
  EXPECT_GT(box.informative.size(), prefix.size() + 3) << box.informative;
  // The reason shown is the target's last error word for word, and standard error repeats the
  // box's two lines.
  EXPECT_EQ(box.informative.substr(prefix.size()), pPrinter->GetLastError());
  EXPECT_NE(err.Text().find("wynprint: Could not start print job.\nwynprint: " + box.informative + "\n"),
            std::string::npos)
      << err.Text();
}

// A screen reader finds the summary's rows: the first as the view's
// accessible name, the others as its description.
TEST_F(WynPrintAppTest, ScreenReaderReadsTheSummary) {
  fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "Jul13.mbf");
  // With ZANIP enabled, the description has a second line for the Internet bill; empty settings
  // drop it; with no path, the name says no bill is open and the description is empty.
  const struct {
    const char* szTail;
    const char* szIni;
    const char* szName;
    const char* szDescription;
  } cases[] = {
      {"Jul13.mbf", "[ZANIP]\nEnable=1\n", "Bill: July 2013",
       "Downloaded: Forums Bill: Thu Aug 01 06:00:00 2013\nInternet Bill: Not Downloaded"},
      {"Jul13.mbf", "", "Bill: July 2013", "Downloaded: Forums Bill: Thu Aug 01 06:00:00 2013"},
      {"", "", "Bill: No bill open", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szName + std::string(" ") + c.szIni);
    // billing.ini is rewritten for each case before a new app reads it.
    test::WriteFile(m_dir.Path("billing.ini"), c.szIni);
    auto app = MakeApp(m_dir.Path("billing.ini"));
    ASSERT_EQ(app->PrepareInstance(c.szTail, m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
    ASSERT_TRUE(app->InitInstance());
    // The view widget's interface is asked for its accessible name and description.
    QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(app->GetMainFrame()->GetViewWidget());
    ASSERT_NE(pAccessible, nullptr);
    EXPECT_EQ(pAccessible->text(QAccessible::Name).toStdString(), c.szName);
    EXPECT_EQ(pAccessible->text(QAccessible::Description).toStdString(), c.szDescription);
    // The window's tree leads to it.
    QAccessibleInterface* pWindow = QAccessible::queryAccessibleInterface(app->GetMainFrame());
    ASSERT_NE(pWindow, nullptr);
    bool bFound = false;
    // The frame's children are searched for the very interface the view returned, compared by
    // pointer.
    for (int i = 0; i < pWindow->childCount(); ++i)
      bFound = bFound || pWindow->child(i) == pAccessible;
    EXPECT_TRUE(bFound);
  }
}

} // namespace
} // namespace wyn
