// SPDX-License-Identifier: MIT
#include "app/startup_warmup.h"

#include <fontconfig/fontconfig.h>
#include <string_view>
#include <system_error>
#include <utility>

#include <QDBusConnection>
#include <QThread>

namespace wyn {

CStartupWarmUp::CStartupWarmUp(std::function<void()> fnAfterFontConfig, std::function<void()> fnBeside) {
  // The toolkit takes the first thread that asks for its thread data for
  // the program's main thread. The job beside may use the toolkit before
  // the QApplication exists, so this thread asks first.
  (void)QThread::currentThread();
  try {
    // Beside the window's thread, which builds the toolkit meanwhile.
    m_thread = StartNewThreadJob([this, fnAfterFontConfig, fnBeside] {
      // The job beside starts at once: where it forks (the bus library
      // does, to start a bus), a fork costs least while the process is
      // small. Its end is waited for when this helper ends; what it throws
      // stays in its job, and the toolkit does that work in its turn.
      CThreadJob<void> beside;
      if (fnBeside) {
        try {
          beside = StartNewThreadJob(fnBeside);
        } catch (const std::system_error&) {
          // No thread to spare: the toolkit does it in its turn.
        }
      }
      try {
        FcInit();
        if (fnAfterFontConfig)
          fnAfterFontConfig();
      } catch (...) {
        // Whatever failed here, the window's thread meets again in its turn.
      }
      {
        const std::lock_guard lock(m_mutex);
        m_bFontsDone = true;
      }
      m_changed.notify_all();
    });
  } catch (const std::system_error&) {
    // No thread to spare: the window's thread does all of it itself.
    m_fnAfterFontConfig = std::move(fnAfterFontConfig);
    m_bFontsDone = true;
  }
}

CStartupWarmUp::~CStartupWarmUp() {
  Join();
  m_thread = {};
}

void CStartupWarmUp::Join() {
  {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_bFontsDone; });
  }
  if (m_fnAfterFontConfig) {
    const std::function<void()> fnJob = std::exchange(m_fnAfterFontConfig, nullptr);
    try {
      fnJob();
    } catch (...) {
      // A job of the helper's is one the program can go without.
    }
  }
}

bool ToolkitLooksUpSessionBus(const char* szQpaPlatform) {
  // Unset, the toolkit picks X11 or Wayland by the session. A list ("wayland;
  // xcb") is tried in order; the first is what a desktop normally gets.
  if (!szQpaPlatform || !*szQpaPlatform)
    return true;
  const std::string_view platform(szQpaPlatform);
  return platform.starts_with("xcb") || platform.starts_with("wayland");
}

void ConnectSessionBus() { (void)QDBusConnection::sessionBus(); }

} // namespace wyn
