// SPDX-License-Identifier: MIT
// The export command of wynprint-cli: the month's lines as CSV, for
// spreadsheets.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace wyn {

class CBill;
class CBillSettings;

// The header and one record per line the connections list prints, in the
// bill's order (internet connections only with the internet service
// enabled): date (YYYY-MM-DD), time (HH:MM), weekday, seconds, duration,
// kind, rate, description, cost. RFC 4180: records end in CR LF, fields
// holding a comma, a quote, CR or LF are quoted with inner quotes doubled.
// UTF-8 without a byte order mark.
//
// Unless bRaw, every field is safe to open in a spreadsheet: one that a
// spreadsheet would take for a formula (it begins with =, +, -, @, a tab or
// CR and is not a plain number such as -0.50) gets a leading apostrophe, and
// NUL bytes are dropped. bRaw writes the texts as they are.
std::string BillCsv(const CBill& bill, const CBillSettings& settings, bool bRaw = false);

// Adds "export" to app; runs at the end of app's parse with the global
// --settings value (read then) and ends the parse with CLI::RuntimeError
// carrying its exit code.
void AddExportCommand(CLI::App& app, const std::string& settingsPath);

// Writes BillCsv of the bill to outPath ("-" or empty: standard output)
// through a temporary file in outPath's folder that is renamed into place
// once complete, replacing an existing file. Returns 0, or 1 with the reason
// on stderr.
int RunExport(const std::string& billPath, const std::string& outPath,
              const std::string& settingsPath, bool bRaw = false);

} // namespace wyn
