// SPDX-License-Identifier: MIT
#include "app/print_module.h"

#include <cstdio>
#include <string>

#include "platform/module.h"

namespace wyn {

const PrintModule* LoadPrintModule(const std::string& strPath) {
  // A function-local static is initialised once, even with concurrent callers, so strPath counts
  // only on the first call.
  static const PrintModule* pModule = [&strPath]() -> const PrintModule* {
    std::string error;
    auto* pEntry = reinterpret_cast<const PrintModule* (*)()>(LoadModuleEntry(
        WYN_PRINT_MODULE_NAME, WYN_PRINT_MODULE_FROM_BIN, "WynPrintModule", &error, strPath));
    if (!pEntry) {
      std::fprintf(stderr, "wynprint: printing is not available: %s\n", error.c_str());
      return nullptr;
    }
    // The entry runs once, and its table is cached for every later call.
    return pEntry();
  }();
  return pModule;
}

} // namespace wyn
