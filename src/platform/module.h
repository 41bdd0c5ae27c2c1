// SPDX-License-Identifier: MIT
// Parts of a program kept in modules of their own, loaded when first needed,
// so that the program starts without the libraries they bring.
#pragma once

#include <string>

namespace wyn {

// Where a part of the program kept in a file of its own (a module, a
// helper program) is: strName beside the running program (a build), else
// strFromProgram relative to the program's folder (an installation, e.g.
// "../lib/NAME/modules/NAME.so").
std::string ProgramPartPath(const std::string& strName, const std::string& strFromProgram);

// The entry point of a module, loaded once and never unloaded (its objects
// may live until the process ends). The module is where ProgramPartPath
// says, or strPath when that is not empty. Null, with the reason in *pError, when the module
// cannot be loaded or has no such entry point.
void* LoadModuleEntry(const std::string& strName, const std::string& strFromProgram,
                      const char* szEntry, std::string* pError, const std::string& strPath = {});

} // namespace wyn
