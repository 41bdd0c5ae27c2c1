// SPDX-License-Identifier: MIT
// Reading files the way the bill formats expect: opened for reading while no
// other program has them open for writing, read in text mode or as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wyn {

// Opens path read-only when it is a regular file; -1 when it is missing,
// unreadable, or a FIFO, a device, a directory or anything else that is not
// a regular file. Never waits for a FIFO's writer or a device. The caller
// owns the descriptor (close-on-exec, blocking reads).
int OpenRegularFile(const std::string& path);

// Reads the whole regular file at path into bytes; false (and bytes empty)
// when OpenRegularFile refuses it or a read fails.
bool ReadRegularFile(const std::string& path, std::string& bytes);

// A file opened read-only. The open fails when the file is missing, is not a
// regular file (without waiting on a FIFO or a device), or is at that moment
// open for writing by another process (where the file system can tell: a
// read lease is refused then).
class CReadFile {
public:
  CReadFile() = default;
  ~CReadFile();
  CReadFile(const CReadFile&) = delete;
  CReadFile& operator=(const CReadFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& GetPath() const { return m_path; }

  // Reads up to size bytes; returns the count, 0 at end of file. Throws
  // std::system_error on a read error.
  size_t Read(void* buffer, size_t size);

private:
  int m_fd = -1;
  std::string m_path;
};

// True when the file can be opened as CReadFile opens it; closes it at once.
bool ProbeReadable(const std::string& path);

// Birth time of the file where the file system records one, else its last
// modification time; nothing when the file's status cannot be read.
std::optional<int64_t> FileCreationTime(const std::string& path);

// Line reader over a CReadFile in text mode: CR LF reaches the caller as LF.
// Lines come in pieces of at most maxChars characters; a piece ends after its
// LF. Bytes after a NUL in a piece are not part of its text.
class CTextReader {
public:
  explicit CTextReader(CReadFile& file) : m_pFile(&file) {}
  // Over bytes in memory, which must outlive the reader.
  explicit CTextReader(std::string_view bytes) : m_memory(bytes) {}

  // Fills piece; false at end of file.
  bool ReadString(std::string& piece, size_t maxChars = 131);

private:
  bool Fill();

  CReadFile* m_pFile = nullptr;
  std::string_view m_memory; // what is left to read when there is no file
  char m_buffer[65536];
  size_t m_pos = 0;
  size_t m_end = 0;
  bool m_bEof = false;
};

} // namespace wyn
