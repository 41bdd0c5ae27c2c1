// SPDX-License-Identifier: MIT
// Parts of a program kept in modules of their own, loaded when first needed,
// so that the program starts without the libraries they bring.
#pragma once

#include <string>

namespace wyn {

// How a module's symbols, and those of the libraries it brings, are bound.
enum class ModuleBinding {
  // To the program's definitions first, as for the program's own libraries.
  program,
  // To the module's own libraries first. Each symbol is then found after a
  // few libraries rather than after all the program's: a large C++ library
  // loads in about half the time. The program's own definitions of library
  // functions do not reach such a module. Sanitizer builds, whose run-time
  // must come first, and programs that keep copies of library data (built
  // without -mno-direct-extern-access), bind as the program does.
  ownFirst,
};

// The entry point of a module, loaded once and never unloaded (its objects
// may live until the process ends). The module is strName beside the
// running program (a build), else strFromProgram relative to the program's
// folder (an installation, e.g. "../lib/NAME/modules/NAME.so"), or strPath
// when that is not empty. Null, with the reason in *pError, when the module
// cannot be loaded or has no such entry point.
void* LoadModuleEntry(const std::string& strName, const std::string& strFromProgram,
                      const char* szEntry, std::string* pError, const std::string& strPath = {},
                      ModuleBinding binding = ModuleBinding::program);

} // namespace wyn
