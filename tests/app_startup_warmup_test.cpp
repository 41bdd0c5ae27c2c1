// SPDX-License-Identifier: MIT
// The start-up helper: it ends whether or not the toolkit's part is asked
// for, and leaves the fonts as the window's thread would find them anyway.
#include "app/startup_warmup.h"

#include <chrono>
#include <future>
#include <stdexcept>

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "app_test_util.h"
#include "draw/qt/qt_dc.h"

namespace wyn {
namespace {

using namespace std::chrono_literals;

// Runs f on its own thread and says whether it returned within the time.
template <typename F> bool EndsWithin(std::chrono::seconds limit, F f) {
  auto done = std::async(std::launch::async, f);
  return done.wait_for(limit) == std::future_status::ready;
}

TEST(StartupWarmUpTest, EndsWithoutTheToolkitsPart) {
  // A start that never gets to a window: the helper must not wait for it.
  EXPECT_TRUE(EndsWithin(20s, [] { CStartupWarmUp warmUp; }));
  EXPECT_TRUE(EndsWithin(20s, [] {
    CStartupWarmUp warmUp;
    warmUp.Join();
    warmUp.ToolkitReady(QFont(), true); // too late: nothing starts
    warmUp.Join();
  }));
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
}

TEST(StartupWarmUpTest, ToolkitPartLeavesTheFontsReady) {
  test::QtApp();
  const QFont menuFont = QApplication::font("QMenuBar");
  {
    CStartupWarmUp warmUp;
    warmUp.ToolkitReady(menuFont, false);
    warmUp.ToolkitReady(menuFont, false); // once only; a second call changes nothing
    warmUp.Join();
  }
  // The window's thread resolves the same fonts itself.
  EXPECT_GT(QFontMetricsF(menuFont).height(), 0);
  CQtDC dc;
  TEXTMETRIC tm;
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, 40); // the default font's cell, as drawn without the helper
}

} // namespace
} // namespace wyn
