// SPDX-License-Identifier: MIT
// The signal handlers through which SIGINT, SIGTERM and SIGHUP remove the
// temporary files of atomic writes (atomic_file.cpp), for code that puts
// handlers of its own over them.
#pragma once

namespace wyn {

// Installs the handlers now, once (otherwise they come with the first
// temporary file), so that handlers installed after them can hand each
// signal on to them.
void InstallTempFileCleanup();

} // namespace wyn
