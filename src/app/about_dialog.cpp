// SPDX-License-Identifier: MIT
#include "app/about_dialog.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace wyn {

namespace {

// Rounded a * b / c, as the desktop's MulDiv rounds (halves away from zero).
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so a * b cannot overflow int before the division.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  // Division truncates toward zero, so half of c is added for a positive product and subtracted
  // for a negative one: MulDiv(8, 96, 72) gives (768 + 36) / 72 = 11, and MulDiv(-3, 1, 2) gives
  // -4 / 2 = -2.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

DialogBaseUnits DialogBaseUnits::FromFont(const QFont& font) {
  const QFontMetrics metrics(font);
  const int nLettersWidth =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // nLettersWidth / 26 is twice the average letter width; a width of 338 gives 13, so (13 + 1) / 2
  // = 7 pixels for an average of 6.5.
  DialogBaseUnits units;
  // The average of the 52 letters, rounded up from half a pixel.
  units.nBaseX = (nLettersWidth / 26 + 1) / 2;
  units.nBaseY = metrics.height();
  return units;
}

int DialogBaseUnits::ToPixelsX(int nUnits) const { return MulDiv(nUnits, nBaseX, 4); }

int DialogBaseUnits::ToPixelsY(int nUnits) const { return MulDiv(nUnits, nBaseY, 8); }

QRect DialogBaseUnits::ToPixels(int x, int y, int cx, int cy) const {
  // Both corners are converted, so adjacent controls never overlap by rounding.
  const int left = ToPixelsX(x);
  const int top = ToPixelsY(y);
  // With nBaseX 6, x 1 and cx 1 give left 2 and right MulDiv(2, 6, 4) = 3, so width 1; converting
  // the width alone would give 2 and reach pixel 4, where the next control starts.
  return QRect(left, top, ToPixelsX(x + cx) - left, ToPixelsY(y + cy) - top);
}

QFont AboutDialogFont(int nLogicalDpiY) {
  QFont font;
  if (QFontDatabase::families().contains("Liberation Sans"))
    font.setFamily("Liberation Sans");
  else
    font.setFamilies({"Arial", "Helvetica", "Nimbus Sans", "DejaVu Sans"});
  // The hint lets font matching still pick a sans serif face when none of the named families is
  // present.
  font.setStyleHint(QFont::SansSerif);
  // An 8-point font in whole pixels, as the desktop sizes a dialog font.
  font.setPixelSize(MulDiv(8, nLogicalDpiY, 72));
  return font;
}

CDlgBillAbout::CDlgBillAbout(QWidget* pOwner)
    : QDialog(pOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle("About WYN Print");
  setModal(true);
  // The font must be set before the base units are read from font(), and every size and position
  // below is derived from those units.
  setFont(AboutDialogFont(logicalDpiY()));
  m_units = DialogBaseUnits::FromFont(font());
  setFixedSize(m_units.ToPixelsX(kWidthUnits), m_units.ToPixelsY(kHeightUnits));

  // The icon control takes the size of the desktop's large icons.
  constexpr int kIconPx = 32;
  m_pIcon = new QLabel(this);
  m_pIcon->setPixmap(QIcon(":/wynprint/wynprint.png").pixmap(kIconPx, kIconPx));
  // Only the position is in dialog units; the size stays 32 pixels whatever the font.
  m_pIcon->setGeometry(m_units.ToPixelsX(17), m_units.ToPixelsY(12), kIconPx, kIconPx);

  const auto addText = [this](const char* text, int x, int y, int cx, int cy) {
    auto* pLabel = new QLabel(QString::fromUtf8(text), this);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without margins the text starts exactly at the rectangle's corner.
    pLabel->setContentsMargins(0, 0, 0, 0);
    pLabel->setGeometry(m_units.ToPixels(x, y, cx, cy));
    return pLabel;
  };
  m_pTitle = addText(kAboutTitle, 54, 11, 130, 8);
  // m_pText[0] to m_pText[3] are what GetText returns for ids 1001 to 1004.
  m_pText[0] = addText(kAboutCopyright, 54, 22, 176, 8);
  m_pText[1] = addText(kAboutPurpose, 54, 33, 140, 8);
  m_pText[2] = addText(kAboutReports, 54, 43, 140, 8);
  m_pText[3] = addText(kAboutLicence, 54, 53, 150, 8);

  auto* pRule = new QFrame(this);
  pRule->setFrameShape(QFrame::Box);
  pRule->setFrameShadow(QFrame::Plain);
  pRule->setLineWidth(1);
  QPalette palette = pRule->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  pRule->setPalette(palette);
  pRule->setGeometry(m_units.ToPixels(6, 65, 222, 1));
  m_pRule = pRule;

  m_pOk = new QPushButton("OK", this);
  m_pOk->setGeometry(m_units.ToPixels(179, 73, 50, 14));
  m_pOk->setDefault(true);
  m_pOk->setAutoDefault(true);
  m_pOk->setFocus();
  // As the default button, OK also takes the Enter key.
  connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel* CDlgBillAbout::GetText(int nId) const {
  // Id 1003, for example, gives m_pText[2], the reports line.
  return nId >= 1001 && nId <= 1004 ? m_pText[nId - 1001] : nullptr;
}

void CDlgBillAbout::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // Placement runs only on the first show, after the base class has shown the window, so a later
  // show keeps wherever the dialog was moved.
  if (!m_bInitialised) {
    m_bInitialised = true;
    OnInitDialog();
  }
}

void CDlgBillAbout::OnInitDialog() {
  m_pOk->setFocus();
  QWidget* pOwner = parentWidget();
  if (!pOwner)
    return;
  const QRect owner = pOwner->frameGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(owner.center());
  // Kept on the owner's screen, as a centred dialog is.
  if (const QScreen* pScreen = pOwner->screen()) {
    const QRect avail = pScreen->availableGeometry();
    // The right and bottom edges are clamped first and the left and top last, so a dialog larger
    // than the available area keeps its top-left corner on the screen.
    if (frame.right() > avail.right())
      frame.moveRight(avail.right());
    if (frame.bottom() > avail.bottom())
      frame.moveBottom(avail.bottom());
    if (frame.left() < avail.left())
      frame.moveLeft(avail.left());
    if (frame.top() < avail.top())
      frame.moveTop(avail.top());
  }
  move(frame.topLeft());
}

} // namespace wyn
