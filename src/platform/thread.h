// SPDX-License-Identifier: MIT
// Helper threads kept off the core of the thread that starts them, and the
// work they do.
//
// A new thread, and a thread woken by another, is put on the core of the
// thread that made or woke it while the system takes the other cores for
// busy: on a virtual machine an idle virtual core looks busy to the guest,
// so a job's threads can share one core while another stays idle for many
// milliseconds. A new thread even waits there until its starter gives up
// the core. A helper that does its work beside its starter therefore keeps
// off the starter's core from its start.
//
// Defined here, so that wynprint-cli's PDF helper uses them without linking
// the core.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace wyn {

// The core the calling thread runs on now, or -1 when the system does not
// say.
inline int CurrentCore() { return sched_getcpu(); }

// The cores of the calling thread without nCore, into *pCores; false when
// that changes nothing: nCore is -1, is not among the thread's cores, or is
// the only one.
inline bool CoresWithout(int nCore, cpu_set_t* pCores) {
  if (nCore < 0 || nCore >= CPU_SETSIZE)
    return false;
  CPU_ZERO(pCores);
  if (sched_getaffinity(0, sizeof *pCores, pCores) != 0 || !CPU_ISSET(nCore, pCores) || CPU_COUNT(pCores) < 2)
    return false;
  CPU_CLR(nCore, pCores);
  return true;
}

// Starts a thread that runs fn and ends, on the calling thread's cores but
// its current one (when it has another) from its first moment; returns its
// handle, good while it runs. Throws std::system_error when no thread can
// be had.
inline pthread_t StartThread(std::function<void()> fn) {
  auto pFn = std::make_unique<std::function<void()>>(std::move(fn));
  pthread_attr_t attr;
  int nError = pthread_attr_init(&attr);
  if (nError != 0)
    throw std::system_error(nError, std::generic_category(), "pthread_attr_init");
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  cpu_set_t cores;
  if (CoresWithout(CurrentCore(), &cores))
    pthread_attr_setaffinity_np(&attr, sizeof cores, &cores);
  pthread_t thread;
  nError = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        const std::unique_ptr<std::function<void()>> pRun(static_cast<std::function<void()>*>(p));
        (*pRun)();
        return nullptr;
      },
      pFn.get());
  pthread_attr_destroy(&attr);
  if (nError != 0)
    throw std::system_error(nError, std::generic_category(), "pthread_create");
  (void)pFn.release(); // the thread's now
  return thread;
}

// Work running on another thread. Like the future that std::async gives,
// its end waits for the work to end, so the work may use what its starter
// holds.
template <class R>
class CThreadJob {
public:
  CThreadJob() = default;
  explicit CThreadJob(std::shared_future<R> result) : m_result(std::move(result)) {}
  CThreadJob(CThreadJob&&) noexcept = default;
  CThreadJob& operator=(CThreadJob&& other) noexcept {
    Wait();
    m_result = std::move(other.m_result);
    return *this;
  }
  ~CThreadJob() { Wait(); }

  bool Valid() const { return m_result.valid(); }
  void Wait() const {
    if (m_result.valid())
      m_result.wait();
  }
  // The work's result, or its exception, once it has ended.
  decltype(auto) Get() const { return m_result.get(); }
  // The result for readers that do not outlive this job.
  std::shared_future<R> Share() const { return m_result; }

private:
  std::shared_future<R> m_result;
};

namespace detail {

// fn as a task for a thread, and the job that gives its result. What fn
// holds goes before the result is given, as it would when a thread of its
// own ended: the starter may free what that refers to once the result is
// there.
template <class Fn>
std::pair<std::function<void()>, CThreadJob<std::invoke_result_t<Fn&>>> PackageJob(Fn fn) {
  using R = std::invoke_result_t<Fn&>;
  struct Work {
    std::optional<Fn> fn;
    std::promise<R> promise;
  };
  auto pWork = std::make_shared<Work>();
  pWork->fn.emplace(std::move(fn));
  CThreadJob<R> job(pWork->promise.get_future().share());
  std::function<void()> task = [pWork] {
    try {
      if constexpr (std::is_void_v<R>) {
        (*pWork->fn)();
        pWork->fn.reset();
        pWork->promise.set_value();
      } else {
        R result = (*pWork->fn)();
        pWork->fn.reset();
        pWork->promise.set_value(std::move(result));
      }
    } catch (...) {
      pWork->fn.reset();
      pWork->promise.set_exception(std::current_exception());
    }
  };
  return {std::move(task), std::move(job)};
}

} // namespace detail

// Runs fn() on a new thread (see StartThread); throws std::system_error when
// no thread can be had.
template <class Fn>
CThreadJob<std::invoke_result_t<Fn&>> StartNewThreadJob(Fn fn) {
  auto [task, job] = detail::PackageJob(std::move(fn));
  StartThread(std::move(task));
  return std::move(job);
}

// fn() run here and now, as a job that has ended: for when no thread can
// be had.
template <class Fn>
CThreadJob<std::invoke_result_t<Fn&>> RunJobHere(Fn fn) {
  auto [task, job] = detail::PackageJob(std::move(fn));
  task();
  return std::move(job);
}

} // namespace wyn
