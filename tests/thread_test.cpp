// SPDX-License-Identifier: MIT
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace wyn {
namespace {

// Get gives back the work's value or throws again what the work threw, and it is called here on a
// const job.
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
    // Only the lambda's capture holds the Holder, so bHeld being false once Get returns shows the
    // captured state is destroyed before the result is handed over.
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
    // The job is never read; bLate being true right after the block shows that its destruction
    // waits for the 50 ms of work.
    auto job = StartNewThreadJob([&bLate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bLate = true;
    });
  }
  EXPECT_TRUE(bLate);
}

TEST(ThreadJob, ReplacingAJobWaitsForTheOldOne) {
  std::atomic<bool> bFirstEnded{false};
  auto job = StartNewThreadJob([&bFirstEnded] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bFirstEnded = true;
    return 1;
  });
  // Assigning over a job that is still sleeping waits for it, which bFirstEnded checks at once.
  job = StartNewThreadJob([] { return 2; });
  EXPECT_TRUE(bFirstEnded);
  EXPECT_EQ(job.Get(), 2);
  // A RunJobHere job can take the place of a started one, and Share gives a handle whose get
  // yields 3.
  job = RunJobHere([] { return 3; });
  EXPECT_EQ(job.Share().get(), 3);
}

TEST(ThreadJob, RunHereGivesTheResultOrException) {
  EXPECT_EQ(RunJobHere([] { return std::string("here"); }).Get(), "here");
  EXPECT_THROW(RunJobHere([]() -> int { throw std::runtime_error("failed"); }).Get(),
               std::runtime_error);
  // A default-constructed job holds no work.
  EXPECT_FALSE(CThreadJob<int>().Valid());
}

} // namespace
} // namespace wyn
