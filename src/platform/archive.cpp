// SPDX-License-Identifier: MIT
#include "platform/archive.h"

#include <algorithm>
#include <cassert>

#include "platform/cp1252.h"
#include "platform/file.h"

namespace wyn {

namespace {

// A tag of 0 is a null reference.
constexpr uint16_t kNullTag = 0x0000;
// Tag meaning a 32-bit index follows.
constexpr uint16_t kBigObjectTag = 0x7FFF;
// The high bit of a tag marks a class reference, with the class's entry index in the low 15 bits.
constexpr uint16_t kClassTag = 0x8000;
// Tag meaning a new class follows: its schema, name length and name.
constexpr uint16_t kNewClassTag = 0xFFFF;
// In the 32-bit form the high bit marks a class reference.
constexpr uint32_t kBigClassTag = 0x80000000;
// A dword with this value says a 64-bit time follows; any other dword is itself a 32-bit time.
constexpr uint32_t kTimeMarker = 0x8000000A;
// A longer class name is refused before its characters are read.
constexpr size_t kMaxClassName = 63;

std::string Message(ArchiveCause cause, const std::string& fileName, uint64_t offset,
                    const std::string& detail) {
  // An empty file name is reported as "archive", giving e.g. "archive: end of file at offset 12".
  std::string text = fileName.empty() ? std::string("archive") : fileName;
  text += ": ";
  text += ArchiveCauseName(cause);
  text += " at offset " + std::to_string(offset);
  if (!detail.empty())
    text += ": " + detail;
  return text;
}

} // namespace

const char* ArchiveCauseName(ArchiveCause cause) {
  switch (cause) {
  case ArchiveCause::none:
    return "none";
  case ArchiveCause::endOfFile:
    return "end of file";
  case ArchiveCause::badClass:
    return "bad class";
  case ArchiveCause::badSchema:
    return "bad schema";
  case ArchiveCause::badIndex:
    return "bad index";
  case ArchiveCause::generic:
    return "generic";
  }
  // Reached only by a value outside the enumeration.
  return "generic";
}

CArchiveException::CArchiveException(ArchiveCause cause, std::string fileName, uint64_t offset,
                                     const std::string& detail)
    : std::runtime_error(Message(cause, fileName, offset, detail)), m_cause(cause),
      m_strFileName(std::move(fileName)), m_nOffset(offset), m_strDetail(detail) {}

CArchive::CArchive(CReadFile& file, size_t bufferSize)
    : m_strFileName(file.GetPath()), m_pFile(&file), m_buffer(std::max<size_t>(bufferSize, 16)) {
  // Begin, current and end pointers all equal mean nothing is buffered yet.
  m_pBegin = m_pCur = m_pEnd = m_buffer.data();
}

CArchive::CArchive(std::span<const uint8_t> bytes, std::string fileName)
    : m_strFileName(std::move(fileName)) {
  m_pBegin = m_pCur = bytes.data();
  m_pEnd = bytes.data() + bytes.size();
  // All bytes are present already, so m_bEof is set and any Fill throws end of file at once.
  m_bEof = true;
}

CArchive::CArchive(std::vector<uint8_t>* pOut, std::string fileName)
    : m_strFileName(std::move(fileName)), m_pOut(pOut), m_nOutStart(pOut->size()) {}

void CArchive::ThrowError(ArchiveCause cause, uint64_t offset, const std::string& detail) const {
  throw CArchiveException(cause, m_strFileName, offset, detail);
}

void CArchive::Fill(size_t n) {
  assert(IsLoading() && (!m_pFile || n <= m_buffer.size()));
  // The position of the first unread byte, taken before the move, becomes the file offset of the
  // buffer's start.
  const uint64_t offset = GetPosition();
  if (m_pFile && !m_bEof) {
    // Keep the unread tail at the front and top the buffer up behind it.
    const size_t kept = static_cast<size_t>(m_pEnd - m_pCur);
    std::memmove(m_buffer.data(), m_pCur, kept);
    m_nBufferOffset = offset;
    size_t have = kept;
    // Read may return fewer bytes than asked, so reading repeats until n are held or a read
    // returns 0.
    while (have < n && !m_bEof) {
      const size_t got = m_pFile->Read(m_buffer.data() + have, m_buffer.size() - have);
      if (got == 0)
        m_bEof = true;
      have += got;
    }
    m_pBegin = m_pCur = m_buffer.data();
    m_pEnd = m_buffer.data() + have;
    // With a 16-byte buffer, 3 bytes kept and n of 8, a file with only 2 more bytes leaves 5
    // buffered and falls through to throw at the old position.
    if (have >= n)
      return;
  }
  // Memory archives and files already at their end come straight here.
  ThrowError(ArchiveCause::endOfFile, offset);
}

CTime CArchive::ReadTime() {
  const uint32_t t = ReadDWord();
  if (t == kTimeMarker)
    return CTime(static_cast<int64_t>(ReadQWord()));
  return CTime(static_cast<int32_t>(t));
}

uint32_t CArchive::ReadCount() {
  const uint16_t n = ReadWord();
  // 0xFFFF is the escape for a dword count, matching WriteCount, which writes 0xFFFF itself in the
  // long form.
  if (n != 0xFFFF)
    return n;
  return ReadDWord();
}

std::string CArchive::ReadString() {
  const uint64_t start = GetPosition();
  bool bWide = false;
  // Length prefixes: a byte below 0xFF; else 0xFF and a word; a word of 0xFFFE marks UTF-16; a
  // word of 0xFFFF leads to a dword, and a dword of 0xFFFFFFFF to a qword.
  uint64_t length = ReadByte();
  if (length == 0xFF) {
    length = ReadWord();
    if (length == 0xFFFE) {
      // UTF-16 follows; its length is read again from the start, and this
      // time 0xFFFE is a length.
      bWide = true;
      // The 0xFFFE test is not repeated, so in the wide form a word of 0xFFFE is a length, while a
      // word of 0xFFFF still leads to the dword.
      length = ReadByte();
      if (length == 0xFF)
        length = ReadWord();
    }
    if (length == 0xFFFF) {
      length = ReadDWord();
      if (length == 0xFFFFFFFF) {
        length = ReadQWord();
        // Qword lengths above 0x7FFFFFFF are refused.
        if (length > 0x7FFFFFFF)
          ThrowError(ArchiveCause::generic, start,
                     "string length " + std::to_string(length) + " too large");
      }
    }
  }
  std::string text;
  if (bWide)
    ReadWideChars(text, length);
  else
    ReadChars(text, length);
  return text;
}

void CArchive::ReadChars(std::string& text, uint64_t count) {
  const uint64_t start = GetPosition();
  // The whole string is already buffered, so it is copied in one step.
  if (count <= static_cast<uint64_t>(m_pEnd - m_pCur)) {
    text.assign(reinterpret_cast<const char*>(m_pCur), static_cast<size_t>(count));
    m_pCur += count;
    return;
  }
  // A memory archive has nothing more to read.
  if (!m_pFile)
    ThrowError(ArchiveCause::endOfFile, start);
  // Take what the buffer holds, a buffer at a time: the text grows only as
  // fast as bytes arrive, whatever length the file claims.
  while (count > 0) {
    if (m_pCur == m_pEnd) {
      try {
        // Any failure to get a further byte is reported at the start of the string.
        Fill(1);
      } catch (const CArchiveException&) {
        ThrowError(ArchiveCause::endOfFile, start);
      }
    }
    const size_t take = static_cast<size_t>(std::min<uint64_t>(count, m_pEnd - m_pCur));
    text.append(reinterpret_cast<const char*>(m_pCur), take);
    m_pCur += take;
    count -= take;
  }
}

void CArchive::ReadWideChars(std::string& text, uint64_t count) {
  const uint64_t start = GetPosition();
  // A memory archive checks the whole length up front at two bytes per unit; count is at most
  // 0x7FFFFFFF or a dword here, so doubling it cannot overflow.
  if (!m_pFile && count * 2 > static_cast<uint64_t>(m_pEnd - m_pCur))
    ThrowError(ArchiveCause::endOfFile, start);
  try {
    while (count > 0) {
      const char32_t unit = ReadWord();
      --count;
      char32_t codePoint = unit;
      // A high surrogate followed by a low one forms one code point: 0xD83D then 0xDE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (unit >= 0xD800 && unit <= 0xDBFF && count > 0) {
        const char32_t next = ReadWord();
        if (next >= 0xDC00 && next <= 0xDFFF) {
          --count;
          codePoint = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        } else {
          // A high surrogate alone: the unit after it is a character of its
          // own, so hand it back.
          m_pCur -= 2;
        }
      }
      // A surrogate left unpaired becomes '?'.
      if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        text += '?';
      else
        text += UnicodeToCp1252(codePoint);
    }
  } catch (const CArchiveException& e) {
    // Only end of file is re-reported, at the string's start; other causes pass unchanged.
    if (e.m_cause != ArchiveCause::endOfFile)
      throw;
    ThrowError(ArchiveCause::endOfFile, start);
  }
}

// Entries are numbered from 1 in reading order: a new class takes one index and its object the
// next, so a first new class is 1 and its object 2, a second is 3 and 4, and a later reference to
// class 1 makes object 5.
void CArchive::ReadNewObjectTag(const ArchiveClass& cls) {
  const uint64_t offset = GetPosition();
  const uint16_t tag = ReadWord();
  uint32_t classIndex;
  if (tag == kNewClassTag) {
    const uint16_t schema = ReadWord();
    const uint16_t nameLength = ReadWord();
    if (nameLength > kMaxClassName)
      ThrowError(ArchiveCause::badClass, offset,
                 "class name of " + std::to_string(nameLength) + " characters");
    std::string name;
    ReadChars(name, nameLength);
    // Both the name and the schema must equal the expected class exactly.
    if (name != cls.name)
      ThrowError(ArchiveCause::badClass, offset, "class \"" + name + "\"");
    if (schema != cls.schema)
      ThrowError(ArchiveCause::badSchema, offset,
                 "schema " + std::to_string(schema) + " of class " + name);
    // Class entries are appended in rising order, which the binary_search below relies on.
    m_classEntries.push_back(static_cast<uint32_t>(++m_nEntries));
    ++m_nEntries; // the object
    return;
  }
  if (tag == kBigObjectTag) {
    const uint32_t big = ReadDWord();
    // A 32-bit index without the class bit refers to an object.
    if (!(big & kBigClassTag))
      ThrowError(ArchiveCause::badIndex, offset,
                 "reference to object " + std::to_string(big) + " that is already read");
    classIndex = big & ~kBigClassTag;
  } else if (tag & kClassTag) {
    classIndex = tag & ~kClassTag;
  } else {
    // Null references and references to objects already read would give the
    // bill a missing line or a line owned twice.
    ThrowError(ArchiveCause::badIndex, offset,
               tag == kNullTag ? std::string("null reference")
                               : "reference to object " + std::to_string(tag) +
                                     " that is already read");
  }
  // The index must name a class entry; one never assigned or held by an object is refused.
  if (!std::binary_search(m_classEntries.begin(), m_classEntries.end(), classIndex))
    ThrowError(ArchiveCause::badIndex, offset,
               "class reference to entry " + std::to_string(classIndex) +
                   (classIndex == 0 || classIndex > m_nEntries ? ", which is not assigned"
                                                               : ", which is an object"));
  ++m_nEntries;
}

void CArchive::WriteTime(CTime time) {
  // Times are always written in the 64-bit form behind the marker, which ReadTime accepts.
  WriteDWord(kTimeMarker);
  WriteQWord(static_cast<uint64_t>(time.GetTime()));
}

void CArchive::WriteString(std::string_view text) {
  const size_t n = text.size();
  if (n > 0x7FFFFFFF)
    ThrowError(ArchiveCause::generic, GetPosition(),
               "string of " + std::to_string(n) + " characters too long");
  // Lengths up to 254 take one byte, 255 to 0xFFFD take 0xFF and a word, larger ones 0xFF, 0xFFFF
  // and a dword; 0xFFFE is never written, so these strings never read as UTF-16.
  if (n < 0xFF) {
    WriteByte(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    WriteByte(0xFF);
    WriteWord(static_cast<uint16_t>(n));
  } else {
    WriteByte(0xFF);
    WriteWord(0xFFFF);
    WriteDWord(static_cast<uint32_t>(n));
  }
  // The bytes go out as they are, with no conversion.
  m_pOut->insert(m_pOut->end(), text.begin(), text.end());
}

void CArchive::WriteCount(uint32_t count) {
  if (count < 0xFFFF) {
    WriteWord(static_cast<uint16_t>(count));
  } else {
    WriteWord(0xFFFF);
    WriteDWord(count);
  }
}

void CArchive::WriteNewObjectTag(const ArchiveClass& cls) {
  assert(cls.name.size() <= kMaxClassName);
  // Classes written before are found by name with a linear search.
  const auto known = std::find_if(m_storedClasses.begin(), m_storedClasses.end(),
                                  [&cls](const StoredClass& c) { return c.name == cls.name; });
  if (known == m_storedClasses.end()) {
    WriteWord(kNewClassTag);
    WriteWord(cls.schema);
    WriteWord(static_cast<uint16_t>(cls.name.size()));
    m_pOut->insert(m_pOut->end(), cls.name.begin(), cls.name.end());
    // The new class takes the next entry index, mirroring ReadNewObjectTag's numbering.
    m_storedClasses.push_back({std::string(cls.name), static_cast<uint32_t>(++m_nEntries)});
  } else if (known->index < kBigObjectTag) {
    WriteWord(static_cast<uint16_t>(kClassTag | known->index));
  } else {
    WriteWord(kBigObjectTag);
    WriteDWord(kBigClassTag | known->index);
  }
  // Counts the object itself, as reading does.
  ++m_nEntries;
}

} // namespace wyn
