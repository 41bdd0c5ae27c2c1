// SPDX-License-Identifier: MIT
#include "platform/module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace wyn {

void* LoadModuleEntry(const std::string& strName, const std::string& strFromProgram,
                      const char* szEntry, std::string* pError, const std::string& strPath) {
  namespace fs = std::filesystem;
  fs::path path = strPath;
  if (path.empty()) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    const fs::path folder = ec ? fs::path(".") : program.parent_path();
    path = folder / strName;
    if (!fs::exists(path, ec))
      path = (folder / strFromProgram).lexically_normal();
  }
  void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!pHandle) {
    *pError = dlerror();
    return nullptr;
  }
  void* pEntry = dlsym(pHandle, szEntry);
  if (!pEntry)
    *pError = path.string() + " has no " + szEntry;
  return pEntry;
}

} // namespace wyn
