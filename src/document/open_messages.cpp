// SPDX-License-Identifier: MIT
#include "document/open_messages.h"

#include "platform/archive.h"
#include "platform/profile.h"

namespace wyn {

namespace {

// The month is read from the last nine characters of the name. Years 50 to 99
// are read as 1950 to 1999, and a time before 1970 cannot be held, so a
// well-formed name can still give no month: the hint says so.
constexpr const char* kNameHint =
    "the file name gives no bill month: it must end in a month abbreviation, two digits of "
    "the year and a four-character extension, for example Jul13.mbf (years 50 to 69 stand "
    "for 1950 to 1969, which are too early)";

} // namespace

std::string OpenFailureMessage(const std::string& strPath, const OpenResult& result) {
  if (result.bBadName)
    return strPath + ": " + kNameHint;
  return "neither " + result.strTextPath + " nor " + result.strArchivePath + " can be opened";
}

std::string ArchiveWarning(const OpenResult& result) {
  if (result.archiveCause == ArchiveCause::none)
    return {};
  return result.strArchivePath + ": damaged archive skipped (" +
         ArchiveCauseName(result.archiveCause) + ")";
}

std::string SettingsFailureMessage(const std::string& strSettingsPath) {
  return "the settings in " +
         (strSettingsPath.empty() ? CProfile::DefaultPath("ZAN", "Billing") : strSettingsPath) +
         " give no valid date for Last in section [Auto] (dd/mm/yyyy)";
}

} // namespace wyn
