// SPDX-License-Identifier: MIT
// Helpers of the desktop program's tests: the one QApplication of a test
// program (on the offscreen platform) and runs of the built wynprint.
#pragma once

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include "test_util.h"

namespace wyn::test {

// The test program's QApplication, created on first use with no screen.
inline QApplication& QtApp() {
  static int argc = 1;
  static char arg0[] = "wynprint-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Lets pending events run for at least ms milliseconds.
inline void ProcessEventsFor(int ms) {
  QDeadlineTimer deadline(ms);
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (!deadline.hasExpired());
}

// A user's home of its own: settings, desktop folders and no CUPS server.
struct TestHome {
  TempDir dir;
  std::string Env() const {
    const std::string home = dir.Get().string();
    return "env -i PATH=/usr/bin:/bin HOME=" + ShellQuote(home) +
           " XDG_RUNTIME_DIR=" + ShellQuote(home) +
           " CUPS_SERVER=" + ShellQuote(home + "/no-cups.sock") +
           " TZ=Europe/London LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ";
  }
};

} // namespace wyn::test
