// SPDX-License-Identifier: MIT
// Checks inside fuzz targets: a failed check aborts, so that libFuzzer keeps
// the input and the replay test fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                         \
  do {                                                                                           \
    if (!(cond)) {                                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);              \
      std::abort();                                                                              \
    }                                                                                            \
  } while (0)

// Every target computes in the zone the tests use.
#define FUZZ_FIXED_TIME_ZONE                                                                     \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                                          \
    setenv("TZ", "Europe/London", 1);                                                            \
    tzset();                                                                                     \
    return 0;                                                                                    \
  }
