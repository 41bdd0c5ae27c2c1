// SPDX-License-Identifier: MIT
// The main window: its menu, its keys that do nothing and its fixed size.
#include "app/main_frame.h"

#include <cmath>
#include <filesystem>

#include <QAction>
#include <QImage>
#include <QPalette>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/view_widget.h"
#include "app/wynprint_app.h"
#include "app_test_util.h"
#include "document/wynprint_doc.h"
#include "view/wynprint_view.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;

// One menu entry as a person reads it: its level, text and command id
// (0 for pop-ups, -1 for a separator).
struct MenuEntry {
  int nLevel;
  std::string text;
  int nCommand;
  bool operator==(const MenuEntry&) const = default;
};

// Walks the actions depth-first, adding each entry before the entries of its sub-menu, so the list
// follows reading order. The level grows by one per sub-menu. A plain action's command id is
// whatever its data holds as an int; Qt's toInt gives 0 when the data holds no number.
void ListMenu(const QList<QAction*>& actions, int nLevel, std::vector<MenuEntry>& entries) {
  for (QAction* pAction : actions) {
    if (pAction->isSeparator()) {
      entries.push_back({nLevel, "", -1});
    } else if (pAction->menu()) {
      entries.push_back({nLevel, pAction->text().toStdString(), 0});
      ListMenu(pAction->menu()->actions(), nLevel + 1, entries);
    } else {
      entries.push_back({nLevel, pAction->text().toStdString(), pAction->data().toInt()});
    }
  }
}

// googletest finds this overload by argument lookup, so a failed comparison prints readable
// entries instead of raw bytes.
void PrintTo(const MenuEntry& e, std::ostream* os) {
  *os << "{" << e.nLevel << ", \"" << e.text << "\", " << e.nCommand << "}";
}

class MainFrameTest : public testing::Test {
protected:
  // Each test gets a fresh temporary directory with a settings file and a copy of the example
  // bill. Tests that open or might write the bill then touch only the copy.
  void SetUp() override {
    test::QtApp();
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
    fs::copy_file(fs::path(WYN_SOURCE_DIR) / "examples" / "Jul13.mbf", m_dir.Get() / "Jul13.mbf");
  }
  // The application on tail, its window shown.
  std::unique_ptr<CWynPrintApp> Start(const std::string& tail) {
    CWynPrintApp::Options options;
    options.strSettingsPath = m_dir.Path("billing.ini");
    options.bRegisterDesktop = false;
    auto app = std::make_unique<CWynPrintApp>(options);
    // The temporary directory goes with the tail, so a bare file name such as "Jul13.mbf" resolves
    // to the copy. The expected step is showWindow: anything else means start-up stopped before
    // the window.
    EXPECT_EQ(app->PrepareInstance(tail, m_dir.Get().string()), CWynPrintApp::StartStep::showWindow);
    EXPECT_TRUE(app->InitInstance());
    // Lets pending show and resize events run, so size, title and enabled state are settled before
    // a test reads them.
    test::ProcessEventsFor(50);
    return app;
  }
  test::TempDir m_dir;
};

TEST_F(MainFrameTest, MenuTextsIdsAndOrder) {
  const auto app = Start("Jul13.mbf");
  CMainFrame* pFrame = app->GetMainFrame();
  std::vector<MenuEntry> entries;
  ListMenu(pFrame->menuBar()->actions(), 0, entries);
  const std::vector<MenuEntry> expected = {
      {0, "&Print", 0},
      {1, "&Bill", 0},
      {2, "&Invoice", 32775},
      {2, "&Receipt", 32792},
      {2, "&Connections", 32776},
      {1, "&Graph", 0},
      {2, "&Month", 32781},
      {2, "&Year", 32782},
      {1, "", -1},
      {1, "&About WYN Print...", 57664},
      {0, "&Exit", 57665}, // on the menu bar itself
  };
  // Comparing whole vectors also checks order and nesting: a misplaced separator or a command
  // moved between sub-menus fails here.
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(pFrame->windowTitle().toStdString(), "Jul13.mbf - WYN Print");
  // No toolbar, no status bar.
  EXPECT_TRUE(pFrame->findChildren<QToolBar*>().isEmpty());
  EXPECT_TRUE(pFrame->findChildren<QStatusBar*>().isEmpty());
  // With a bill loaded, each print command on the menu starts enabled.
  for (int nCommand : {32775, 32792, 32776, 32781, 32782})
    EXPECT_TRUE(pFrame->FindCommand(nCommand)->isEnabled()) << nCommand;
}

TEST_F(MainFrameTest, WithoutBillThePrintCommandsAreDisabled) {
  // An empty tail opens no bill, which gives the "Untitled" title and the disabled print commands
  // below.
  const auto app = Start("");
  CMainFrame* pFrame = app->GetMainFrame();
  EXPECT_EQ(pFrame->windowTitle().toStdString(), "Untitled - WYN Print");
  for (int nCommand : {32775, 32792, 32776, 32781, 32782})
    EXPECT_FALSE(pFrame->FindCommand(nCommand)->isEnabled()) << nCommand;
  EXPECT_TRUE(pFrame->FindCommand(57664)->isEnabled());
  EXPECT_TRUE(pFrame->FindCommand(57665)->isEnabled());
  // Even if a print command got through, there is nothing to print.
  EXPECT_EQ(app->OnPrint(reportInvoice).outcome, PrintOutcome::notPrepared);
}

TEST_F(MainFrameTest, SizeRules) {
  const auto app = Start("Jul13.mbf");
  CMainFrame* pFrame = app->GetMainFrame();
  // Shown at 420 x 150, which is itself a resize after the first one: 500 x 150.
  EXPECT_EQ(pFrame->size(), QSize(500, 150));
  const QPoint topLeft = pFrame->pos();

  // A larger size, a smaller one and one a single pixel off are each undone. The top-left corner
  // stays put, so the snap back never moves the window.
  for (QSize size : {QSize(800, 600), QSize(100, 40), QSize(500, 151)}) {
    pFrame->resize(size);
    test::ProcessEventsFor(20);
    EXPECT_EQ(pFrame->size(), QSize(500, 150)) << size.width() << "x" << size.height();
    EXPECT_EQ(pFrame->pos(), topLeft);
  }
  pFrame->showMaximized();
  test::ProcessEventsFor(50);
  EXPECT_EQ(pFrame->size(), QSize(500, 150));
  // Maximising is refused as well: the frame keeps its fixed size and drops the maximised state.
  EXPECT_FALSE(pFrame->windowState() & Qt::WindowMaximized);

  // Minimising and then restoring must still come back at the fixed size.
  pFrame->showMinimized();
  test::ProcessEventsFor(50);
  pFrame->showNormal();
  test::ProcessEventsFor(50);
  EXPECT_EQ(pFrame->size(), QSize(500, 150));
}

TEST_F(MainFrameTest, FirstSizeAfterCreationIsLeftAlone) {
  CWynPrintDoc doc(m_dir.Path("billing.ini"));
  CWynPrintView view(&doc);
  // Built directly and never shown, so the resize events below are the only ones the frame sees.
  // sendEvent delivers them at once, with no event loop.
  CMainFrame frame(&view, "Untitled");
  frame.resize(300, 300); // pending until shown, then the first size message
  // An old size different from the new one stands for the first size message. It is let through,
  // while the second, with equal sizes, snaps to 500 x 150.
  QResizeEvent first(QSize(300, 300), QSize(100, 100));
  QApplication::sendEvent(&frame, &first);
  EXPECT_EQ(frame.size(), QSize(300, 300));
  QResizeEvent second(QSize(300, 300), QSize(300, 300));
  QApplication::sendEvent(&frame, &second);
  EXPECT_EQ(frame.size(), QSize(500, 150));
}

TEST_F(MainFrameTest, AcceleratorKeysDoNothing) {
  const auto app = Start("Jul13.mbf");
  CMainFrame* pFrame = app->GetMainFrame();
  pFrame->activateWindow();
  // The bill's modification time before the keys, so a key that saved the file would show up
  // below.
  const auto before = fs::last_write_time(m_dir.Get() / "Jul13.mbf");
  const std::vector<QKeyCombination> keys = {
      Qt::CTRL | Qt::Key_N,        Qt::CTRL | Qt::Key_O,      Qt::CTRL | Qt::Key_S,
      Qt::CTRL | Qt::Key_P,        Qt::CTRL | Qt::Key_Z,      Qt::ALT | Qt::Key_Backspace,
      Qt::CTRL | Qt::Key_X,        Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_C,
      Qt::CTRL | Qt::Key_Insert,   Qt::CTRL | Qt::Key_V,      Qt::SHIFT | Qt::Key_Insert,
      Qt::Key_F6,                  Qt::SHIFT | Qt::Key_F6};
  int nTriggered = 0;
  // Counts every command the frame emits; any key that reached a command raises the count above
  // zero.
  QObject::connect(pFrame, &CMainFrame::commandTriggered, [&](int) { ++nTriggered; });
  for (QKeyCombination key : keys) {
    // Keys go to the view widget, where keyboard focus sits in the running window.
    QTest::keyClick(pFrame->GetViewWidget(), key.key(), key.keyboardModifiers());
    test::ProcessEventsFor(5);
    // A key that opened a dialog would leave it modal and waiting here.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << key.toCombined();
  }
  EXPECT_EQ(nTriggered, 0);
  EXPECT_TRUE(pFrame->isVisible());
  EXPECT_EQ(fs::last_write_time(m_dir.Get() / "Jul13.mbf"), before);
  // Each key is bound to its command, which stays disabled.
  for (const UnusedAccelerator& accelerator : kUnusedAccelerators) {
    // Searches the frame's own actions for one with both the command id and the shortcut. Every
    // match must be disabled, and at least one must exist.
    bool bFound = false;
    for (QAction* pAction : pFrame->actions())
      if (pAction->data().toInt() == accelerator.nCommand &&
          pAction->shortcut() == QKeySequence(QString::fromLatin1(accelerator.keys))) {
        bFound = true;
        EXPECT_FALSE(pAction->isEnabled()) << accelerator.keys;
      }
    EXPECT_TRUE(bFound) << accelerator.keys;
  }
}

TEST_F(MainFrameTest, ExitOnTheMenuBarClosesTheWindow) {
  const auto app = Start("Jul13.mbf");
  CMainFrame* pFrame = app->GetMainFrame();
  // Goes through the command's action, the same path a click on the menu bar takes.
  pFrame->FindCommand(ID_APP_EXIT)->trigger();
  test::ProcessEventsFor(20);
  EXPECT_FALSE(pFrame->isVisible());
}

// On screen the summary takes the desktop's colours, light or dark: every
// pixel is the window colour, the window text colour or a blend of the two
// at the text's edges, and the text is there.
TEST_F(MainFrameTest, SummaryIsDrawnInThePalettesColours) {
  // The third case is neither grey nor dark-on-light, so a summary drawn in fixed black or white
  // fails its channel checks.
  const struct {
    const char* szName;
    QColor window;
    QColor text;
  } cases[] = {
      {"light", QColor(0xef, 0xef, 0xef), QColor(0x10, 0x10, 0x10)},
      {"dark", QColor(0x24, 0x24, 0x24), QColor(0xee, 0xee, 0xec)},
      {"coloured", QColor(0x20, 0x30, 0x60), QColor(0xff, 0xd0, 0x40)},
  };
  auto app = Start("Jul13.mbf");
  CViewWidget* pView = app->GetMainFrame()->GetViewWidget();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szName);
    QPalette palette = pView->palette();
    palette.setColor(QPalette::Window, c.window);
    palette.setColor(QPalette::WindowText, c.text);
    pView->setPalette(palette);
    // grab renders the widget into a pixmap without the screen. RGB32 makes every pixel opaque, so
    // pixelColor equals a palette colour exactly.
    const QImage image = pView->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    int nText = 0;
    int nOff = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // How far from the window colour towards the text colour (least
        // squares over the three channels); each channel must agree.
        const int dr = c.text.red() - c.window.red(), dg = c.text.green() - c.window.green(),
                  db = c.text.blue() - c.window.blue();
        // The projection of the pixel onto the line from window colour to text colour, as a
        // fraction of that line. For the light case each channel difference is -223. A grey of 128
        // gives (128-239)·(-223)·3 / (223²·3) ≈ 0.50, half way. Window and text colours must
        // differ, or the divisor is zero.
        const double a = double((pixel.red() - c.window.red()) * dr + (pixel.green() - c.window.green()) * dg +
                                (pixel.blue() - c.window.blue()) * db) /
                         (dr * dr + dg * dg + db * db);
        // Each channel must lie within 3 of the blend at that fraction. A pixel of another hue can
        // project inside the range yet still fail here.
        const auto near = [&](int w, int t, int p) { return std::abs(w + a * (t - w) - p) <= 3; };
        // The 0.02 slack either side allows for rounding in anti-aliased edges.
        if (a < -0.02 || a > 1.02 || !near(c.window.red(), c.text.red(), pixel.red()) ||
            !near(c.window.green(), c.text.green(), pixel.green()) ||
            !near(c.window.blue(), c.text.blue(), pixel.blue()))
          ++nOff;
        // Pixels at least 90% of the way to the text colour count as text.
        if (a > 0.9)
          ++nText;
      }
    }
    // Corners inset by one pixel must be the exact window colour, showing the background follows
    // the palette.
    EXPECT_EQ(image.pixelColor(1, 1), c.window);
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), c.window);
    EXPECT_EQ(nOff, 0);
    // Without this a blank widget would pass, since a window-coloured pixel is never off.
    EXPECT_GT(nText, 200) << "no text in the text colour";
  }
}

} // namespace
} // namespace wyn
