// SPDX-License-Identifier: MIT
// Object archives: the byte form in which the usage archive keeps an array of
// objects. An element count is followed by object references; a reference
// that introduces a new object may first describe the object's class (schema
// and name); the object's fields follow in the order its Serialize gives.
// Every integer is little-endian.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time.h"

namespace wyn {

class CReadFile;

// Why an archive could not be read.
enum class ArchiveCause { none, endOfFile, badClass, badSchema, badIndex, generic };

// A damaged archive, or a value a storing archive cannot hold. The message
// reads "FILE: CAUSE at offset N" with a detail after it where one helps.
class CArchiveException : public std::runtime_error {
public:
  CArchiveException(ArchiveCause cause, std::string fileName, uint64_t offset,
                    const std::string& detail = {});

  ArchiveCause m_cause;
  std::string m_strFileName;
  uint64_t m_nOffset; // byte position of the item at fault
  std::string m_strDetail; // what was wrong there, may be empty
};

// "end of file", "bad class", "bad schema", "bad index", "generic".
const char* ArchiveCauseName(ArchiveCause cause);

// The stored name and schema number of a class whose objects an archive holds.
struct ArchiveClass {
  std::string_view name; // below 64 characters
  uint16_t schema;
};

class CArchive {
public:
  // Loading from an open file through a buffer of bufferSize bytes, starting
  // at the file's current position (offsets count from there). The file
  // stays the caller's; it must stay open while the archive is used.
  explicit CArchive(CReadFile& file, size_t bufferSize = 4096);
  // Loading from bytes that must outlive the archive; fileName names them in
  // errors.
  CArchive(std::span<const uint8_t> bytes, std::string fileName);
  // Storing: every write appends to *pOut (not null), which must outlive the
  // archive.
  explicit CArchive(std::vector<uint8_t>* pOut, std::string fileName = {});

  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_pOut == nullptr; }
  bool IsStoring() const { return m_pOut != nullptr; }
  const std::string& GetFileName() const { return m_strFileName; }
  // Bytes read or written so far.
  uint64_t GetPosition() const {
    return IsStoring() ? m_pOut->size() - m_nOutStart : m_nBufferOffset + (m_pCur - m_pBegin);
  }

  // Loading. Each throws CArchiveException (end of file) when the bytes run
  // out inside the item, and std::system_error when the file cannot be read.
  uint8_t ReadByte() { return ReadRaw<uint8_t>(); }
  uint16_t ReadWord() { return ReadRaw<uint16_t>(); }
  uint32_t ReadDWord() { return ReadRaw<uint32_t>(); }
  uint64_t ReadQWord() { return ReadRaw<uint64_t>(); }
  float ReadFloat() { return std::bit_cast<float>(ReadRaw<uint32_t>()); }
  // A 32-bit time, or the marker 0x8000000A and a 64-bit time.
  CTime ReadTime();
  // A string in any of the length forms; UTF-16 text comes back in
  // Windows-1252, '?' standing for what the code page cannot hold (a
  // surrogate pair is one character). Characters are read as they arrive,
  // so a length beyond the end of the file allocates no more than the file
  // holds. A 64-bit length above 0x7FFFFFFF is a generic error.
  std::string ReadString();
  // Element count: 16 bits, or 0xFFFF and 32 bits.
  uint32_t ReadCount();
  // Reads the object reference of the next array element and returns when it
  // introduces a new object of cls, whose fields follow. Throws
  // CArchiveException: bad class or bad schema for a class description that
  // is not cls, bad index for a class reference to no class entry and for
  // every reference to an object that is not new (null references included),
  // so that each object is read once.
  void ReadNewObjectTag(const ArchiveClass& cls);

  // Storing.
  void WriteByte(uint8_t v) { WriteRaw(v); }
  void WriteWord(uint16_t v) { WriteRaw(v); }
  void WriteDWord(uint32_t v) { WriteRaw(v); }
  void WriteQWord(uint64_t v) { WriteRaw(v); }
  void WriteFloat(float v) { WriteRaw(std::bit_cast<uint32_t>(v)); }
  // Always the marker form.
  void WriteTime(CTime time);
  // Single-byte characters with the shortest length form. Throws
  // CArchiveException (generic) above 0x7FFFFFFF characters, which no reader
  // would take back.
  void WriteString(std::string_view text);
  void WriteCount(uint32_t count);
  // The reference introducing a new object of cls: the class description the
  // first time, then a reference to the class entry (32-bit big form once its
  // index passes 0x7FFE).
  void WriteNewObjectTag(const ArchiveClass& cls);

  // Throws CArchiveException with this archive's file name.
  [[noreturn]] void ThrowError(ArchiveCause cause, uint64_t offset,
                               const std::string& detail = {}) const;

private:
  template <class T> T ReadRaw() {
    if (static_cast<size_t>(m_pEnd - m_pCur) < sizeof(T))
      Fill(sizeof(T));
    T v;
    std::memcpy(&v, m_pCur, sizeof v);
    m_pCur += sizeof v;
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1)
      v = ByteSwap(v);
    return v;
  }

  template <class T> void WriteRaw(T v) {
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1)
      v = ByteSwap(v);
    uint8_t bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    m_pOut->insert(m_pOut->end(), bytes, bytes + sizeof v);
  }

  template <class T> static T ByteSwap(T v) {
    T r = 0;
    for (size_t i = 0; i < sizeof v; ++i)
      r = static_cast<T>((r << 8) | ((v >> (8 * i)) & 0xFF));
    return r;
  }

  // Makes at least n bytes available at m_pCur; throws end of file.
  void Fill(size_t n);
  // Appends count single-byte characters to text.
  void ReadChars(std::string& text, uint64_t count);
  void ReadWideChars(std::string& text, uint64_t count);

  std::string m_strFileName;

  // Loading: the unread bytes are m_pCur .. m_pEnd; m_pBegin is at file
  // offset m_nBufferOffset.
  CReadFile* m_pFile = nullptr;
  std::vector<uint8_t> m_buffer;
  const uint8_t* m_pBegin = nullptr;
  const uint8_t* m_pCur = nullptr;
  const uint8_t* m_pEnd = nullptr;
  uint64_t m_nBufferOffset = 0;
  bool m_bEof = false;

  // Entry indices: 0 is the null reference; class descriptions and new
  // objects take 1, 2, ... in file order. Only the class entries are kept
  // (ascending), every other assigned index is an object.
  uint64_t m_nEntries = 0;
  std::vector<uint32_t> m_classEntries;

  // Storing.
  std::vector<uint8_t>* m_pOut = nullptr;
  size_t m_nOutStart = 0;
  struct StoredClass {
    std::string name;
    uint32_t index;
  };
  std::vector<StoredClass> m_storedClasses;
};

// Reads an array of objects of class cls: the element count, then each
// element's reference and fields (T::Serialize on this loading archive), in
// file order. T is created with its default values before its fields are
// read. On any error the objects read so far are released and the exception
// goes on; no memory is reserved for the count.
template <class T>
std::vector<std::unique_ptr<T>> ReadObjectArray(CArchive& ar, const ArchiveClass& cls) {
  const uint32_t count = ar.ReadCount();
  std::vector<std::unique_ptr<T>> objects;
  for (uint32_t i = 0; i < count; ++i) {
    ar.ReadNewObjectTag(cls);
    auto object = std::make_unique<T>();
    object->Serialize(ar);
    objects.push_back(std::move(object));
  }
  return objects;
}

} // namespace wyn
