// SPDX-License-Identifier: MIT
#include "app/deferred_icon_style.h"

#include <functional>
#include <optional>
#include <utility>

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace wyn {

namespace {

// An icon that is made by a function the first time it is needed for its
// sizes or pixels; until then it is an icon that is not null.
class CDeferredIconEngine : public QIconEngine {
public:
  explicit CDeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

  void paint(QPainter* pPainter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(pPainter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QString iconName() override { return Icon().name(); }
  bool isNull() override { return m_icon ? m_icon->isNull() : false; }
  QIconEngine* clone() const override { return new CDeferredIconEngine(*this); }

private:
  QIcon& Icon() {
    if (!m_icon)
      m_icon = m_make();
    return *m_icon;
  }

  std::function<QIcon()> m_make;
  std::optional<QIcon> m_icon;
};

} // namespace

CDeferredIconStyle::CDeferredIconStyle(QStyle* pBase) : QProxyStyle(pBase) {}

QIcon CDeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* pOption,
                                       const QWidget* pWidget) const {
  if (standardIcon != SP_ToolBarHorizontalExtensionButton)
    return QProxyStyle::standardIcon(standardIcon, pOption, pWidget);
  // The option, if any, lives only for this call; the style and the widget
  // may be gone by the time the icon is made.
  QPointer<QStyle> pBase = baseStyle();
  QPointer<const QWidget> pFor = pWidget;
  return QIcon(new CDeferredIconEngine([pBase, pFor, standardIcon] {
    return pBase ? pBase->standardIcon(standardIcon, nullptr, pFor.data()) : QIcon();
  }));
}

} // namespace wyn
