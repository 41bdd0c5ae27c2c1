// SPDX-License-Identifier: MIT
#include "draw/qt/cups_library.h"

#include <dlfcn.h>

namespace wyn {

namespace {

// Looks the name up in the opened library and stores it cast to the entry's exact function-pointer
// type; a missing symbol gives false.
template <typename Function>
bool Bind(void* pHandle, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(pHandle, name));
  return entry != nullptr;
}

const CupsLibrary* Load() {
  // The run-time name of the library (its soname), as the package installs it.
  void* pHandle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!pHandle)
    return nullptr;
  // Static so the pointer handed back stays valid for the process; it is filled only once because
  // Get calls Load only once.
  static CupsLibrary library;
  // The && chain stops at the first missing symbol, leaving later entries null, and the whole
  // table is then withheld rather than handed out partly bound.
  const bool bComplete = Bind(pHandle, "cupsGetNamedDest", library.GetNamedDest) &&
                         Bind(pHandle, "cupsFreeDests", library.FreeDests) &&
                         Bind(pHandle, "cupsGetOption", library.GetOption) &&
                         Bind(pHandle, "cupsCreateJob", library.CreateJob) &&
                         Bind(pHandle, "cupsStartDocument", library.StartDocument) &&
                         Bind(pHandle, "cupsWriteRequestData", library.WriteRequestData) &&
                         Bind(pHandle, "cupsFinishDocument", library.FinishDocument) &&
                         Bind(pHandle, "cupsCancelJob2", library.CancelJob2) &&
                         Bind(pHandle, "cupsLastErrorString", library.LastErrorString) &&
                         Bind(pHandle, "cupsServer", library.Server) &&
                         Bind(pHandle, "ippPort", library.Port) &&
                         Bind(pHandle, "cupsEncryption", library.Encryption) &&
                         Bind(pHandle, "httpConnect2", library.Connect2) &&
                         Bind(pHandle, "httpClose", library.Close);
  // The library stays loaded for the life of the process, as a linked one would.
  return bComplete ? &library : nullptr;
}

} // namespace

const CupsLibrary* CupsLibrary::Get() {
  // A function-local static is initialised once and thread-safely, so dlopen runs on the first
  // call only, and a null result is kept too: later calls do not retry.
  static const CupsLibrary* pLibrary = Load();
  return pLibrary;
}

} // namespace wyn
