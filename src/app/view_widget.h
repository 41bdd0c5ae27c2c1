// SPDX-License-Identifier: MIT
// The view's window: paints the summary through the Qt drawing surface on
// screen, at 0.1 mm per logical unit at the screen's logical dpi, with the
// logical origin at the top-left of the client area, in the palette's window
// text colour on its window colour. Its accessible name and description are
// the summary's rows, for screen readers.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "view/wynprint_view.h"

namespace wyn {

class CViewWidget : public QWidget {
  Q_OBJECT
public:
  // pView is the caller's and outlives the widget.
  CViewWidget(CWynPrintView* pView, QWidget* pParent);

  CWynPrintView* GetView() const { return m_pView; }
  // Sets the accessible name to the summary's first row ("Bill: July 2013")
  // and the description to the others, one a line, as the view paints them
  // for the document's bill now; the constructor does it once.
  void UpdateAccessibleSummary();
  // The summary as painted: the widget's size, transparent but for the
  // text, which is drawn in text.
  QImage RenderSummary(const QColor& text) const;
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
