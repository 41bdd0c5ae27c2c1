// SPDX-License-Identifier: MIT
// Why a month could not be opened, in words for the person who asked: one
// wording for every front end. Each text is a single line without a program
// name before it and without a line end.
#pragma once

#include <string>

#include "document/wynprint_doc.h"

namespace wyn {

// Shown first when the settings cannot be loaded, as no document can be made.
inline constexpr const char* kFailedToCreateDocument = "Failed to create empty document.";

// Why OpenBillPair(strPath, ...) gave no bill: "PATH: the file name gives no
// bill month: ..." when result.bBadName, else "neither TEXT nor ARCHIVE can be
// opened".
std::string OpenFailureMessage(const std::string& strPath, const OpenResult& result);

// "ARCHIVE: damaged archive skipped (CAUSE)" when the month opened without its
// damaged archive; empty when the archive was read or not there.
std::string ArchiveWarning(const OpenResult& result);

// Why CBillSettings::Load(strSettingsPath) failed; an empty path names the
// default profile file.
std::string SettingsFailureMessage(const std::string& strSettingsPath);

} // namespace wyn
