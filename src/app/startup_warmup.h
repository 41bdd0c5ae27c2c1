// SPDX-License-Identifier: MIT
// Start-up speed. Before the summary can be painted the program needs the
// font configuration and, on a desktop, the session bus, which the
// toolkit's accessibility bridge looks up, and waits for, when the first
// window shows. Each takes a few milliseconds; done in turn on the one
// thread that builds the window they would add up. Helper threads do them
// in advance instead, side by side, while the toolkit connects to the
// display.
//
// The helpers only prepare what is kept for the whole process and shared
// between threads: fontconfig's configuration and the toolkit's one
// session bus connection. It draws nothing and changes nothing the window
// shows; the window's thread reuses what it has done, or does it itself
// when it gets there first (fontconfig and the toolkit serialise both
// behind their own locks).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/thread.h"

namespace wyn {

class CStartupWarmUp {
public:
  // Starts the helper, which loads the font configuration and then runs
  // fnAfterFontConfig, if any. fnBeside, if any, runs meanwhile on a thread
  // of its own: a job that may take long (the session bus, say) and that
  // Join does not wait for. Without a thread to spare, Join runs
  // fnAfterFontConfig and fnBeside is dropped: the toolkit does that work
  // itself when it needs it.
  explicit CStartupWarmUp(std::function<void()> fnAfterFontConfig = {}, std::function<void()> fnBeside = {});
  // Waits for the helper's end, fnBeside's included.
  ~CStartupWarmUp();
  CStartupWarmUp(const CStartupWarmUp&) = delete;
  CStartupWarmUp& operator=(const CStartupWarmUp&) = delete;

  // Waits until the font configuration is loaded and fnAfterFontConfig has
  // run; not for fnBeside.
  void Join();

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_bFontsDone = false;
  std::function<void()> m_fnAfterFontConfig; // run by Join when no thread ran it
  CThreadJob<void> m_thread;
};

// Whether the toolkit, on the platform it is about to pick, will look up the
// session bus as the first window shows: its X11 and Wayland platforms do
// (the accessibility bridge), the off-screen and other special ones do not.
// szQpaPlatform is the value of QT_QPA_PLATFORM, or null.
bool ToolkitLooksUpSessionBus(const char* szQpaPlatform);

// Makes the toolkit's session bus connection, which a process has one of.
// Where there is no bus, the bus library first tries to start one
// (dbus-launch), in a child process.
void ConnectSessionBus();

} // namespace wyn
