// SPDX-License-Identifier: MIT
// The check command of wynprint-cli: does each bill add up?
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace wyn {

// Exit codes, as diff has them.
enum CheckExit : int { checkAddsUp = 0, checkDoesNotAddUp = 1, checkTrouble = 2 };

// Adds "check" to app. It runs at the end of app's parse with the global
// --settings value (settingsPath, read then) and ends the parse with
// CLI::RuntimeError carrying its exit code.
void AddCheckCommand(CLI::App& app, const std::string& settingsPath);

// Checks every bill in order and prints a table per bill (or one JSON array
// when bJson) on stdout; a bill that cannot be opened is reported on stderr
// and the others are still checked. Returns checkTrouble when a bill or the
// settings could not be opened, else checkDoesNotAddUp when a bill has a
// finding, else checkAddsUp.
int RunCheck(const std::vector<std::string>& billPaths, const std::string& settingsPath, bool bJson);

} // namespace wyn
