// SPDX-License-Identifier: MIT
// The About box: a fixed dialog laid out in dialog units, as its template
// gives it, converted to pixels from the dialog font the way the desktop it
// was designed on converts them.
#pragma once

#include <QDialog>
#include <QRect>

class QFont;
class QLabel;
class QPushButton;

namespace wyn {

// Pixels per dialog unit of a font: x pixels = units * nBaseX / 4 and
// y pixels = units * nBaseY / 8, rounded to the nearest pixel.
struct DialogBaseUnits {
  int nBaseX = 0; // average character width, pixels
  int nBaseY = 0; // character height, pixels

  // From the font's average width over the 52 Latin letters and its height.
  static DialogBaseUnits FromFont(const QFont& font);
  int ToPixelsX(int nUnits) const;
  int ToPixelsY(int nUnits) const;
  // A rectangle given as x, y, width, height in dialog units.
  QRect ToPixels(int x, int y, int cx, int cy) const;
};

// The dialog font: 8-point "MS Sans Serif" in the template. That bitmap font
// is not on this desktop; Liberation Sans (the metric twin of Arial) at 8
// points stands in, or the desktop's sans serif font when it is missing.
QFont AboutDialogFont(int nLogicalDpiY);

// The five text lines, in the order of the template: the program and its
// version, the copyright, what the program does, and its licence.
constexpr const char* kAboutTitle = "WYN Print Version 2.1";
constexpr const char* kAboutCopyright = "Copyright \u00a9 2026 The WYN Print authors";
constexpr const char* kAboutPurpose = "Prints a month's bill and usage";
constexpr const char* kAboutReports = "as invoice, list and graphs.";
constexpr const char* kAboutLicence = "Free software under the MIT licence";

class CDlgBillAbout : public QDialog {
  Q_OBJECT
public:
  // Dialog size in dialog units.
  static constexpr int kWidthUnits = 234;
  static constexpr int kHeightUnits = 93;

  // pOwner is the main window the dialog centres on; may be null.
  explicit CDlgBillAbout(QWidget* pOwner);

  const DialogBaseUnits& GetBaseUnits() const { return m_units; }
  QLabel* GetIcon() const { return m_pIcon; }
  QLabel* GetTitleText() const { return m_pTitle; }
  QLabel* GetText(int nId) const; // 1001 to 1004, null for others
  QWidget* GetRule() const { return m_pRule; }
  QPushButton* GetOkButton() const { return m_pOk; }

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  // Centres the dialog on its owner, as it opens.
  void OnInitDialog();

  DialogBaseUnits m_units;
  QLabel* m_pIcon = nullptr;
  QLabel* m_pTitle = nullptr;
  QLabel* m_pText[4] = {};
  QWidget* m_pRule = nullptr;
  QPushButton* m_pOk = nullptr;
  bool m_bInitialised = false;
};

} // namespace wyn
