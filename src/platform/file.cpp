// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace wyn {

CReadFile::~CReadFile() { Close(); }

int OpenRegularFile(const std::string& path) {
  // Opening a FIFO for reading waits for a writer, and opening a device can
  // wait for the device: without O_NONBLOCK the open itself would hang. The
  // type is checked on the opened descriptor, so nothing can swap the file
  // between the check and the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Reads of a regular file block as usual (a network file system may make
  // them wait).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool CReadFile::Open(const std::string& path) {
  Close();
  const int fd = OpenRegularFile(path);
  if (fd < 0)
    return false;
  // Others may read but not write while we read: a read lease is refused with
  // EAGAIN exactly when some process holds the file open for writing. Any
  // other refusal (not our file, a file system without leases) tells us
  // nothing, so the open stands. The lease is dropped at once: holding it
  // would have the kernel signal us when a writer arrives.
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_path = path;
  return true;
}

void CReadFile::Close() {
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
}

size_t CReadFile::Read(void* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer, size);
    if (n >= 0)
      return static_cast<size_t>(n);
    if (errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "read " + m_path);
  }
}

bool ReadRegularFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = OpenRegularFile(path);
  if (fd < 0)
    return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      bytes.clear();
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool ProbeReadable(const std::string& path) {
  CReadFile file;
  return file.Open(path);
}

std::optional<int64_t> FileCreationTime(const std::string& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0)
    return std::nullopt;
  if (stx.stx_mask & STATX_BTIME)
    return stx.stx_btime.tv_sec;
  return stx.stx_mtime.tv_sec;
}

bool CTextReader::Fill() {
  if (m_bEof)
    return false;
  if (m_pos < m_end)
    std::memmove(m_buffer, m_buffer + m_pos, m_end - m_pos);
  m_end -= m_pos;
  m_pos = 0;
  size_t n;
  if (m_pFile) {
    n = m_pFile->Read(m_buffer + m_end, sizeof m_buffer - m_end);
  } else {
    n = m_memory.copy(m_buffer + m_end, sizeof m_buffer - m_end);
    m_memory.remove_prefix(n);
  }
  if (n == 0)
    m_bEof = true;
  m_end += n;
  return n > 0;
}

bool CTextReader::ReadString(std::string& piece, size_t maxChars) {
  piece.clear();
  while (piece.size() < maxChars) {
    if (m_pos == m_end && !Fill())
      break;
    // Copy the run of ordinary bytes in one go.
    const size_t want = maxChars - piece.size();
    const size_t avail = m_end - m_pos;
    const size_t limit = want < avail ? want : avail;
    const char* start = m_buffer + m_pos;
    size_t run = 0;
    while (run < limit && start[run] != '\n' && start[run] != '\r')
      ++run;
    piece.append(start, run);
    m_pos += run;
    if (run == limit)
      continue;
    const char c = m_buffer[m_pos++];
    if (c == '\n') {
      piece += '\n';
      break;
    }
    // CR: text mode turns CR LF into LF and keeps a lone CR.
    if (m_pos == m_end)
      Fill();
    if (m_pos < m_end && m_buffer[m_pos] == '\n') {
      ++m_pos;
      piece += '\n';
      break;
    }
    piece += '\r';
  }
  if (piece.empty() && m_pos == m_end && m_bEof)
    return false;
  const size_t nul = piece.find('\0');
  if (nul != std::string::npos)
    piece.resize(nul);
  return true;
}

} // namespace wyn
