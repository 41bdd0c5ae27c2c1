// SPDX-License-Identifier: MIT
// Helpers of the desktop program's tests: the one QApplication of a test
// program (on the offscreen platform) and runs of the built wynprint.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn::test {

// The test program's QApplication, created on first use on szPlatform (by
// default with no screen); later calls return it as it is.
inline QApplication& QtApp(const char* szPlatform = "offscreen") {
  static int argc = 1;
  static char arg0[] = "wynprint-test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [szPlatform] {
    setenv("QT_QPA_PLATFORM", szPlatform, 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// What a message box said.
struct ShownMessage {
  std::string title;
  std::string text;
  std::string informative;
};

// Accepts the message box the code under test shows, once events have run
// for 50 ms, keeping what it said in shown.
inline void AcceptNextMessageBox(ShownMessage& shown) {
  QTimer::singleShot(50, [&shown] {
    auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(pBox, nullptr);
    shown.title = pBox->windowTitle().toStdString();
    shown.text = pBox->text().toStdString();
    shown.informative = pBox->informativeText().toStdString();
    pBox->accept();
  });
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

// What this process writes on standard error while it lives (its own words
// and the toolkit's).
class StderrCapture {
public:
  StderrCapture() : m_path(m_dir.Path("stderr")) {
    std::fflush(stderr);
    m_nSaved = ::dup(2);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    ::dup2(m_nSaved, 2);
    ::close(m_nSaved);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Text() const {
    std::fflush(stderr);
    return ReadFile(m_path);
  }

private:
  TempDir m_dir;
  std::string m_path;
  int m_nSaved = -1;
};

} // namespace wyn::test
