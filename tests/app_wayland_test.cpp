// SPDX-License-Identifier: MIT
// The desktop program on a Wayland compositor: the window is shown and
// painted there, and the print dialog opens there. Run by
// tests/e2e/wayland_test.sh inside a headless weston (WAYLAND_DISPLAY set);
// skipped elsewhere. With WYN_SHOT_DIR set, the compositor's screen is saved
// there (weston-screenshooter) while the window and the dialog show.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPrintDialog>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "app/view_widget.h"
#include "app/wynprint_app.h"
#include "app_test_util.h"
#include "test_util.h"
#include "view/report_kinds.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;

// The program's QApplication on the compositor (never offscreen).
QApplication& WaylandApp() { return test::QtApp("wayland"); }

// Lets events run until done() or seconds have passed; done()'s last answer.
template <class Done> bool WaitFor(Done done, int seconds = 10) {
  const QDeadlineTimer deadline(seconds * 1000);
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return done();
}

// The compositor's whole screen as a PNG named name in WYN_SHOT_DIR.
void Screenshot(const std::string& name) {
  const char* dir = std::getenv("WYN_SHOT_DIR");
  if (!dir || !*dir)
    return;
  test::TempDir tmp;
  // The tool writes wayland-screenshot-DATE.png into its current folder.
  const auto r = test::RunCommand("cd " + test::ShellQuote(tmp.Get().string()) + " && timeout 10 weston-screenshooter");
  for (const auto& entry : fs::directory_iterator(tmp.Get()))
    if (entry.path().extension() == ".png")
      fs::copy_file(entry.path(), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(fs::exists(fs::path(dir) / name)) << r.err;
}

class WaylandTest : public testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("WAYLAND_DISPLAY"))
      GTEST_SKIP() << "no Wayland compositor (run by tests/e2e/wayland_test.sh)";
    WaylandApp();
    fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "Jul13.mbf");
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
    // No printer: the Print command shows the print dialog.
    setenv("CUPS_SERVER", m_dir.Path("no-cups.sock").c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    setenv("HOME", m_dir.Get().c_str(), 1);
  }
  test::TempDir m_dir;
};

TEST_F(WaylandTest, WindowPaintsAndPrintDialogOpens) {
  ASSERT_EQ(QGuiApplication::platformName(), "wayland");
  CWynPrintApp::Options options;
  options.strSettingsPath = m_dir.Path("billing.ini");
  options.bRegisterDesktop = false;
  CWynPrintApp app(options);
  ASSERT_EQ(app.PrepareInstance("Jul13.mbf", m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* pFrame = app.GetMainFrame();
  bool bPainted = false;
  QObject::connect(pFrame->GetViewWidget(), &CViewWidget::firstPainted, [&bPainted] { bPainted = true; });
  EXPECT_TRUE(WaitFor([&] { return bPainted; })) << "the summary was never painted";
  ASSERT_NE(pFrame->windowHandle(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return pFrame->windowHandle()->isExposed(); }));
  EXPECT_EQ(pFrame->windowTitle().toStdString(), "Jul13.mbf - WYN Print");
  WaitFor([] { return false; }, 1); // the compositor shows the frame it was sent
  Screenshot("wayland-main-window.png");

  bool bDialogShown = false;
  app.SetPrintDialogRunner([&](QPrintDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&] {
      bDialogShown = WaitFor([&] { return dialog.isVisible() && dialog.windowHandle() &&
                                          dialog.windowHandle()->isExposed(); });
      WaitFor([] { return false; }, 1);
      Screenshot("wayland-print-dialog.png");
      dialog.reject();
    });
    return dialog.exec();
  });
  const PrintJobResult result = app.OnPrint(reportInvoice);
  EXPECT_TRUE(bDialogShown) << "the print dialog was not shown on the compositor";
  EXPECT_EQ(result.outcome, PrintOutcome::notPrepared);
  EXPECT_TRUE(pFrame->isEnabled());
  pFrame->close();
}

} // namespace
} // namespace wyn
