// SPDX-License-Identifier: MIT
// Checks inside fuzz targets: a failed check aborts, so that libFuzzer keeps
// the input and the replay test fails.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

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

// A folder of the process's own for the files a target writes, removed as
// the process ends: in memory where there is one (/dev/shm), as some
// commands sync what they write. szName tells the targets' folders apart.
inline const std::string& FuzzFolder(const char* szName) {
  static const struct TempFolder {
    std::string path;
    ~TempFolder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder = [szName] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string("wyn-fuzz-") + szName + "-XXXXXX")).string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    return TempFolder{pattern};
  }();
  return folder.path;
}
