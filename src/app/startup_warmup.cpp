// SPDX-License-Identifier: MIT
#include "app/startup_warmup.h"

#include <fontconfig/fontconfig.h>
#include <system_error>
#include <utility>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QFontMetricsF>

#include "draw/qt/qt_dc.h"
#include "platform/thread.h"

namespace wyn {

CStartupWarmUp::CStartupWarmUp(std::function<void()> fnAfterFontConfig) {
  // The helper exists before the toolkit does, so that it starts on the
  // toolkit's part the moment the toolkit is ready.
  try {
    // Beside the window's thread, which builds the toolkit meanwhile.
    m_thread = StartNewThreadJob([this, fnAfterFontConfig] {
      try {
        FcInit();
        if (fnAfterFontConfig)
          fnAfterFontConfig();
      } catch (...) {
        // Whatever failed here, the window's thread meets again in its turn.
      }
      try {
        if (WaitForToolkit() == Go::toolkit)
          WarmToolkit();
      } catch (...) {
        // As above: the window's thread does it in its turn.
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: the window's thread does all of it itself.
    m_fnAfterFontConfig = std::move(fnAfterFontConfig);
  }
}

void CStartupWarmUp::ToolkitReady(const QFont& menuFont, bool bSessionBus) {
  {
    const std::lock_guard lock(m_mutex);
    if (m_go != Go::wait)
      return;
    // The helper builds a font of its own from the description: copies of
    // a QFont share data that the toolkit fills in lazily, which two
    // threads must not do at once.
    m_strMenuFont = menuFont.toString();
    m_bSessionBus = bSessionBus;
    m_go = Go::toolkit;
  }
  m_changed.notify_all();
}

void CStartupWarmUp::Join() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_go == Go::wait)
      m_go = Go::stop;
  }
  m_changed.notify_all();
  m_thread = {};
  if (m_fnAfterFontConfig) {
    const std::function<void()> fnJob = std::exchange(m_fnAfterFontConfig, nullptr);
    try {
      fnJob();
    } catch (...) {
      // A job of the helper's is one the program can go without.
    }
  }
}

CStartupWarmUp::Go CStartupWarmUp::WaitForToolkit() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_go != Go::wait; });
  return m_go;
}

void CStartupWarmUp::WarmToolkit() {
  // The whole database is read before the first font is matched.
  QFontDatabase::families();
  // Matching a family that is not installed works out its fallback
  // families, which the database keeps for every thread. The menu bar is
  // laid out, and so needs its font, before the window is shown.
  QFont menu;
  menu.fromString(m_strMenuFont);
  (void)QFontMetricsF(menu).height();
  // The accessibility bridge asks for the bus as the window is shown, and
  // gets the connection made here: a process has one. When there is no bus
  // the bus library tries to start one (dbus-launch) first.
  if (m_bSessionBus)
    (void)QDBusConnection::sessionBus();
  // The summary is drawn in the drawing surface's default font.
  CQtDC dc;
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
}

} // namespace wyn
