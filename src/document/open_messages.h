// SPDX-License-Identifier: MIT
// Why a month could not be opened, in words for the person who asked: one
// wording for every front end. Each text is a single line without a program
// name before it and without a line end.
#pragma once

#include <string>
#include <vector>

#include "document/wynprint_doc.h"

namespace wyn {

// Shown first when the settings cannot be loaded, as no document can be made.
inline constexpr const char* kFailedToCreateDocument = "Failed to create empty document.";

// Why OpenBillPair(strPath, ...) gave no bill: "PATH: the file name gives no
// bill month: ..." when result.bBadName, else each file's reason as
// InputFileProblem gives it: "TEXT: Permission denied; ARCHIVE: No such file
// or directory".
std::string OpenFailureMessage(const std::string& strPath, const OpenResult& result);

// "ARCHIVE: damaged archive skipped (CAUSE)" when the month opened without its
// damaged archive; empty when the archive was read or not there.
std::string ArchiveWarning(const OpenResult& result);

// Everything about an opened month that is likely not what the person meant,
// one text each, the result unchanged: a damaged archive skipped, a text
// bill that exists but could not be read, a path that names neither a .mbf
// nor a .iuf file, a text bill in which nothing was recognised.
std::vector<std::string> OpenWarnings(const std::string& strPath, const OpenResult& result);

// Why the file a person named cannot serve as an input: "PATH: REASON"
// with the system's reason, "PATH: is a folder" or "PATH: is not a regular
// file" (a FIFO, a device, a socket); empty when it can be opened for
// reading. Never waits on a FIFO or a device.
std::string InputFileProblem(const std::string& strPath);

// What of the settings file settings were loaded from was not read as
// written, one text each, naming the file: a file that is there but cannot
// be read and why ("FILE: Permission denied; every setting takes its
// default"), a file in which no setting is found, and each value read as a
// zero or a default because it is not a number, a colour or a date
// (CBillSettings::m_problems). Nothing for a missing file, which means every
// default.
std::vector<std::string> SettingsWarnings(const CBillSettings& settings);

// Why CBillSettings::Load(strSettingsPath) failed; an empty path names the
// default profile file.
std::string SettingsFailureMessage(const std::string& strSettingsPath);

// The same, naming the file, the key and the value it holds: "FILE: [Auto]
// Last = VALUE is not a date (dd/mm/yyyy, 1970 or later)". Reads the file
// again.
std::string SettingsFailureDetail(const std::string& strSettingsPath);

} // namespace wyn
