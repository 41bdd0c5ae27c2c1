// SPDX-License-Identifier: MIT
// The signal handlers through which a signal that ends the process (SIGINT,
// SIGTERM, SIGHUP and the others atomic_file.cpp lists) removes the
// temporary files of atomic writes, for code that puts handlers of its own
// over some of them.
#pragma once

namespace wyn {

// Installs the handlers now, once (otherwise they come with the first
// temporary file), so that handlers installed after them can hand each
// signal on to them.
void InstallTempFileCleanup();

} // namespace wyn
