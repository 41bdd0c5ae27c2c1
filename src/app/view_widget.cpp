// SPDX-License-Identifier: MIT
#include "app/view_widget.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>

#include "document/wynprint_doc.h"
#include "draw/qt/qt_dc.h"
#include "view/summary.h"

namespace wyn {

CViewWidget::CViewWidget(CWynPrintView* pView, QWidget* pParent) : QWidget(pParent), m_pView(pView) {
  // The summary sits on the desktop's window colour, light or dark.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  UpdateAccessibleSummary();
}

void CViewWidget::UpdateAccessibleSummary() {
  const CWynPrintDoc* pDoc = m_pView->GetDocument();
  QStringList rows;
  for (const SummaryRow& row : SummaryRows(pDoc->m_pBill.get(), *pDoc->m_pSettings))
    rows.push_back(Cp1252ToQString(row.strLabel.empty() ? row.strText : row.strLabel + " " + row.strText));
  setAccessibleName(rows.isEmpty() ? QString() : rows.takeFirst());
  setAccessibleDescription(rows.join('\n'));
}

void CViewWidget::PrepareFonts() {
  CQtDC dc;
  m_pView->OnPrepareDC(&dc, nullptr);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
}

QImage CViewWidget::RenderSummary(const QColor& text) const {
  // The view draws black on white, as on paper. Drawn on a white sheet, how
  // dark each pixel came out is how much ink it holds; that coverage, in the
  // palette's text colour, is then laid over the window colour.
  const qreal dpr = devicePixelRatioF();
  QImage sheet(size() * dpr, QImage::Format_RGB32);
  sheet.setDevicePixelRatio(dpr);
  sheet.fill(Qt::white);
  {
    QPainter painter(&sheet);
    CQtDC dc;
    dc.Attach(&painter, logicalDpiY());
    m_pView->OnPrepareDC(&dc, nullptr);
    m_pView->OnDraw(&dc);
    dc.Detach();
  }
  QImage coverage = sheet.convertToFormat(QImage::Format_Grayscale8);
  coverage.invertPixels();
  coverage.reinterpretAsFormat(QImage::Format_Alpha8);

  QImage ink(sheet.size(), QImage::Format_ARGB32_Premultiplied);
  ink.setDevicePixelRatio(dpr);
  ink.fill(text);
  QPainter painter(&ink);
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.drawImage(QPoint(0, 0), coverage);
  return ink;
}

void CViewWidget::paintEvent(QPaintEvent* /*pEvent*/) {
  {
    const QImage ink = RenderSummary(palette().color(QPalette::WindowText));
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), ink);
  }
  if (!m_bPainted) {
    m_bPainted = true;
    emit firstPainted();
  }
}

} // namespace wyn
