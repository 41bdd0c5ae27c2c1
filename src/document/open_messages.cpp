// SPDX-License-Identifier: MIT
#include "document/open_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive.h"
#include "platform/crt.h"
#include "platform/file.h"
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
  // Each file with its own reason: a bill that is only unreadable reads very
  // differently from one that is not there.
  std::string message;
  for (const std::string* path : {&result.strTextPath, &result.strArchivePath}) {
    std::string problem = InputFileProblem(*path);
    if (problem.empty())
      problem = *path + ": cannot be opened"; // readable again by now
    message += (message.empty() ? "" : "; ") + problem;
  }
  return message;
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
  const int nStat = ::fstat(fd, &st);
  const int nError = errno;
  ::close(fd);
  if (nStat != 0)
    return strPath + ": " + std::strerror(nError);
  if (S_ISDIR(st.st_mode))
    return strPath + ": is a folder";
  return S_ISREG(st.st_mode) ? std::string() : strPath + ": is not a regular file";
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

std::vector<std::string> SettingsWarnings(const CBillSettings& settings) {
  std::vector<std::string> warnings;
  const std::string& path = settings.m_strProfilePath;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    return warnings;
  if (std::string problem = InputFileProblem(path); !problem.empty()) {
    warnings.push_back(problem + "; every setting takes its default");
    return warnings;
  }
  if (settings.m_nKeysFound == 0 && st.st_size > 0) {
    // A file of only blanks and comments is an empty profile as meant; one
    // with anything else is not what was meant (binary junk, another file).
    std::string text;
    bool bContent = false;
    if (ReadRegularFile(path, text)) {
      for (size_t i = 0; i < text.size() && !bContent;) {
        const size_t end = std::min(text.find('\n', i), text.size());
        const size_t first = text.find_first_not_of(" \t\r", i);
        bContent = first < end && text[first] != ';' && text[first] != '#';
        i = end + 1;
      }
    }
    if (bContent)
      warnings.push_back(path + ": no setting was found in it; every setting takes its default");
  }
  for (const std::string& problem : settings.m_problems)
    warnings.push_back(path + ": " + problem);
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
