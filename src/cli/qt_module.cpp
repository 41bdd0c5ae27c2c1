// SPDX-License-Identifier: MIT
#include "cli/qt_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

namespace wyn {

const QtModule* LoadQtModule() {
  static const QtModule* pModule = [] () -> const QtModule* {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    const fs::path folder = ec ? fs::path(".") : program.parent_path();
    // The build puts the module beside the program, an installation into
    // the library folder.
    fs::path path = folder / WYN_QT_MODULE_NAME;
    if (!fs::exists(path, ec))
      path = (folder / WYN_QT_MODULE_FROM_BIN).lexically_normal();
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pHandle) {
      std::cerr << "wynprint-cli: the Qt part of wynprint-cli cannot be loaded: " << dlerror() << "\n";
      return nullptr;
    }
    // Never unloaded: its objects live until the process ends.
    auto* pEntry = reinterpret_cast<const QtModule* (*)()>(dlsym(pHandle, "WynQtModule"));
    if (!pEntry) {
      std::cerr << "wynprint-cli: " << path.string() << " is not the Qt part of wynprint-cli\n";
      return nullptr;
    }
    return pEntry();
  }();
  return pModule;
}

} // namespace wyn
