// SPDX-License-Identifier: MIT
// The program's command line: its whole tail, after the program name, is one
// path. Only --help and --version, each alone, are answered as options; words
// such as "-platform" belong to the path and never reach the toolkit.
#pragma once

#include <optional>
#include <string>

namespace wyn {

// argv[1] to argv[argc - 1] joined by single blanks (empty when argc < 2).
std::string JoinCommandLine(int argc, const char* const* argv);

// The tail with leading blanks (spaces and tabs) removed; empty means the
// program was started without a path.
std::string TrimCommandLine(const std::string& tail);

// The document path a non-empty trimmed tail names:
// - a double quote at its very start is skipped, and the path ends before the
//   last double quote of what remains (so "/my bills/Jul13.mbf" works);
// - a relative path is made absolute against currentDir (an absolute folder)
//   and "." and ".." are resolved by name;
// - when the path is a symbolic link, the link's target (followed to its end)
//   is used, as long as that target exists; a dangling link stays as it is.
std::string DocumentPathFromTail(const std::string& tail, const std::string& currentDir);

// What the program prints on standard output, before it ends with exit code
// 0, when the tail is one of the options a Qt program answers: -h or --help
// (the usage), or -v or --version ("wynprint 2.1").
// Nothing for any other tail, which names a bill. Needs no application
// object.
std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv);

} // namespace wyn
