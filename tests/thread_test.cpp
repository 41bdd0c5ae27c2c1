// SPDX-License-Identifier: MIT
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace wyn {
namespace {

cpu_set_t CoresOfThisThread() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  EXPECT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  return cores;
}

TEST(CoresWithout, LeavesOutACoreOnlyWhenTheThreadHasAnother) {
  const cpu_set_t all = CoresOfThisThread();
  const int nCore = CurrentCore();
  ASSERT_GE(nCore, 0);
  // Nothing to leave out, or a core the thread does not use: no change.
  int nUnused = 0;
  while (nUnused < CPU_SETSIZE && CPU_ISSET(nUnused, &all))
    ++nUnused;
  cpu_set_t without;
  for (const int nOther : {-1, nUnused, CPU_SETSIZE})
    EXPECT_FALSE(CoresWithout(nOther, &without)) << nOther;
  if (CPU_COUNT(&all) < 2) {
    EXPECT_FALSE(CoresWithout(nCore, &without)); // its only core
  } else {
    ASSERT_TRUE(CoresWithout(nCore, &without));
    EXPECT_FALSE(CPU_ISSET(nCore, &without));
    EXPECT_EQ(CPU_COUNT(&without), CPU_COUNT(&all) - 1);
  }
  // The thread keeps its cores.
  const cpu_set_t after = CoresOfThisThread();
  EXPECT_TRUE(CPU_EQUAL(&after, &all));
}

TEST(ThreadJob, GivesTheResultOrExceptionAndItsEndWaitsForTheWork) {
  EXPECT_EQ(StartNewThreadJob([] { return std::string("done"); }).Get(), "done");
  const auto failed = StartNewThreadJob([]() -> int { throw std::runtime_error("failed"); });
  EXPECT_THROW(failed.Get(), std::runtime_error);

  // What the work holds goes before its result is given; the job's end
  // waits for the work.
  std::atomic<bool> bHeld{true};
  std::atomic<bool> bEnded{false};
  struct Holder {
    std::atomic<bool>* pHeld;
    ~Holder() { *pHeld = false; }
  };
  {
    auto job = StartNewThreadJob([holder = std::make_shared<Holder>(Holder{&bHeld}), &bEnded] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bEnded = true;
      return 1;
    });
    EXPECT_EQ(job.Get(), 1);
    EXPECT_FALSE(bHeld);
  }
  std::atomic<bool> bLate{false};
  {
    auto job = StartNewThreadJob([&bLate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bLate = true;
    });
  }
  EXPECT_TRUE(bLate);
}

TEST(ThreadJob, RunsOffTheStartersCoreFromItsStart) {
  const cpu_set_t all = CoresOfThisThread();
  if (CPU_COUNT(&all) < 2)
    GTEST_SKIP() << "one core";
  // The starter may be moved between reading its core and starting the
  // job, so a few tries are allowed.
  bool bOff = false;
  for (int nTry = 0; nTry < 50 && !bOff; ++nTry) {
    const int nStarter = CurrentCore();
    const cpu_set_t seen = StartNewThreadJob([] { return CoresOfThisThread(); }).Get();
    bOff = !CPU_ISSET(nStarter, &seen) && CPU_COUNT(&seen) == CPU_COUNT(&all) - 1;
  }
  EXPECT_TRUE(bOff);
}

} // namespace
} // namespace wyn
