// SPDX-License-Identifier: MIT
// Keeping a helper thread off the core of the thread that started it.
//
// A new thread, and a thread woken by another, is put on the core of the
// thread that made or woke it while the system takes the other cores for
// busy: on a virtual machine an idle virtual core looks busy to the guest,
// so a job's threads can share one core while another stays idle for many
// milliseconds. A helper that does its work beside its starter keeps off
// the starter's core from the start.
//
// Defined here, so that a module of the program uses them without linking
// the core.
#pragma once

#include <sched.h>

namespace wyn {

// The core the calling thread runs on now, or -1 when the system does not
// say.
inline int CurrentCore() { return sched_getcpu(); }

// Keeps the calling thread off core nCore, when the process may run on
// another: nothing changes when nCore is -1, is not among the cores the
// thread may use, or is the only one.
inline void AvoidCore(int nCore) {
  if (nCore < 0 || nCore >= CPU_SETSIZE)
    return;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0 || !CPU_ISSET(nCore, &cores) || CPU_COUNT(&cores) < 2)
    return;
  CPU_CLR(nCore, &cores);
  // A refusal (a policy that fixes the thread's cores) leaves it as it was.
  (void)sched_setaffinity(0, sizeof cores, &cores);
}

} // namespace wyn
