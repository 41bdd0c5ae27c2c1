// SPDX-License-Identifier: MIT
// Start-up speed. Before the summary can be painted the program needs the
// font configuration, the toolkit's font database with the fonts of the
// menu bar and of the summary, and (on X11) the session bus that the
// toolkit's accessibility bridge looks up, and waits for, when the first
// window shows. Each takes a millisecond or several; done in turn on the one
// thread that builds the window they would add up. A helper thread does them
// in advance instead, while the toolkit connects to the display and the
// window is built.
//
// The helper only prepares what the toolkit shares between threads and
// keeps: fontconfig's configuration, the font database, the fallback
// families of a font, the process's one session bus connection. It draws
// nothing and changes nothing the window shows; the window's thread reuses
// what it has done, or does it itself when it gets there first (the toolkit
// serialises both behind its own locks).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include <QFont>
#include <QString>

#include "platform/thread.h"

namespace wyn {

class CStartupWarmUp {
public:
  // Starts the helper, which loads the font configuration at once (that
  // needs no toolkit), then runs fnAfterFontConfig, if any, and then waits
  // for ToolkitReady. Without a thread to spare, Join runs the job.
  explicit CStartupWarmUp(std::function<void()> fnAfterFontConfig = {});
  ~CStartupWarmUp() { Join(); }
  CStartupWarmUp(const CStartupWarmUp&) = delete;
  CStartupWarmUp& operator=(const CStartupWarmUp&) = delete;

  // Call once, as soon as the QApplication exists: the helper goes on with
  // the font database, menuFont (the menu bar's font), with bSessionBus the
  // session bus, and the drawing surface's default font (the summary's).
  // Join must be called before the QApplication is destroyed.
  void ToolkitReady(const QFont& menuFont, bool bSessionBus);
  // Waits for the helper to end; one still waiting for ToolkitReady ends
  // without the toolkit's part (ToolkitReady does nothing after Join).
  void Join();

private:
  enum class Go { wait, toolkit, stop };
  // Blocks the helper until ToolkitReady or Join.
  Go WaitForToolkit();
  // In the order the window's thread needs them.
  void WarmToolkit();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  Go m_go = Go::wait;
  QString m_strMenuFont; // QFont::toString of the menu bar's font
  bool m_bSessionBus = false;
  std::function<void()> m_fnAfterFontConfig; // run by Join when no thread ran it
  CThreadJob<void> m_thread;
};

} // namespace wyn
