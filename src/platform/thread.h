// SPDX-License-Identifier: MIT
// Work done on a thread of its own, whose result or exception its starter
// fetches and whose end the starter's job object waits for.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace wyn {

// Work running on another thread. Like the future that std::async gives,
// its end waits for the work to end (and joins the thread), so the work may
// use what its starter holds.
template <class R>
class CThreadJob {
public:
  CThreadJob() = default;
  explicit CThreadJob(std::shared_future<R> result, std::thread thread = {})
      : m_result(std::move(result)), m_thread(std::move(thread)) {}
  CThreadJob(CThreadJob&&) noexcept = default;
  CThreadJob& operator=(CThreadJob&& other) noexcept {
    End();
    m_result = std::move(other.m_result);
    m_thread = std::move(other.m_thread);
    return *this;
  }
  ~CThreadJob() { End(); }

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
  void End() noexcept {
    Wait();
    if (m_thread.joinable())
      m_thread.join();
  }

  std::shared_future<R> m_result;
  std::thread m_thread;
};

namespace detail {

// fn as a task for a thread, and the future of its result. What fn holds
// goes before the result is given: the starter may free what that refers
// to once the result is there.
template <class Fn>
std::pair<std::function<void()>, std::shared_future<std::invoke_result_t<Fn&>>> PackageJob(Fn fn) {
  using R = std::invoke_result_t<Fn&>;
  struct Work {
    std::optional<Fn> fn;
    std::promise<R> promise;
  };
  auto pWork = std::make_shared<Work>();
  pWork->fn.emplace(std::move(fn));
  std::shared_future<R> result = pWork->promise.get_future().share();
  std::function<void()> task = [pWork] {
    try {
      if constexpr (std::is_void_v<R>) {
        (*pWork->fn)();
        pWork->fn.reset();
        pWork->promise.set_value();
      } else {
        R value = (*pWork->fn)();
        pWork->fn.reset();
        pWork->promise.set_value(std::move(value));
      }
    } catch (...) {
      pWork->fn.reset();
      pWork->promise.set_exception(std::current_exception());
    }
  };
  return {std::move(task), std::move(result)};
}

} // namespace detail

// Runs fn() on a new thread. Throws std::system_error when no thread can be
// had (fn is then not run).
template <class Fn>
CThreadJob<std::invoke_result_t<Fn&>> StartNewThreadJob(Fn fn) {
  auto [task, result] = detail::PackageJob(std::move(fn));
  std::thread thread(std::move(task));
  return CThreadJob<std::invoke_result_t<Fn&>>(std::move(result), std::move(thread));
}

// fn() run here and now, as a job that has ended: for when no thread can
// be had.
template <class Fn>
CThreadJob<std::invoke_result_t<Fn&>> RunJobHere(Fn fn) {
  auto [task, result] = detail::PackageJob(std::move(fn));
  task();
  return CThreadJob<std::invoke_result_t<Fn&>>(std::move(result));
}

} // namespace wyn
