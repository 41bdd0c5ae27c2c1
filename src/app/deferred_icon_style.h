// SPDX-License-Identifier: MIT
// Start-up speed: the toolkit's own style, except that the icon of a menu
// bar's overflow button is made only when something asks for its pixels.
//
// Every menu bar builds that button, hidden, with the style's standard
// icon, and the toolkit reads the icon's image files at once; to read them
// it loads every image-format plug-in it has (SVG, JPEG, GIF and so on, with
// their libraries): a millisecond of work before the main window can show. The button only appears when the menus do not fit the window's
// width, which the program's fixed-size window with its two menus never
// allows; should it appear, its icon is read then, from the same style, and
// looks the same.
#pragma once

#include <QProxyStyle>

namespace wyn {

class CDeferredIconStyle : public QProxyStyle {
  Q_OBJECT
public:
  // Draws as pBase draws (the application's style when null) and takes
  // ownership of it, as QProxyStyle does.
  explicit CDeferredIconStyle(QStyle* pBase = nullptr);

  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* pOption = nullptr,
                     const QWidget* pWidget = nullptr) const override;
};

} // namespace wyn
