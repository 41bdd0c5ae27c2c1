// SPDX-License-Identifier: MIT
#include "app/print_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace wyn {

const PrintModule* LoadPrintModule(const std::string& strPath) {
  static const PrintModule* pModule = [&strPath]() -> const PrintModule* {
    namespace fs = std::filesystem;
    fs::path path = strPath;
    if (path.empty()) {
      std::error_code ec;
      const fs::path program = fs::read_symlink("/proc/self/exe", ec);
      const fs::path folder = ec ? fs::path(".") : program.parent_path();
      // The build puts the module beside the program, an installation into
      // the library folder.
      path = folder / WYN_PRINT_MODULE_NAME;
      if (!fs::exists(path, ec))
        path = (folder / WYN_PRINT_MODULE_FROM_BIN).lexically_normal();
    }
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pHandle) {
      std::fprintf(stderr, "wynprint: printing is not available: %s\n", dlerror());
      return nullptr;
    }
    // Never unloaded: its objects may live until the process ends.
    auto* pEntry = reinterpret_cast<const PrintModule* (*)()>(dlsym(pHandle, "WynPrintModule"));
    if (!pEntry) {
      std::fprintf(stderr, "wynprint: %s is not the print module of wynprint\n", path.c_str());
      return nullptr;
    }
    return pEntry();
  }();
  return pModule;
}

} // namespace wyn
