// SPDX-License-Identifier: MIT
// Reading files the way the bill formats expect: opened for reading as they
// stand, whoever else has them open, read in text mode or as bytes.
// Writing files whole: a reader sees the old content or the new, never part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/types.h>

namespace wyn {

// Opens path read-only when it is a regular file; -1 when it is missing,
// unreadable, or a FIFO, a device, a directory or anything else that is not
// a regular file. Never waits for a FIFO's writer or a device. The caller
// owns the descriptor (close-on-exec, blocking reads).
int OpenRegularFile(const std::string& path);

// Reads the whole regular file at path into bytes; false (and bytes empty)
// when OpenRegularFile refuses it or a read fails.
bool ReadRegularFile(const std::string& path, std::string& bytes);

// A file opened read-only. The open fails when the file is missing,
// unreadable or not a regular file (without waiting on a FIFO or a device).
// It takes no lease and no lock: Linux has no way to keep writers out, and a
// lease would have the kernel signal this process when one arrives. What a
// half-written file holds is for its reader to judge.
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

  // Reads up to size bytes from offset without moving the file position, so
  // that several threads can read one file; 0 at or beyond end of file.
  // Throws std::system_error on a read error.
  size_t ReadAt(void* buffer, size_t size, uint64_t offset);

  // Size in bytes. Throws std::system_error when the status cannot be read.
  uint64_t GetSize() const;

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
  // Over the bytes [begin, end) of file, read with CReadFile::ReadAt, so that
  // readers of several ranges of one file can run on different threads.
  CTextReader(CReadFile& file, uint64_t begin, uint64_t end)
      : m_pFile(&file), m_bRange(true), m_offset(begin), m_rangeEnd(end) {}
  // Over bytes in memory, which must outlive the reader.
  explicit CTextReader(std::string_view bytes) : m_memory(bytes) {}
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;

  // Fills piece; false at end of file.
  bool ReadString(std::string& piece, size_t maxChars = 131);

  // The same pieces without a copy: piece views the reader's own buffer and
  // stays valid until the next call. maxChars must be at most kMaxPiece.
  bool ReadPiece(std::string_view& piece, size_t maxChars = 131);

  static constexpr size_t kMaxPiece = 4096;

  // About how many bytes are left to read (the file's present size for a
  // range that reads to its end), for sizing what the reader's pieces fill;
  // 0 when that cannot be known.
  uint64_t GetBytesLeftHint() const noexcept;

private:
  bool Fill();
  // The general way, byte by byte: serves pieces that hold a CR (text mode
  // turns CR LF into one LF) and pieces longer than kMaxPiece.
  bool ReadTranslated(std::string& piece, size_t maxChars);

  CReadFile* m_pFile = nullptr;
  bool m_bRange = false;
  uint64_t m_offset = 0;   // next byte of the range to read
  uint64_t m_rangeEnd = 0; // end of the range
  std::string_view m_memory; // what is left to read when there is no file
  std::string m_piece;
  char m_buffer[65536];
  size_t m_pos = 0;
  size_t m_end = 0;
  bool m_bEof = false;
};

// The target of a CAtomicFile exists and was not to be replaced. The message
// reads "PATH already exists".
class CFileExistsError : public std::runtime_error {
public:
  explicit CFileExistsError(const std::string& path);

  std::string m_strPath;
};

// Reasons of our own for refusing an output, as error codes whose message
// follows "PATH: " the way the system's reasons do.
enum class OutputFileError {
  isAnInput = 1, // the output is a file this process reads
  notAFile,      // the output is a socket or the like
  pipeUnread,    // the output is a named pipe that no process reads
};
const std::error_category& OutputFileCategory();
std::error_code make_error_code(OutputFileError e);

// From the call on, every regular file this process opens for reading
// (OpenRegularFile, CReadFile, ReadRegularFile) or names to NoteInputFile is
// one no CAtomicFile may replace: a command whose output is one of its own
// inputs, by the same name or through a link, is refused before it destroys
// what it reads. For a program that reads and writes on one person's
// behalf; off by default, so that a library user decides.
void ProtectInputFiles();
// Adds the file at path, when it is a regular file, to the protected inputs.
void NoteInputFile(const std::string& path);
// Adds the regular file of this device and inode to the protected inputs.
void NoteInputFile(dev_t device, ino_t inode);

// A new file written under a temporary name in the target's folder and
// renamed to the target only by Commit, so that the target holds either what
// it held before or the whole new content. Until Commit the content may be
// written through Write, through GetFd, or by anything that opens
// GetTempPath by name without replacing the file (a rename onto it would
// lose the mode and the sync). Destroying it without a successful Commit
// removes the temporary file, and so does a signal whose default action ends
// the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGVTALRM,
// SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ) where the program left that default
// in place: one it ignores or handles itself keeps its own way.
//
// The target is the file a symbolic link names, through every link: the
// link stays and its target is replaced, in the target's folder. A target
// with other hard links becomes a new file of its own, as `sed -i` makes it.
// An existing target keeps its mode and, where the system permits, its
// owner; a new one gets what a new file gets (umask, a folder's default
// ACL), as `cp` gives it. A device or a named pipe is written in place
// (/dev/null, /dev/stdout), since it cannot be replaced.
//
// Errors throw std::system_error whose message ends with the reason
// (code() is the system's errno, or an OutputFileError), and
// CFileExistsError.
class CAtomicFile {
public:
  // Creates the temporary file beside strPath's target, under a short random
  // name, so that any name the file system takes for the target works.
  // Throws std::system_error ("cannot create a temporary file beside PATH:
  // REASON", or "cannot write TEMP: REASON").
  explicit CAtomicFile(std::string strPath);
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  const std::string& GetPath() const { return m_strPath; }
  const std::string& GetTempPath() const { return m_strTempPath; }
  // The temporary file open for writing; -1 after Commit.
  int GetFd() const { return m_fd; }

  // Appends size bytes. Throws std::system_error ("cannot write TEMP: REASON").
  void Write(const void* data, size_t size);

  // Names another target; before Commit. Throws as the constructor does.
  void SetPath(std::string strPath);

  // Syncs the file to disk and closes it, so that a set of files can all be
  // complete before the first is renamed. Throws std::system_error ("cannot
  // write TEMP: REASON"). Commit calls it when it has not run.
  void Finish();

  // Syncs the file to disk, closes it and renames it to the target. When
  // bReplace is false and the target exists (a file, a folder, a link),
  // throws CFileExistsError and the target is left as it was; the refusal is
  // atomic where the file system can rename without replacing. Throws
  // std::system_error ("cannot write TEMP: REASON", "cannot rename TEMP to
  // PATH: REASON"). Call at most once.
  void Commit(bool bReplace);

private:
  void Open();
  void Close();

  std::string m_strPath;     // as the caller named it
  std::string m_strTarget;   // the file a rename replaces, links followed
  std::string m_strTempPath; // empty when the target is written in place
  int m_fd = -1;
  int m_nSlot = -1; // where the signal handler finds m_strTempPath
  bool m_bCommitted = false;
};

// Writes bytes to path through a CAtomicFile: path ends up with the whole of
// bytes or stays as it was. Throws as CAtomicFile does.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, bool bReplace);

} // namespace wyn

template <> struct std::is_error_code_enum<wyn::OutputFileError> : std::true_type {};
