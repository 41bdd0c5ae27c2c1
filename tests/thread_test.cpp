// SPDX-License-Identifier: MIT
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace wyn {
namespace {

cpu_set_t CoresOfThisThread() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  EXPECT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
  return cores;
}

TEST(AvoidCore, KeepsAThreadOffACoreOnlyWhenItHasAnother) {
  const cpu_set_t all = CoresOfThisThread();
  const int nCore = CurrentCore();
  ASSERT_GE(nCore, 0);
  std::thread([&] {
    // Nothing to avoid, or a core the thread does not use: unchanged.
    int nUnused = 0;
    while (nUnused < CPU_SETSIZE && CPU_ISSET(nUnused, &all))
      ++nUnused;
    for (const int nOther : {-1, nUnused, CPU_SETSIZE}) {
      AvoidCore(nOther);
      const cpu_set_t now = CoresOfThisThread();
      EXPECT_TRUE(CPU_EQUAL(&now, &all)) << nOther;
    }
    AvoidCore(nCore);
    const cpu_set_t now = CoresOfThisThread();
    if (CPU_COUNT(&all) < 2) {
      EXPECT_TRUE(CPU_EQUAL(&now, &all)); // its only core
    } else {
      EXPECT_FALSE(CPU_ISSET(nCore, &now));
      EXPECT_EQ(CPU_COUNT(&now), CPU_COUNT(&all) - 1);
    }
  }).join();
  // The starter keeps its cores.
  const cpu_set_t after = CoresOfThisThread();
  EXPECT_TRUE(CPU_EQUAL(&after, &all));
}

} // namespace
} // namespace wyn
