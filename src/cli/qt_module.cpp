// SPDX-License-Identifier: MIT
#include "cli/qt_module.h"

#include <iostream>
#include <string>

#include "platform/module.h"

namespace wyn {

const QtModule* LoadQtModule() {
  // The lambda runs once, on the first call; its result is kept even when null, so a module that
  // fails to load is reported only once and never tried again.
  static const QtModule* pModule = []() -> const QtModule* {
    std::string error;
    auto* pEntry = reinterpret_cast<const QtModule* (*)()>(
        LoadModuleEntry(WYN_QT_MODULE_NAME, WYN_QT_MODULE_FROM_BIN, "WynQtModule", &error));
    if (!pEntry) {
      std::cerr << "wynprint-cli: the Qt part of wynprint-cli cannot be loaded: " << error << "\n";
      return nullptr;
    }
    // The entry point hands back the module's table of functions, which the callers use in place
    // of linking against Qt directly.
    return pEntry();
  }();
  return pModule;
}

} // namespace wyn
