// SPDX-License-Identifier: MIT
#include "platform/module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace wyn {

std::string ProgramPartPath(const std::string& strName, const std::string& strFromProgram) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, both candidate paths are taken relative to the working
  // directory.
  const fs::path folder = ec ? fs::path(".") : program.parent_path();
  const fs::path path = folder / strName;
  // An error while checking counts as absent, so the installed location is returned.
  if (fs::exists(path, ec))
    return path.string();
  // Folds the ".." without touching the file system: "/opt/a/bin/../lib/m.so" becomes
  // "/opt/a/lib/m.so".
  return (folder / strFromProgram).lexically_normal().string();
}

void* LoadModuleEntry(const std::string& strName, const std::string& strFromProgram,
                      const char* szEntry, std::string* pError, const std::string& strPath) {
  const std::string path = strPath.empty() ? ProgramPartPath(strName, strFromProgram) : strPath;
  // RTLD_NOW binds every symbol during the load, so unresolved references fail here with dlerror's
  // text.
  void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!pHandle) {
    *pError = dlerror();
    return nullptr;
  }
  void* pEntry = dlsym(pHandle, szEntry);
  if (!pEntry)
    *pError = path + " has no " + szEntry;
  return pEntry;
}

} // namespace wyn
