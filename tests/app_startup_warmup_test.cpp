// SPDX-License-Identifier: MIT
// The start-up helpers: Join gives the font configuration's part without
// waiting for the job beside it, the end waits for everything, and a
// helper's use of the toolkit before the QApplication exists leaves the
// program's thread the toolkit's main thread.
#include "app/startup_warmup.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

namespace wyn {
namespace {

using namespace std::chrono_literals;

// Runs f on its own thread and says whether it returned within the time.
template <typename F> bool EndsWithin(std::chrono::seconds limit, F f) {
  auto done = std::async(std::launch::async, f);
  return done.wait_for(limit) == std::future_status::ready;
}

TEST(StartupWarmUpTest, JobAfterTheFontConfigurationIsDoneByJoin) {
  // The job has run, once, when Join returns, and one that fails ends
  // nothing: the program goes on without what it was for.
  int nRuns = 0;
  EXPECT_TRUE(EndsWithin(20s, [&nRuns] {
    CStartupWarmUp warmUp([&nRuns] { ++nRuns; });
    warmUp.Join();
    EXPECT_EQ(nRuns, 1);
    warmUp.Join();
  }));
  EXPECT_EQ(nRuns, 1);
  EXPECT_TRUE(EndsWithin(20s, [] {
    CStartupWarmUp warmUp([] { throw std::runtime_error("no cache"); });
    warmUp.Join();
  }));
  // A start that never gets to the window ends without Join.
  EXPECT_TRUE(EndsWithin(20s, [] { CStartupWarmUp warmUp; }));
}

TEST(StartupWarmUpTest, JoinDoesNotWaitForTheJobBesideButTheEndDoes) {
  // The job beside (the session bus, which may take a bus's start) holds
  // up neither the font configuration's part nor Join; the helper's end
  // waits for it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> bBesideStarted = false;
  std::atomic<bool> bBesideDone = false;
  int nFontJobs = 0;
  std::future<void> ended;
  auto* pWarmUp = new CStartupWarmUp([&nFontJobs] { ++nFontJobs; },
                                     [&bBesideStarted, &bBesideDone, released] {
                                       bBesideStarted = true;
                                       released.wait();
                                       bBesideDone = true;
                                     });
  EXPECT_TRUE(EndsWithin(20s, [pWarmUp] { pWarmUp->Join(); }));
  EXPECT_EQ(nFontJobs, 1);
  EXPECT_FALSE(bBesideDone);
  ended = std::async(std::launch::async, [pWarmUp] { delete pWarmUp; });
  EXPECT_EQ(ended.wait_for(200ms), std::future_status::timeout); // still held by the job beside
  release.set_value();
  EXPECT_EQ(ended.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(bBesideStarted);
  EXPECT_TRUE(bBesideDone);
  // A job beside that fails ends nothing either.
  EXPECT_TRUE(EndsWithin(20s, [] { CStartupWarmUp warmUp({}, [] { throw std::runtime_error("no bus"); }); }));
}

TEST(StartupWarmUpTest, ToolkitLooksUpSessionBusOnDesktopPlatformsOnly) {
  struct Case {
    const char* szPlatform;
    bool bBus;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"xcb", true}, Case{"wayland", true},
                        Case{"wayland;xcb", true}, Case{"xcb:nograb", true}, Case{"offscreen", false},
                        Case{"minimal", false}, Case{"vnc", false}, Case{"eglfs", false}})
    EXPECT_EQ(ToolkitLooksUpSessionBus(c.szPlatform), c.bBus) << (c.szPlatform ? c.szPlatform : "(unset)");
}

// In a process of its own: the job beside makes a toolkit object
// before any QCoreApplication exists, as the session bus does, and is still
// at work when the QCoreApplication is made.
[[noreturn]] void HelperUsesTheToolkitFirstThenTheAppStarts() {
  std::promise<QThread*> made;
  std::future<QThread*> helperThread = made.get_future();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  CStartupWarmUp warmUp({}, [&made, released] {
    QObject object;
    made.set_value(object.thread());
    released.wait();
  });
  QThread* pHelperThread = helperThread.get();
  static bool bWarned = false;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("main() thread")))
      bWarned = true;
  });
  static int argc = 1;
  static char arg0[] = "wynprint-test";
  static char* argv[] = {arg0, nullptr};
  bool bSound = false;
  {
    QCoreApplication app(argc, argv);
    QObject mine;
    bSound = pHelperThread && pHelperThread != app.thread() && mine.thread() == app.thread() && !bWarned;
  }
  release.set_value();
  warmUp.Join();
  std::_Exit(bSound ? 0 : 1);
}

TEST(StartupWarmUpDeathTest, HelperUsingTheToolkitFirstLeavesThisTheMainThread) {
  // A process of its own, in which nothing has used the toolkit yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HelperUsesTheToolkitFirstThenTheAppStarts(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace wyn
