// SPDX-License-Identifier: MIT
#include "document/open_messages.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive.h"
#include "platform/crt.h"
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

std::string InputFileProblem(const std::string& strPath) {
  // Non-blocking, so that a named pipe is reported rather than waited on.
  const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return strPath + ": " + std::strerror(errno);
  struct stat st {};
  const bool bRegular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return bRegular ? std::string() : strPath + ": not a regular file";
}

std::vector<std::string> OpenWarnings(const std::string& strPath, const OpenResult& result) {
  std::vector<std::string> warnings;
  if (std::string warning = ArchiveWarning(result); !warning.empty())
    warnings.push_back(std::move(warning));

  struct stat st {};
  if (!result.bTextPresent && ::stat(result.strTextPath.c_str(), &st) == 0) {
    const std::string problem = InputFileProblem(result.strTextPath);
    warnings.push_back((problem.empty() ? result.strTextPath + ": cannot be read" : problem) +
                       "; the bill shows only what the archive holds");
  }

  const auto endsWith = [&](const char* ext) {
    return strPath.size() >= 4 && EqualsNoCase(std::string_view(strPath).substr(strPath.size() - 4), ext);
  };
  if (!endsWith(".mbf") && !endsWith(".iuf")) {
    std::string read;
    for (const auto& [bRead, path] : {std::pair{result.bTextPresent, result.strTextPath},
                                      std::pair{result.bArchivePresent, result.strArchivePath}})
      if (bRead)
        read += (read.empty() ? "" : " and ") + path;
    warnings.push_back(strPath + " names neither a .mbf nor a .iuf file; read " + read);
  }

  if (result.bTextPresent && !result.bTextRecognised)
    warnings.push_back(result.strTextPath +
                       ": no line or amount of a bill was recognised in it (is it a bill text?)");
  return warnings;
}

std::string SettingsFailureMessage(const std::string& strSettingsPath) {
  return "the settings in " +
         (strSettingsPath.empty() ? CProfile::DefaultPath("ZAN", "Billing") : strSettingsPath) +
         " give no valid date for Last in section [Auto] (dd/mm/yyyy)";
}

std::string SettingsFailureDetail(const std::string& strSettingsPath) {
  const std::string path = strSettingsPath.empty() ? CProfile::DefaultPath("ZAN", "Billing") : strSettingsPath;
  CProfile profile;
  profile.LoadFile(path);
  return path + ": [Auto] Last = " + profile.GetProfileString("Auto", "Last", "01/01/1990") +
         " is not a date (dd/mm/yyyy, 1970 or later)";
}

} // namespace wyn
