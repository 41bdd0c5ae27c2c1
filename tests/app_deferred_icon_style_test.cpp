// SPDX-License-Identifier: MIT
// The style of the program's start: the toolkit's own, with the icon of the
// menu bar's overflow button read only when it is needed. The tests run in
// order: the first needs a process that has read no image yet.
#include "app/deferred_icon_style.h"

#include <fstream>
#include <sstream>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStyleFactory>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app_test_util.h"

namespace wyn {
namespace {

// Whether the toolkit has loaded any of its image-format plug-ins.
bool ImagePluginsLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/imageformats/") != std::string::npos;
}

QImage Pixels(const QIcon& icon, int nSize) { return icon.pixmap(nSize, nSize).toImage(); }

class DeferredIconStyleTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    test::QtApp();
    s_strToolkitStyle = QApplication::style()->name();
  }
  // A fresh copy of the style the toolkit chose for this platform.
  static QStyle* ToolkitStyle() { return QStyleFactory::create(s_strToolkitStyle); }
  static QString s_strToolkitStyle;
};
QString DeferredIconStyleTest::s_strToolkitStyle;

TEST_F(DeferredIconStyleTest, MenuBarIsBuiltWithoutReadingImages) {
  if (ImagePluginsLoaded())
    GTEST_SKIP() << "an image was read before this test";
  QApplication::setStyle(new CDeferredIconStyle(ToolkitStyle()));
  QMainWindow window;
  window.menuBar()->addMenu("&Print");
  window.menuBar()->addAction("&Exit");
  auto* pButton = window.menuBar()->findChild<QToolButton*>();
  ASSERT_NE(pButton, nullptr);
  EXPECT_FALSE(pButton->icon().isNull());
  EXPECT_FALSE(ImagePluginsLoaded());

  // Asked for, the icon is the style's own.
  const std::unique_ptr<QStyle> pOwn(ToolkitStyle());
  const QIcon own = pOwn->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  for (int nSize : {8, 16, 32})
    EXPECT_EQ(Pixels(pButton->icon(), nSize), Pixels(own, nSize)) << nSize;
  EXPECT_EQ(pButton->icon().availableSizes(), own.availableSizes());
}

TEST_F(DeferredIconStyleTest, OtherIconsAreTheStylesOwn) {
  CDeferredIconStyle style(ToolkitStyle());
  const std::unique_ptr<QStyle> pOwn(ToolkitStyle());
  for (QStyle::StandardPixmap icon : {QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton,
                                      QStyle::SP_ToolBarVerticalExtensionButton}) {
    EXPECT_EQ(Pixels(style.standardIcon(icon), 32), Pixels(pOwn->standardIcon(icon), 32)) << icon;
  }
}

TEST_F(DeferredIconStyleTest, OutlivedStyleGivesAnEmptyIcon) {
  auto* pStyle = new CDeferredIconStyle(ToolkitStyle());
  const QIcon icon = pStyle->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  delete pStyle;
  EXPECT_TRUE(icon.pixmap(16, 16).isNull());
}

TEST_F(DeferredIconStyleTest, WindowLooksTheSameAsWithTheToolkitsStyle) {
  QApplication::setStyle(ToolkitStyle());
  const QPalette palette = QApplication::palette();
  const QFont font = QApplication::font();
  QMainWindow window;
  window.menuBar()->addMenu("&Print")->addAction("&About WYN Print...");
  window.menuBar()->addAction("&Exit");
  window.setCentralWidget(new QLabel("Bill: July 2013"));
  window.resize(500, 150);
  window.show();
  test::ProcessEventsFor(20);
  const QImage before = window.grab().toImage();

  // As the program sets it: over the style in use.
  QApplication::setStyle(new CDeferredIconStyle(QApplication::style()));
  test::ProcessEventsFor(20);
  EXPECT_EQ(QApplication::palette(), palette);
  EXPECT_EQ(QApplication::font(), font);
  EXPECT_EQ(window.grab().toImage(), before);
}

} // namespace
} // namespace wyn
