// SPDX-License-Identifier: MIT
#include "platform/spare_threads.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace wyn {

namespace {

struct SpareThread {
  pthread_t thread{};
  std::function<void()> task;
  std::condition_variable wake;
};

struct SpareThreads {
  std::mutex mutex;
  // The threads that wait for a task, and those that will once started.
  std::vector<SpareThread*> idle;
};

// Never destroyed: its threads wait on it to the process's end.
SpareThreads& Spares() {
  static SpareThreads* const pSpares = new SpareThreads;
  return *pSpares;
}

void Serve(SpareThreads& spares, SpareThread& self) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(spares.mutex);
      self.wake.wait(lock, [&self] { return static_cast<bool>(self.task); });
      task = std::move(self.task);
      self.task = nullptr;
    }
    task();
    task = nullptr;
    const std::lock_guard<std::mutex> lock(spares.mutex);
    spares.idle.push_back(&self);
  }
}

} // namespace

void KeepSpareThreads(unsigned nThreads) {
  SpareThreads& spares = Spares();
  for (;;) {
    {
      const std::lock_guard<std::mutex> lock(spares.mutex);
      if (spares.idle.size() >= nThreads)
        return;
    }
    // Started off this thread's core, as a new thread would be; a task
    // moves it off its giver's core.
    auto pSpare = std::make_unique<SpareThread>();
    SpareThread* const pSelf = pSpare.get();
    try {
      pSpare->thread = StartThread([&spares, pSelf] { Serve(spares, *pSelf); });
    } catch (const std::system_error&) {
      return; // as many as the system gives
    }
    const std::lock_guard<std::mutex> lock(spares.mutex);
    spares.idle.push_back(pSpare.release());
  }
}

namespace detail {

void RunOnThread(std::function<void()> task) {
  SpareThreads& spares = Spares();
  {
    const std::lock_guard<std::mutex> lock(spares.mutex);
    if (!spares.idle.empty()) {
      SpareThread* const pSpare = spares.idle.back();
      spares.idle.pop_back();
      // Its cores are set before it wakes, as a new thread's would be: it
      // wakes where it may run.
      cpu_set_t cores;
      if (CoresWithout(CurrentCore(), &cores) || sched_getaffinity(0, sizeof cores, &cores) == 0)
        (void)pthread_setaffinity_np(pSpare->thread, sizeof cores, &cores);
      pSpare->task = std::move(task);
      pSpare->wake.notify_one();
      return;
    }
  }
  StartThread(std::move(task));
}

} // namespace detail

} // namespace wyn
