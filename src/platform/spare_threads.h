// SPDX-License-Identifier: MIT
// Threads started ahead of the work they will do.
//
// glibc holds one lock over the whole of a dlopen, while it maps and
// relocates the library and all it needs (milliseconds for a large C++
// library), and takes the same lock to set up a new thread's thread-local
// storage. A thread started while another loads a module therefore waits
// for the load to end, and so does whoever starts it. Work that may start
// while a module loads runs on threads that were started before the load.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/thread.h"

namespace wyn {

// Starts threads until at least nThreads wait for work, as far as the
// system gives them. A thread that has done its work waits for more, to the
// end of the process.
void KeepSpareThreads(unsigned nThreads);

namespace detail {
// Runs task on a spare thread, or on a new one when none waits; either is
// kept off the calling thread's core. Throws std::system_error when no
// thread can be had.
void RunOnThread(std::function<void()> task);
} // namespace detail

// Runs fn() on a spare thread, or on a new one when none waits; either is
// kept off the calling thread's core. Throws std::system_error when no
// thread can be had.
template <class Fn>
CThreadJob<std::invoke_result_t<Fn&>> StartThreadJob(Fn fn) {
  auto [task, job] = detail::PackageJob(std::move(fn));
  detail::RunOnThread(std::move(task));
  return std::move(job);
}

} // namespace wyn
