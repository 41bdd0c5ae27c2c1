// SPDX-License-Identifier: MIT
// What the commands of wynprint-cli share: how they speak on standard error,
// and loading the settings and opening a bill with every failure and warning
// said once, in one wording.
#pragma once

#include <memory>
#include <string>

namespace wyn {

class CBillSettings;
class CWynPrintDoc;

// Exit statuses, as GNU tools have them.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1; // the bill, the settings, the output or the printer failed
constexpr int kExitUsage = 2;   // the command line itself is wrong

// "wynprint-cli: TEXT" and "wynprint-cli: warning: TEXT" on standard error.
void SayError(const std::string& strText);
void SayWarning(const std::string& strText);

// The settings of strPath (the default profile when empty; a missing default
// profile means every default). A named file that cannot be read, or
// settings that cannot be loaded, are said and give null.
std::unique_ptr<CBillSettings> LoadSettingsOrSay(const std::string& strPath);

// A document with the settings of strSettingsPath and the month of
// strBillPath opened, its warnings said; null, with the reason said, when
// either fails.
std::unique_ptr<CWynPrintDoc> OpenDocumentOrSay(const std::string& strSettingsPath,
                                                const std::string& strBillPath);

// Keeps doc in memory until the process ends instead of freeing it now: a
// bill of a million lines takes far longer to free line by line than the
// system takes to drop the whole process. For a command's last use of it.
void KeepUntilExit(std::unique_ptr<CWynPrintDoc> doc);

// Says what is likely not what the person meant about printing report kind
// nKind of doc (the year graph finding none of its months); the report is
// printed all the same.
void WarnAboutReport(const CWynPrintDoc& doc, int nKind, const std::string& strSettingsPath);

} // namespace wyn
