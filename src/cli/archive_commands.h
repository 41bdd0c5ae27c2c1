// SPDX-License-Identifier: MIT
// The usage archive commands of wynprint-cli: make-archive writes an archive
// from a CSV table, dump-archive prints an archive's records.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace wyn {

// Adds make-archive and dump-archive to app. A chosen command runs at the end
// of app's parse and ends it with CLI::RuntimeError carrying the command's
// exit code (0 included), so CLI11_PARSE returns that code and the caller's
// own commands do not run.
void AddArchiveCommands(CLI::App& app);

// Reads csvPath (header "time,span,kind,cost,text"; time as local
// "YYYY-MM-DD HH:MM:SS" or integer seconds; text in UTF-8) and writes the
// archive to archivePath through a temporary file in the same folder that is
// renamed into place. An existing archivePath is replaced only when bForce.
// Prints errors to stderr; returns the exit code.
int RunMakeArchive(const std::string& csvPath, const std::string& archivePath, bool bForce);

// Prints one JSON object a line for each record of the archive (time, span,
// kind, cost, text); nothing on stdout when the archive is damaged. Returns
// the exit code.
int RunDumpArchive(const std::string& archivePath);

} // namespace wyn
