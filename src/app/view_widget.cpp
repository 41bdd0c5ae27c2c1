// SPDX-License-Identifier: MIT
#include "app/view_widget.h"

#include <QPainter>
#include <QPaintEvent>

#include "draw/qt/qt_dc.h"

namespace wyn {

CViewWidget::CViewWidget(CWynPrintView* pView, QWidget* pParent) : QWidget(pParent), m_pView(pView) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
}

void CViewWidget::PrepareFonts() {
  CQtDC dc;
  m_pView->OnPrepareDC(&dc, nullptr);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
}

void CViewWidget::paintEvent(QPaintEvent* /*pEvent*/) {
  {
    QPainter painter(this);
    CQtDC dc;
    dc.Attach(&painter, logicalDpiY());
    m_pView->OnPrepareDC(&dc, nullptr);
    m_pView->OnDraw(&dc);
    dc.Detach();
  }
  if (!m_bPainted) {
    m_bPainted = true;
    emit firstPainted();
  }
}

} // namespace wyn
