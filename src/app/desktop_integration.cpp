// SPDX-License-Identifier: MIT
#include "app/desktop_integration.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "platform/file.h"

namespace wyn {

namespace fs = std::filesystem;

namespace {

std::string EnvAbsolute(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/')
    return {};
  return value;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  return home && home[0] ? home : "/";
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// What reading a file of the desktop found.
enum class FileState { missing, read, tooLarge, notRegular, failed };

// Reads path into text when it is a regular file of at most nLimit bytes.
// Never waits: a FIFO or a device is refused on the descriptor opened
// without blocking, before any read. *pReason takes the system's words for
// a failure. Not through the platform's readers, which would count the file
// among the program's inputs and so keep the atomic writer off it.
FileState ReadDesktopFile(const fs::path& path, size_t nLimit, std::string& text,
                          std::string* pReason = nullptr) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int nError = errno;
    if (pReason)
      *pReason = std::strerror(nError);
    return nError == ENOENT || nError == ENOTDIR ? FileState::missing : FileState::failed;
  }
  struct stat st {};
  FileState state = FileState::read;
  if (::fstat(fd, &st) != 0) {
    if (pReason)
      *pReason = std::strerror(errno);
    state = FileState::failed;
  } else if (!S_ISREG(st.st_mode)) {
    state = FileState::notRegular;
  } else if (static_cast<uint64_t>(st.st_size) > nLimit) {
    state = FileState::tooLarge;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > nLimit) {
          state = FileState::tooLarge; // it grew while read
          break;
        }
      } else if (n == 0) {
        break;
      } else if (errno != EINTR && errno != EAGAIN) {
        if (pReason)
          *pReason = std::strerror(errno);
        state = FileState::failed;
        break;
      }
    }
  }
  ::close(fd);
  if (state != FileState::read)
    text.clear();
  return state;
}

// The type of what path names, links followed; 0 when nothing is there.
mode_t FileType(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Writes text to path unless it already holds exactly that text, through
// the atomic writer: a reader never sees half of it, a link stays a link to
// the file it names, and the file keeps its mode and owner. Anything there
// but a regular file (a FIFO, a device, a folder) is left alone and said.
// Returns true when the file was written; errors go to errors.
bool WriteIfChanged(const fs::path& path, const std::string& text, std::vector<std::string>& errors) {
  std::string current;
  std::string reason;
  switch (ReadDesktopFile(path, text.size(), current, &reason)) {
  case FileState::read:
    if (current == text)
      return false;
    break;
  case FileState::notRegular:
    errors.push_back(path.string() + ": not a regular file; left as it is");
    return false;
  case FileState::failed:
    // A file that cannot be read is not replaced blindly.
    errors.push_back(path.string() + ": " + reason);
    return false;
  case FileState::missing:
  case FileState::tooLarge:
    if (const mode_t type = FileType(path); type != 0 && type != S_IFREG) {
      errors.push_back(path.string() + ": not a regular file; left as it is");
      return false;
    }
    break;
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    errors.push_back(path.parent_path().string() + ": " + ec.message());
    return false;
  }
  try {
    WriteFileAtomically(path.string(),
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                        true);
  } catch (const std::system_error& e) {
    errors.push_back(e.what());
    return false;
  }
  return true;
}

std::string FindInPath(const std::string& program) {
  const char* pathEnv = std::getenv("PATH");
  std::string paths = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  std::istringstream in(paths);
  std::string dir;
  while (std::getline(in, dir, ':')) {
    if (dir.empty())
      continue;
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Starts program with one argument, detached: the grandchild runs it, the
// child ends at once and is reaped here, so the caller neither waits for the
// program nor leaves a zombie behind.
bool StartDetached(const std::string& program, const std::string& argument) {
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    if (fork() == 0) {
      const int devNull = open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
      }
      execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

constexpr const char* kMimePackageName = "wynprint.xml";
// The shared-mime-info table of a whole system is some tens of kilobytes.
constexpr size_t kMaxGlobsBytes = 64u * 1024 * 1024;

} // namespace

DesktopPlaces DesktopPlaces::FromEnvironment() {
  DesktopPlaces places;
  places.strDataHome = EnvAbsolute("XDG_DATA_HOME");
  if (places.strDataHome.empty())
    places.strDataHome = HomeDir() + "/.local/share";
  places.strConfigHome = EnvAbsolute("XDG_CONFIG_HOME");
  if (places.strConfigHome.empty())
    places.strConfigHome = HomeDir() + "/.config";
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::istringstream in(dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share");
  std::string dir;
  while (std::getline(in, dir, ':'))
    if (!dir.empty() && dir[0] == '/')
      places.dataDirs.push_back(dir);
  return places;
}

std::string BillMimePackageXml(bool bWithGlob) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"application/x-zanbil\">\n"
      "    <comment>ZanBil Document</comment>\n"
      "    <icon name=\"wynprint\"/>\n";
  if (bWithGlob)
    xml += "    <glob pattern=\"*.mbf\"/>\n";
  xml += "  </mime-type>\n"
         "</mime-info>\n";
  return xml;
}

std::string QuoteExecArgument(const std::string& executablePath) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool bQuote = executablePath.find_first_of(kReserved) != std::string::npos;
  std::string argument;
  if (bQuote)
    argument += '"';
  for (char c : executablePath) {
    if (c == '%') {
      argument += "%%";
      continue;
    }
    if (bQuote && (c == '"' || c == '`' || c == '$' || c == '\\'))
      argument += '\\';
    argument += c;
  }
  if (bQuote)
    argument += '"';

  // The string escapes of the entry file apply on top of the quoting: a
  // reader undoes them first.
  std::string value;
  for (char c : argument) {
    switch (c) {
    case '\\':
      value += "\\\\";
      break;
    case '\n':
      value += "\\n";
      break;
    case '\t':
      value += "\\t";
      break;
    case '\r':
      value += "\\r";
      break;
    default:
      value += c;
    }
  }
  return value;
}

std::string DesktopEntryText(const std::string& executablePath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=WYN Print\n"
         "GenericName=Bill Printer\n"
         "Comment=Show and print a month's ZAN bill\n"
         "Exec=" + QuoteExecArgument(executablePath) + " %f\n"
         "Icon=wynprint\n"
         "Terminal=false\n"
         "MimeType=application/x-zanbil;\n"
         "Categories=Office;Finance;\n";
}

std::string OtherTypeOfExtension(const std::string& globs2Text) {
  std::istringstream in(globs2Text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    // weight:type:pattern[:flags[:...]]
    const size_t first = line.find(':');
    if (first == std::string::npos)
      continue;
    const size_t second = line.find(':', first + 1);
    if (second == std::string::npos)
      continue;
    const std::string type = line.substr(first + 1, second - first - 1);
    const size_t third = line.find(':', second + 1);
    std::string pattern = line.substr(second + 1, third == std::string::npos ? std::string::npos
                                                                             : third - second - 1);
    const bool bCaseSensitive =
        third != std::string::npos && line.find("cs", third + 1) != std::string::npos;
    if (!bCaseSensitive)
      pattern = LowerAscii(pattern);
    if (pattern == "*.mbf" && type != kBillMimeType)
      return type;
  }
  return {};
}

std::string MimeAppsWithDefault(const std::string& mimeAppsText) {
  std::vector<std::string> lines;
  {
    std::istringstream in(mimeAppsText);
    std::string line;
    while (std::getline(in, line))
      lines.push_back(line);
  }
  const std::string key = kBillMimeType;
  const std::string ours = kDesktopFileId;

  bool bInDefaults = false;
  size_t sectionEnd = std::string::npos; // index after the last line of the section
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    if (!line.empty() && line[0] == '[') {
      bInDefaults = line.rfind("[Default Applications]", 0) == 0;
      if (bInDefaults)
        sectionEnd = i + 1;
      continue;
    }
    if (!bInDefaults)
      continue;
    if (!line.empty() && line[0] != '#')
      sectionEnd = i + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    std::string name = line.substr(0, eq);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.pop_back();
    if (name != key)
      continue;
    // The user's choice, whatever it is, stays: ours only fills a gap.
    if (line.find_first_not_of(" \t;", eq + 1) != std::string::npos)
      return mimeAppsText;
    line = key + "=" + ours + ";";
    std::string text;
    for (const std::string& l : lines)
      text += l + "\n";
    return text;
  }

  const std::string entry = key + "=" + ours + ";";
  if (sectionEnd == std::string::npos) {
    std::string text = mimeAppsText;
    if (!text.empty() && text.back() != '\n')
      text += '\n';
    if (!text.empty())
      text += '\n';
    return text + "[Default Applications]\n" + entry + "\n";
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
  std::string text;
  for (const std::string& l : lines)
    text += l + "\n";
  return text;
}

bool IsInstalledOnTheSystem(const DesktopPlaces& places) {
  for (const std::string& dir : places.dataDirs)
    if (FileType(fs::path(dir) / "applications" / kDesktopFileId) == S_IFREG)
      return true;
  return false;
}

DesktopRegistrationResult RegisterDesktopIntegration(const DesktopRegistration& registration,
                                                     const DesktopPlaces& places) {
  DesktopRegistrationResult result;
  // An installed program's package has registered it for every user; a copy
  // per user would only shadow the package's own files.
  if (IsInstalledOnTheSystem(places)) {
    result.bInstalled = true;
    return result;
  }
  if (places.strDataHome.empty() || places.strConfigHome.empty()) {
    result.errors.push_back("no data or configuration folder");
    return result;
  }
  const fs::path dataHome(places.strDataHome);

  // Another type may already own the extension (ours is skipped by type).
  std::vector<fs::path> globFiles{dataHome / "mime" / "globs2"};
  for (const std::string& dir : places.dataDirs)
    globFiles.push_back(fs::path(dir) / "mime" / "globs2");
  for (const fs::path& globs : globFiles) {
    std::string text;
    if (ReadDesktopFile(globs, kMaxGlobsBytes, text) == FileState::read &&
        !OtherTypeOfExtension(text).empty()) {
      result.bExtensionTaken = true;
      break;
    }
  }

  // The type is always defined; the extension only joins it when free, as a
  // file type never takes over an extension another program has claimed.
  const fs::path mimeDir = dataHome / "mime";
  result.bMimeWritten = WriteIfChanged(mimeDir / "packages" / kMimePackageName,
                                       BillMimePackageXml(!result.bExtensionTaken), result.errors);
  std::error_code ec;
  const bool bDatabaseMissing = !fs::exists(mimeDir / "mime.cache", ec);
  if ((result.bMimeWritten || bDatabaseMissing) && registration.bRunUpdateMimeDatabase) {
    const std::string update = FindInPath("update-mime-database");
    if (!update.empty())
      result.bUpdateStarted = StartDetached(update, mimeDir.string());
  }

  if (!registration.strExecutable.empty())
    result.bDesktopEntryWritten =
        WriteIfChanged(dataHome / "applications" / kDesktopFileId,
                       DesktopEntryText(registration.strExecutable), result.errors);

  if (!registration.strIconPng.empty())
    result.bIconWritten = WriteIfChanged(dataHome / "icons" / "hicolor" / "256x256" / "apps" /
                                             (std::string(kIconName) + ".png"),
                                         registration.strIconPng, result.errors);

  if (!result.bExtensionTaken) {
    const fs::path mimeApps = fs::path(places.strConfigHome) / "mimeapps.list";
    std::string current, reason;
    switch (ReadDesktopFile(mimeApps, kMaxMimeAppsBytes, current, &reason)) {
    case FileState::missing:
    case FileState::read:
      if (const std::string updated = MimeAppsWithDefault(current); updated != current)
        result.bDefaultWritten = WriteIfChanged(mimeApps, updated, result.errors);
      break;
    case FileState::tooLarge:
      result.warnings.push_back(mimeApps.string() + ": larger than " +
                                std::to_string(kMaxMimeAppsBytes / (1024 * 1024)) +
                                " MB, which no list of default programs is; left as it is");
      break;
    case FileState::notRegular:
      result.errors.push_back(mimeApps.string() + ": not a regular file; left as it is");
      break;
    case FileState::failed:
      result.errors.push_back(mimeApps.string() + ": " + reason);
      break;
    }
  }
  return result;
}

std::string CurrentExecutablePath() {
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !fs::exists(path, ec))
    return {};
  return path.string();
}

} // namespace wyn
