// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <cassert>
#include <system_error>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
  NoteInputFile(st.st_dev, st.st_ino);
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

size_t CReadFile::ReadAt(void* buffer, size_t size, uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(m_fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0)
      return static_cast<size_t>(n);
    if (errno != EINTR)
      throw std::system_error(errno, std::generic_category(), "read " + m_path);
  }
}

uint64_t CReadFile::GetSize() const {
  struct stat st {};
  if (::fstat(m_fd, &st) != 0)
    throw std::system_error(errno, std::generic_category(), "stat " + m_path);
  return static_cast<uint64_t>(st.st_size);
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
  if (m_bRange) {
    const uint64_t left = m_rangeEnd > m_offset ? m_rangeEnd - m_offset : 0;
    const size_t space = sizeof m_buffer - m_end;
    n = left == 0 ? 0
                  : m_pFile->ReadAt(m_buffer + m_end, left < space ? static_cast<size_t>(left) : space,
                                    m_offset);
    m_offset += n;
  } else if (m_pFile) {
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
  if (maxChars > kMaxPiece)
    return ReadTranslated(piece, maxChars);
  std::string_view view;
  if (!ReadPiece(view, maxChars)) {
    piece.clear();
    return false;
  }
  piece.assign(view);
  return true;
}

namespace {

// The first LF, CR or NUL of the n bytes at p, or nullptr: one pass finds
// where a plain line ends, or that it needs the careful way.
const char* FindLineEndOrSpecial(const char* p, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                     _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
    if (const int mask = _mm_movemask_epi8(hits); mask != 0)
      return p + i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0')
      return p + i;
  return nullptr;
}

} // namespace

uint64_t CTextReader::GetBytesLeftHint() const noexcept {
  const uint64_t buffered = m_end - m_pos;
  if (!m_pFile)
    return buffered + m_memory.size();
  try {
    const uint64_t size = m_pFile->GetSize();
    const uint64_t end = m_bRange && m_rangeEnd < size ? m_rangeEnd : size;
    const uint64_t from = m_bRange ? m_offset : 0;
    return buffered + (end > from ? end - from : 0);
  } catch (const std::system_error&) {
    return 0;
  }
}

bool CTextReader::ReadPiece(std::string_view& piece, size_t maxChars) {
  assert(maxChars <= kMaxPiece);
  // A piece takes at most maxChars bytes, and one more when they end in the
  // CR of a CR LF; with that much in the buffer the piece is found in place.
  while (m_end - m_pos <= maxChars && Fill()) {
  }
  if (m_pos == m_end)
    return false;
  const char* start = m_buffer + m_pos;
  const size_t window = std::min(m_end - m_pos, maxChars);
  // Most pieces are a line of plain bytes up to its LF.
  if (const char* stop = FindLineEndOrSpecial(start, window); stop == nullptr || *stop == '\n') {
    const size_t length = stop ? static_cast<size_t>(stop - start) + 1 : window;
    m_pos += length;
    piece = std::string_view(start, length);
    return true;
  }
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', window));
  const size_t length = lf ? static_cast<size_t>(lf - start) + 1 : window;
  if (std::memchr(start, '\r', lf ? length - 1 : length)) {
    ReadTranslated(m_piece, maxChars);
    piece = m_piece;
    return true;
  }
  m_pos += length;
  const auto* nul = static_cast<const char*>(std::memchr(start, '\0', length));
  piece = std::string_view(start, nul ? static_cast<size_t>(nul - start) : length);
  return true;
}

bool CTextReader::ReadTranslated(std::string& piece, size_t maxChars) {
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
