// SPDX-License-Identifier: MIT
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/spare_threads.h"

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

size_t ThreadsOfThisProcess() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

// Both ways of starting a job: on a new thread, and on a spare one when one
// waits.
template <class Fn>
auto StartJob(bool bSpare, Fn fn) {
  return bSpare ? StartThreadJob(std::move(fn)) : StartNewThreadJob(std::move(fn));
}

TEST(ThreadJob, GivesTheResultOrExceptionAndItsEndWaitsForTheWork) {
  KeepSpareThreads(1);
  for (const bool bSpare : {false, true}) {
    SCOPED_TRACE(bSpare ? "spare" : "new");
    EXPECT_EQ(StartJob(bSpare, [] { return std::string("done"); }).Get(), "done");
    const auto failed = StartJob(bSpare, []() -> int { throw std::runtime_error("failed"); });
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
      auto job = StartJob(bSpare, [holder = std::make_shared<Holder>(Holder{&bHeld}), &bEnded] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bEnded = true;
        return 1;
      });
      EXPECT_EQ(job.Get(), 1);
      EXPECT_FALSE(bHeld);
    }
    std::atomic<bool> bLate{false};
    {
      auto job = StartJob(bSpare, [&bLate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bLate = true;
      });
    }
    EXPECT_TRUE(bLate);
  }
}

TEST(SpareThreads, TakeWorkWithoutAThreadBeingStarted) {
  KeepSpareThreads(2);
  const size_t nBefore = ThreadsOfThisProcess();
  std::latch release(1);
  std::vector<CThreadJob<void>> jobs;
  for (int n = 0; n < 2; ++n)
    jobs.push_back(StartThreadJob([&release] { release.wait(); }));
  EXPECT_EQ(ThreadsOfThisProcess(), nBefore);
  // Both are busy: the next job has a thread of its own.
  jobs.push_back(StartThreadJob([&release] { release.wait(); }));
  EXPECT_EQ(ThreadsOfThisProcess(), nBefore + 1);
  release.count_down();
  jobs.clear();
}

TEST(ThreadJob, RunsOffTheStartersCoreFromItsStart) {
  const cpu_set_t all = CoresOfThisThread();
  if (CPU_COUNT(&all) < 2)
    GTEST_SKIP() << "one core";
  KeepSpareThreads(1);
  // The starter may be moved between reading its core and starting the
  // job, so a few tries are allowed; a spare thread is moved off whichever
  // core its starter is on each time.
  for (const bool bSpare : {true, false}) {
    bool bOff = false;
    for (int nTry = 0; nTry < 50 && !bOff; ++nTry) {
      // The spare thread ends a job on every core, and waits for the next
      // (its result comes just before it is back).
      if (bSpare) {
        StartJob(bSpare, [&all] { sched_setaffinity(0, sizeof all, &all); }).Wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      const size_t nThreads = ThreadsOfThisProcess();
      const int nStarter = CurrentCore();
      const cpu_set_t seen = StartJob(bSpare, [] { return CoresOfThisThread(); }).Get();
      bOff = !CPU_ISSET(nStarter, &seen) && CPU_COUNT(&seen) == CPU_COUNT(&all) - 1 &&
             (!bSpare || ThreadsOfThisProcess() == nThreads);
    }
    EXPECT_TRUE(bOff) << (bSpare ? "spare" : "new");
  }
}

} // namespace
} // namespace wyn
