// SPDX-License-Identifier: MIT
// Writing a file whole, beside its target, without ever destroying what the
// process reads or leaving a temporary file behind.
#include "platform/file.h"
#include "platform/temp_file_cleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace wyn {

namespace {

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

// ---- The inputs no output may replace -------------------------------------

struct InputFiles {
  std::mutex mutex;
  std::atomic<bool> bOn{false};
  std::set<std::pair<dev_t, ino_t>> files;
};

InputFiles& Inputs() {
  static InputFiles inputs;
  return inputs;
}

bool IsInput(const struct stat& st) {
  InputFiles& inputs = Inputs();
  const std::lock_guard lock(inputs.mutex);
  return inputs.files.contains({st.st_dev, st.st_ino});
}

// ---- The temporary files a signal removes ---------------------------------

// The names are published in fixed slots that a signal handler may read at
// any moment, on any thread. A name leaves its slot before it is freed, and
// is freed only when no handler has begun: a handler that began may still be
// reading it, and is about to end the process anyway.
constexpr size_t kTempSlots = 1024;
std::array<std::atomic<char*>, kTempSlots> g_tempNames{};
std::atomic<int> g_nHandlers{0};
// Every signal whose default action ends the process and that a person or
// the system sends a running program (the list GNU sort cleans up for).
// SIGPIPE is among them for a program that has not ignored it.
constexpr int kCleanupSignals[] = {SIGALRM, SIGHUP,  SIGINT,    SIGPIPE, SIGQUIT, SIGTERM,
                                   SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU, SIGXFSZ};

extern "C" void RemoveTempFilesAndDie(int nSignal) {
  g_nHandlers.fetch_add(1);
  for (std::atomic<char*>& slot : g_tempNames)
    if (const char* name = slot.load())
      ::unlink(name);
  // The signal is blocked while its handler runs: raised again with its
  // default action, it ends the process as it would have without us.
  ::signal(nSignal, SIG_DFL);
  ::raise(nSignal);
}

void InstallCleanupHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int nSignal : kCleanupSignals) {
      struct sigaction old {};
      // A program that ignores the signal (nohup) or handles it itself keeps
      // its own way.
      if (::sigaction(nSignal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
          old.sa_handler != SIG_DFL)
        continue;
      struct sigaction action {};
      action.sa_handler = RemoveTempFilesAndDie;
      sigemptyset(&action.sa_mask);
      for (const int nOther : kCleanupSignals)
        sigaddset(&action.sa_mask, nOther);
      ::sigaction(nSignal, &action, nullptr);
    }
  });
}

// The slot the name went to; -1 when every slot is taken (the file is then
// removed only by its owner).
int PublishTempName(const std::string& name) {
  InstallCleanupHandlers();
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  for (size_t i = 0; i < kTempSlots; ++i) {
    char* expected = nullptr;
    if (g_tempNames[i].compare_exchange_strong(expected, copy))
      return static_cast<int>(i);
  }
  delete[] copy;
  return -1;
}

void WithdrawTempName(int& nSlot) {
  if (nSlot < 0)
    return;
  char* name = g_tempNames[static_cast<size_t>(nSlot)].exchange(nullptr);
  nSlot = -1;
  if (g_nHandlers.load() == 0)
    delete[] name;
}

// ---- Names ------------------------------------------------------------------

// ".wyn-" and eight random letters or digits: short, so that the target's
// own name may take all the file system allows.
std::string TempName(const std::string& folder) {
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No entropy to be had: the exclusive create still keeps names apart.
    static std::atomic<unsigned> counter{0};
    const unsigned n = counter.fetch_add(1) ^ static_cast<unsigned>(::getpid());
    std::memcpy(random, &n, sizeof n);
  }
  std::string name = (folder == "/" ? "" : folder) + "/.wyn-";
  for (const unsigned char byte : random)
    name += kChars[byte % (sizeof kChars - 1)];
  return name;
}

struct Target {
  std::string strPath; // links followed
  bool bExists = false;
  struct stat st {};
};

// Follows the symbolic links of path by their text, so that a rename can
// replace the file at the end of them. A link may name a file that does not
// exist yet: the output creates it, as `cp` does. Throws ("cannot create a
// temporary file beside PATH: REASON") for a loop, a name too long, a
// folder that cannot be searched.
Target ResolveTarget(const std::string& path) {
  const std::string what = "cannot create a temporary file beside " + path;
  Target target;
  // The kernel's own look-up first: it also knows the links of /proc, whose
  // text names no file ("pipe:[1234]").
  if (::stat(path.c_str(), &target.st) == 0) {
    target.bExists = true;
    if (!S_ISREG(target.st.st_mode)) {
      target.strPath = path;
      return target;
    }
  } else if (errno != ENOENT) {
    ThrowErrno(errno, what);
  }
  std::string current = path;
  for (int nHops = 0; nHops < 40; ++nHops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT)
        ThrowErrno(errno, what);
      target.strPath = current;
      return target;
    }
    if (!S_ISLNK(st.st_mode)) {
      target.strPath = current;
      return target;
    }
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0)
      ThrowErrno(errno, what);
    link.resize(static_cast<size_t>(n));
    current = link.starts_with('/') ? link : ParentFolder(current) + "/" + link;
  }
  ThrowErrno(ELOOP, what);
}

} // namespace

const std::error_category& OutputFileCategory() {
  static const struct : std::error_category {
    const char* name() const noexcept override { return "output file"; }
    std::string message(int nCode) const override {
      switch (static_cast<OutputFileError>(nCode)) {
      case OutputFileError::isAnInput:
        return "is a file this command reads, which an output never replaces";
      case OutputFileError::notAFile:
        return "is neither a file nor a device";
      case OutputFileError::pipeUnread:
        return "is a named pipe that no program reads";
      }
      return "cannot be written";
    }
  } category;
  return category;
}

std::error_code make_error_code(OutputFileError e) {
  return {static_cast<int>(e), OutputFileCategory()};
}

void ProtectInputFiles() {
  Inputs().bOn = true;
}

void NoteInputFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    NoteInputFile(st.st_dev, st.st_ino);
}

void NoteInputFile(dev_t device, ino_t inode) {
  InputFiles& inputs = Inputs();
  if (!inputs.bOn)
    return;
  const std::lock_guard lock(inputs.mutex);
  inputs.files.emplace(device, inode);
}

CFileExistsError::CFileExistsError(const std::string& path)
    : std::runtime_error(path + " already exists"), m_strPath(path) {}

CAtomicFile::CAtomicFile(std::string strPath) : m_strPath(std::move(strPath)) { Open(); }

CAtomicFile::~CAtomicFile() {
  if (m_fd >= 0)
    ::close(m_fd);
  if (!m_bCommitted && !m_strTempPath.empty())
    ::unlink(m_strTempPath.c_str());
  WithdrawTempName(m_nSlot);
}

void CAtomicFile::Open() {
  const std::string what = "cannot create a temporary file beside " + m_strPath;
  const Target target = ResolveTarget(m_strPath);
  if (target.bExists && IsInput(target.st))
    throw std::system_error(OutputFileError::isAnInput, what);
  m_strTarget = target.strPath;

  // A folder is refused when the file is committed, as "already there" or
  // as "is a directory", like any name taken.
  if (target.bExists && !S_ISREG(target.st.st_mode) && !S_ISDIR(target.st.st_mode)) {
    if (!S_ISCHR(target.st.st_mode) && !S_ISFIFO(target.st.st_mode))
      throw std::system_error(OutputFileError::notAFile, what);
    // Not to be replaced, only written: /dev/null, a terminal, a pipe with
    // a reader (a pipe without one is refused rather than waited on).
    m_fd = ::open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0 && errno == ENXIO && S_ISFIFO(target.st.st_mode))
      throw std::system_error(OutputFileError::pipeUnread, what);
    if (m_fd < 0)
      ThrowErrno(errno, what);
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0)
      ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    return;
  }

  // The mode 0666 goes through the umask and a folder's default ACL, as for
  // any new file.
  const std::string folder = ParentFolder(m_strTarget);
  for (int nTry = 0; m_fd < 0; ++nTry) {
    m_strTempPath = TempName(folder);
    m_fd = ::open(m_strTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_fd < 0 && (errno != EEXIST || nTry == 100)) {
      m_strTempPath.clear();
      ThrowErrno(errno, what);
    }
  }
  m_nSlot = PublishTempName(m_strTempPath);
  if (target.bExists && S_ISREG(target.st.st_mode)) {
    // The owner first: a change of owner clears the set-id bits the mode
    // then restores. Only root may give a file away; others keep their own.
    if (target.st.st_uid != ::geteuid() || target.st.st_gid != ::getegid())
      (void)::fchown(m_fd, target.st.st_uid, target.st.st_gid);
    if (::fchmod(m_fd, target.st.st_mode & 07777) != 0)
      ThrowErrno(errno, "cannot write " + m_strTempPath);
  }
}

void CAtomicFile::Close() {
  if (m_fd < 0)
    return;
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && errno != EINTR)
    ThrowErrno(errno, "cannot write " + (m_strTempPath.empty() ? m_strTarget : m_strTempPath));
}

void CAtomicFile::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(m_fd, bytes + written, size - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      ThrowErrno(n < 0 ? errno : EIO,
                 "cannot write " + (m_strTempPath.empty() ? m_strTarget : m_strTempPath));
    written += static_cast<size_t>(n);
  }
}

void CAtomicFile::SetPath(std::string strPath) {
  const std::string what = "cannot create a temporary file beside " + strPath;
  const Target target = ResolveTarget(strPath);
  if (target.bExists && IsInput(target.st))
    throw std::system_error(OutputFileError::isAnInput, what);
  if (target.bExists && !S_ISREG(target.st.st_mode) && !S_ISDIR(target.st.st_mode))
    throw std::system_error(OutputFileError::notAFile, what);
  const std::string folder = ParentFolder(target.strPath);
  if (!m_strTempPath.empty() && folder != ParentFolder(m_strTempPath)) {
    // The link leads to another folder: the content moves there, so that
    // the last rename stays within one file system.
    std::string moved;
    for (int nTry = 0;; ++nTry) {
      moved = TempName(folder);
      if (::renameat2(AT_FDCWD, m_strTempPath.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) == 0)
        break;
      if (errno != EEXIST || nTry == 100)
        ThrowErrno(errno, what);
    }
    WithdrawTempName(m_nSlot);
    m_strTempPath = std::move(moved);
    m_nSlot = PublishTempName(m_strTempPath);
  }
  m_strPath = std::move(strPath);
  m_strTarget = target.strPath;
}

void CAtomicFile::Finish() {
  if (m_fd < 0)
    return;
  // A device has nothing to sync (and may refuse to).
  if (!m_strTempPath.empty() && ::fsync(m_fd) != 0)
    ThrowErrno(errno, "cannot write " + m_strTempPath);
  Close();
}

void CAtomicFile::Commit(bool bReplace) {
  if (m_strTempPath.empty()) {
    // Written in place: a device is always there, and never "replaced".
    if (!bReplace)
      throw CFileExistsError(m_strPath);
    Finish();
    m_bCommitted = true;
    return;
  }
  Finish();

  const std::string renameError = "cannot rename " + m_strTempPath + " to " + m_strPath;
  if (bReplace) {
    // A link to a folder is not to be replaced by a file either.
    struct stat st {};
    if (::stat(m_strTarget.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      ThrowErrno(EISDIR, renameError);
    if (::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0)
      ThrowErrno(errno, renameError);
  } else {
    // Nothing is written through a link unless replacing was asked for.
    struct stat st {};
    if (::lstat(m_strPath.c_str(), &st) == 0)
      throw CFileExistsError(m_strPath);
    if (::renameat2(AT_FDCWD, m_strTempPath.c_str(), AT_FDCWD, m_strTarget.c_str(),
                    RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST)
        throw CFileExistsError(m_strPath);
      // File systems without the no-replace rename: check, then rename.
      if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        ThrowErrno(errno, renameError);
      if (::lstat(m_strTarget.c_str(), &st) == 0)
        throw CFileExistsError(m_strPath);
      if (::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0)
        ThrowErrno(errno, renameError);
    }
  }
  m_bCommitted = true;
  WithdrawTempName(m_nSlot);
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, bool bReplace) {
  CAtomicFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit(bReplace);
}

void InstallTempFileCleanup() { InstallCleanupHandlers(); }

} // namespace wyn
