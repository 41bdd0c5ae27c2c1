// SPDX-License-Identifier: MIT
// The view's window: paints the summary through the Qt drawing surface on
// screen, at 0.1 mm per logical unit at the screen's logical dpi, with the
// logical origin at the top-left of the client area.
#pragma once

#include <QWidget>

#include "view/wynprint_view.h"

namespace wyn {

class CViewWidget : public QWidget {
  Q_OBJECT
public:
  // pView is the caller's and outlives the widget.
  CViewWidget(CWynPrintView* pView, QWidget* pParent);

  CWynPrintView* GetView() const { return m_pView; }
  // Loads the fonts of the summary on this thread, as the first paint
  // would; the paint then finds them ready. Draws nothing.
  void PrepareFonts();

signals:
  // Sent once, right after the first paint has been drawn.
  void firstPainted();

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  CWynPrintView* m_pView;
  bool m_bPainted = false;
};

} // namespace wyn
