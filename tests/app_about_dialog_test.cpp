// SPDX-License-Identifier: MIT
// The About box: its template's layout in pixels, its texts, where it opens
// and how it closes.
#include "app/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app_test_util.h"

namespace wyn {
namespace {

TEST(DialogUnitsTest, ConvertLikeTheDesktop) {
  // The base units of 8-point MS Sans Serif at 96 dpi.
  const DialogBaseUnits units{6, 13};
  EXPECT_EQ(units.ToPixelsX(234), 351);
  EXPECT_EQ(units.ToPixelsY(93), 151);   // 151.125
  EXPECT_EQ(units.ToPixelsY(1), 2);      // 1.625
  EXPECT_EQ(units.ToPixelsX(17), 26);    // 25.5 rounds up
  // Rectangles convert both corners: the rule from 105.6 to 107.25 is one
  // pixel high, not round(1.625).
  EXPECT_EQ(units.ToPixels(6, 65, 222, 1), QRect(9, 106, 333, 1));
  EXPECT_EQ(units.ToPixels(179, 73, 50, 14), QRect(269, 119, 75, 22));
}

class AboutDialogTest : public testing::Test {
protected:
  void SetUp() override { test::QtApp(); }
};

TEST_F(AboutDialogTest, LayoutFollowsTheTemplate) {
  CDlgBillAbout dialog(nullptr);
  const DialogBaseUnits& units = dialog.GetBaseUnits();
  // The stand-in font comes close to the 6 x 13 base units of the dialog font it replaces.
  EXPECT_EQ(dialog.font().family().toStdString(), "Liberation Sans");
  EXPECT_EQ(dialog.font().pixelSize(), 11);
  EXPECT_GE(units.nBaseX, 5);
  EXPECT_LE(units.nBaseX, 7);
  EXPECT_GE(units.nBaseY, 11);
  EXPECT_LE(units.nBaseY, 14);

  EXPECT_EQ(dialog.windowTitle().toStdString(), "About WYN Print");
  EXPECT_EQ(dialog.size(), QSize(units.ToPixelsX(234), units.ToPixelsY(93)));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()); // fixed
  EXPECT_EQ(dialog.GetIcon()->geometry(), QRect(units.ToPixelsX(17), units.ToPixelsY(12), 32, 32));
  EXPECT_FALSE(dialog.GetIcon()->pixmap().isNull());

  struct Text {
    QLabel* pLabel;
    QRect rect; // dialog units
    const char* text;
  };
  const Text texts[] = {
      {dialog.GetTitleText(), {54, 11, 130, 8}, "WYN Print Version 2.1"},
      {dialog.GetText(1001), {54, 22, 176, 8}, "Copyright \u00a9 2026 The WYN Print authors"},
      {dialog.GetText(1002), {54, 33, 140, 8}, "Prints a month's bill and usage"},
      {dialog.GetText(1003), {54, 43, 140, 8}, "as invoice, list and graphs."},
      {dialog.GetText(1004), {54, 53, 150, 8}, "Free software under the MIT licence"},
  };
  for (const Text& t : texts) {
    ASSERT_NE(t.pLabel, nullptr) << t.text;
    EXPECT_EQ(t.pLabel->text().toStdString(), t.text);
    // The program's own words: no person or company is named.
    EXPECT_EQ(t.pLabel->text().indexOf("Ltd"), -1) << t.text;
    EXPECT_EQ(t.pLabel->text().indexOf("Written by"), -1) << t.text;
    const QRect px = units.ToPixels(t.rect.x(), t.rect.y(), t.rect.width(), t.rect.height());
    EXPECT_EQ(t.pLabel->geometry(), px) << t.text;
    // Every line fits its control whole.
    EXPECT_LE(t.pLabel->fontMetrics().horizontalAdvance(t.pLabel->text()), px.width()) << t.text;
  }
  EXPECT_EQ(dialog.GetText(1005), nullptr);
  EXPECT_EQ(dialog.GetRule()->geometry(), units.ToPixels(6, 65, 222, 1));
  EXPECT_EQ(dialog.GetOkButton()->geometry(), units.ToPixels(179, 73, 50, 14));
  EXPECT_EQ(dialog.GetOkButton()->text().toStdString(), "OK");
  EXPECT_TRUE(dialog.GetOkButton()->isDefault());
}

TEST_F(AboutDialogTest, CentredOnItsOwnerAndClosedByOkEscapeAndCloseBox) {
  QWidget owner;
  owner.setGeometry(200, 300, 500, 150);
  owner.show();
  test::ProcessEventsFor(20);

  enum class Close { ok, escape, closeBox };
  for (Close how : {Close::ok, Close::escape, Close::closeBox}) {
    CDlgBillAbout dialog(&owner);
    QPoint centre;
    QTimer::singleShot(50, [&] {
      centre = dialog.frameGeometry().center();
      EXPECT_TRUE(dialog.GetOkButton()->hasFocus());
      switch (how) {
      case Close::ok:
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        break;
      case Close::escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
      case Close::closeBox:
        dialog.close();
        break;
      }
    });
    dialog.exec();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 2);
  }
}

} // namespace
} // namespace wyn
