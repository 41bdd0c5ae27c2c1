// SPDX-License-Identifier: MIT
#include "platform/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "bill/bill_archive.h"
#include "document/wynprint_doc.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/sanitizer.h"
#include "test_util.h"


namespace wyn {
namespace {

using test::TempDir;

// Little-endian archive bytes, put together item by item.
class Bytes {
public:
  // Each builder call appends to one growing byte vector and returns *this, so calls chain; the
  // bytes are read back only through Get, Str or Append.
  Bytes& U8(uint8_t v) {
    m_v.push_back(v);
    return *this;
  }
  // U16, U32 and U64 keep the low 2, 4 or 8 bytes of the value and write the lowest byte first,
  // through Le.
  Bytes& U16(uint16_t v) { return Le(v, 2); }
  Bytes& U32(uint32_t v) { return Le(v, 4); }
  Bytes& U64(uint64_t v) { return Le(v, 8); }
  // The float's bit pattern is copied unchanged into a 32-bit word, so the exact single-precision
  // value and its sign reach the archive.
  Bytes& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  Bytes& Raw(std::string_view s) {
    m_v.insert(m_v.end(), s.begin(), s.end());
    return *this;
  }
  // Writes the new-class tag 0xFFFF, the schema, a 16-bit name length and the name. With the
  // defaults that is 2 + 2 + 2 + 9 = 15 bytes, so after a 2-byte count the first element's fields
  // start at offset 17.
  Bytes& Class(uint16_t schema = 2, std::string_view name = "CBillLine") {
    return U16(0xFFFF).U16(schema).U16(static_cast<uint16_t>(name.size())).Raw(name);
  }
  // A line's fields with a 32-bit time and a short single-byte text.
  Bytes& Fields(int32_t time, int32_t span = 60, std::string_view text = "", uint16_t kind = 5,
                float cost = 0.5f) {
    // The text length takes one byte, so text must be shorter than 255 bytes, because a length
    // byte of 0xFF starts the longer forms. The fields take 4 + 4 + 1 + text + 2 + 4 bytes, which
    // is 15 when the text is empty.
    return U32(static_cast<uint32_t>(time))
        .U32(static_cast<uint32_t>(span))
        .U8(static_cast<uint8_t>(text.size()))
        .Raw(text)
        .U16(kind)
        .F32(cost);
  }
  // Copies b's bytes after this object's own, so a case can build a text field or a second element
  // apart and splice it in.
  Bytes& Append(const Bytes& b) {
    m_v.insert(m_v.end(), b.m_v.begin(), b.m_v.end());
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return m_v; }
  std::string Str() const { return std::string(m_v.begin(), m_v.end()); }

private:
  // Shifts by 8 per byte, so byte i holds bits 8i to 8i+7. For n = 2 and v = 0x1234 it pushes 0x34
  // and then 0x12. Bits above the n bytes are dropped.
  Bytes& Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
      m_v.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> m_v;
};

// Turns space-separated hex pairs into bytes. Spaces are skipped one at a time and each other
// position takes two characters parsed as base 16, so "0A 00" gives {0x0A, 0x00}.
std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Two internet lines: 3 July 2013 21:10 UTC in the marker form, 4 July 08:00
// UTC in the 32-bit form.
const std::vector<uint8_t> kWorkedExample = Hex(
    "02 00 FF FF 02 00 09 00 43 42 69 6C 6C 4C 69 6E 65 0A 00 00 80 28 93 D4 51 00 00 00 00"
    " 8C 0A 00 00 05 6D 6F 64 65 6D 05 00 9A 99 99 3F 01 80 80 2B D5 51 76 02 00 00 00 05 00"
    " 9A 99 19 3F");
// Both times are below 2^31, so they fit the 32-bit time form as well as the 64-bit one;
// ElementsInTheOtherOrderGiveTheSameBill writes them in the 32-bit form.
constexpr int64_t kJul3 = 1372885800; // 2013-07-03 21:10:00 UTC
constexpr int64_t kJul4 = 1372924800; // 2013-07-04 08:00:00 UTC

// Outcome of one read. On success, cause stays none and lines holds every element. On an archive
// error, lines stays empty and cause, offset and message come from the exception.
struct ReadResult {
  std::vector<std::unique_ptr<CBillLine>> lines;
  ArchiveCause cause = ArchiveCause::none;
  uint64_t offset = 0;
  std::string message;
};

// ReadBillLines either returns all lines or throws, and lines is assigned only on return, so a
// failed read yields none. Each exception must also carry the name given to the archive.
ReadResult Read(const std::vector<uint8_t>& bytes) {
  ReadResult r;
  try {
    CArchive ar(bytes, "test.iuf");
    r.lines = ReadBillLines(ar);
  } catch (const CArchiveException& e) {
    r.cause = e.m_cause;
    r.offset = e.m_nOffset;
    r.message = e.what();
    EXPECT_EQ(e.m_strFileName, "test.iuf");
  }
  return r;
}

// The same through a file and a buffer of bufferSize bytes.
ReadResult ReadThroughFile(const std::vector<uint8_t>& bytes, size_t bufferSize) {
  // A 16-byte buffer is smaller than most archives here, so fields and strings straddle buffer
  // refills. On error the exception must name the file's path instead of a chosen name.
  TempDir dir;
  const std::string path = dir.Path("test.iuf");
  test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  CReadFile file;
  EXPECT_TRUE(file.Open(path));
  ReadResult r;
  try {
    CArchive ar(file, bufferSize);
    r.lines = ReadBillLines(ar);
  } catch (const CArchiveException& e) {
    r.cause = e.m_cause;
    r.offset = e.m_nOffset;
    r.message = e.what();
    EXPECT_EQ(e.m_strFileName, path);
  }
  return r;
}

// Reads the worked example from memory, through a file with a large buffer and through a 16-byte
// buffer; every route must give the same two lines, field by field.
TEST(ArchiveRead, WorkedExampleGivesBothLines) {
  for (const auto& [name, r] : {std::pair{"memory", Read(kWorkedExample)},
                                std::pair{"file", ReadThroughFile(kWorkedExample, 4096)},
                                std::pair{"small buffer", ReadThroughFile(kWorkedExample, 16)}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0]->m_time.GetTime(), kJul3);
    EXPECT_EQ(r.lines[0]->m_span.GetTotalSeconds(), 2700);
    EXPECT_EQ(r.lines[0]->m_strText, "modem");
    EXPECT_EQ(r.lines[0]->m_nKind, kindInternet);
    // Exact float equality is expected because the stored bit pattern must come back unchanged.
    EXPECT_EQ(r.lines[0]->m_fCost, 1.2f);
    EXPECT_EQ(r.lines[1]->m_time.GetTime(), kJul4);
    EXPECT_EQ(r.lines[1]->m_span.GetTotalSeconds(), 630);
    EXPECT_EQ(r.lines[1]->m_strText, "");
    EXPECT_EQ(r.lines[1]->m_nKind, kindInternet);
    EXPECT_EQ(r.lines[1]->m_fCost, 0.6f);
  }
}

// A count of 0 gives no lines, and counts use the 16-bit form unless it holds 0xFFFF.
TEST(ArchiveRead, ElementCountForms) {
  EXPECT_EQ(Read(Hex("00 00")).lines.size(), 0u);
  // 0xFFFF escapes to a 32-bit count.
  Bytes three;
  // After the first element, 0x8001 tags each later element as an object of class index 1, the
  // class described at the start, so Class() appears only once.
  three.U16(0xFFFF).U32(3).Class().Fields(1).U16(0x8001).Fields(2).U16(0x8001).Fields(3);
  const ReadResult r = Read(three.Get());
  ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
  ASSERT_EQ(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[2]->m_time.GetTime(), 3);
  // Bytes after the last element are not read.
  Bytes trailing;
  // One element is announced, so the four junk bytes after it are never read and cause no error.
  trailing.U16(1).Class().Fields(1).Raw("junk");
  EXPECT_EQ(Read(trailing.Get()).lines.size(), 1u);
}

TEST(ArchiveRead, FieldForms) {
  // The 32-bit time and span are sign-extended; the marker always means a
  // 64-bit time follows; the kind is unsigned 16 bits.
  Bytes b;
  b.U16(3).Class().Fields(-1, -5, "", 0xFFFF, -2.5f);
  // Second line: 0x8000000A in the time slot is the marker, followed by a 64-bit time of -7; the
  // span 0x80000000 comes back as INT32_MIN by sign extension.
  b.U16(0x8001).U32(0x8000000A).U64(static_cast<uint64_t>(-7)).U32(0x80000000).U8(0).U16(1).F32(0);
  // Third line: the 64-bit time's low word is 0x80000000, so the reader must take all 64 bits
  // after the marker instead of treating the low word as a signed 32-bit time.
  b.U16(0x8001).U32(0x8000000A).U64(0x0000000A80000000).U32(0).U8(0).U16(1).F32(0);
  const ReadResult r = Read(b.Get());
  ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
  EXPECT_EQ(r.lines[0]->m_time.GetTime(), -1);
  EXPECT_EQ(r.lines[0]->m_span.GetTotalSeconds(), -5);
  EXPECT_EQ(r.lines[0]->m_nKind, 65535);
  EXPECT_EQ(r.lines[0]->m_fCost, -2.5f);
  EXPECT_EQ(r.lines[1]->m_time.GetTime(), -7);
  EXPECT_EQ(r.lines[1]->m_span.GetTotalSeconds(), INT32_MIN);
  EXPECT_EQ(r.lines[2]->m_time.GetTime(), 0x0000000A80000000);
}

// One encoding of the text field alone, and the text it must decode to.
struct StringCase {
  const char* name;
  Bytes encoded; // the text field alone
  std::string text;
};

TEST(ArchiveRead, StringLengthFormsAndUtf16) {
  const std::string s256(256, 'x'), s70000(70000, 'y'), w65534(65534, 'w');
  Bytes wide65534;
  // UTF-16 marker (0xFF, then the word 0xFFFE), then 0xFF with a word of 0xFFFE. After the marker
  // that word is the length 65534, and 65534 two-byte units follow.
  wide65534.U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFE);
  for (int i = 0; i < 65534; ++i)
    wide65534.U16('w');
  // Length forms: a byte below 0xFF; 0xFF then a word; 0xFF, 0xFFFF then a dword; that dword as
  // 0xFFFFFFFF then a 64-bit length. A first word of 0xFFFE marks UTF-16, after which the length
  // is read again from the byte form and counts two-byte units.
  const std::vector<StringCase> cases = {
      {"byte", Bytes().U8(3).Raw("abc"), "abc"},
      {"byte 254", Bytes().U8(254).Raw(std::string(254, 'z')), std::string(254, 'z')},
      {"word 0x0100", Bytes().U8(0xFF).U16(0x0100).Raw(s256), s256},
      {"word 0", Bytes().U8(0xFF).U16(0), ""},
      {"dword", Bytes().U8(0xFF).U16(0xFFFF).U32(70000).Raw(s70000), s70000},
      {"qword", Bytes().U8(0xFF).U16(0xFFFF).U32(0xFFFFFFFF).U64(2).Raw("qq"), "qq"},
      {"utf-16 byte", Bytes().U8(0xFF).U16(0xFFFE).U8(2).U16('h').U16('i'), "hi"},
      {"utf-16 word", Bytes().U8(0xFF).U16(0xFFFE).U8(0xFF).U16(1).U16('w'), "w"},
      {"utf-16 second 0xFFFE is a length", wide65534, w65534},
      {"utf-16 dword", Bytes().U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFF).U32(1).U16('d'), "d"},
      // Pound and euro exist in the code page; a smiley (surrogate pair) is
      // one unknown character, as are lone surrogates and CJK.
      {"utf-16 to code page",
       Bytes().U8(0xFF).U16(0xFFFE).U8(8).U16(0xA3).U16(0x20AC).U16(0xD83D).U16(0xDE00).U16(
           0xD800).U16('a').U16(0xDC00).U16(0x4E2D),
       "\xA3\x80??a??"},
      {"utf-16 high surrogate last", Bytes().U8(0xFF).U16(0xFFFE).U8(1).U16(0xD83D), "?"},
      {"nul kept", Bytes().U8(3).Raw(std::string("a\0b", 3)), std::string("a\0b", 3)},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b;
    // Wraps the text field in a one-element archive with a fixed kind and cost, so any over- or
    // under-read of the text shows up as a wrong kind or cost.
    b.U16(1).Class().U32(1).U32(60).Append(c.encoded).U16(5).F32(1.0f);
    // Each case is read from memory and through a 16-byte buffer, since several texts are far
    // longer than the buffer.
    for (const ReadResult& r : {Read(b.Get()), ReadThroughFile(b.Get(), 16)}) {
      ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
      ASSERT_EQ(r.lines.size(), 1u);
      EXPECT_EQ(r.lines[0]->m_strText, c.text);
      EXPECT_EQ(r.lines[0]->m_nKind, 5);
      EXPECT_EQ(r.lines[0]->m_fCost, 1.0f);
    }
  }
}

TEST(ArchiveRead, BigTagsReachClassEntriesPast0x7FFE) {
  // Every element describes the class anew, so element k takes the class
  // index 2k+1 and the last description gets 0x7FFF, which only the 32-bit
  // form can name.
  Bytes b;
  // 0x4001 elements: 0x4000 with their own class description, then one class reference. Element k
  // = 0x3FFF gets class 2k+1 = 0x7FFF and object 0x8000.
  b.U16(0x4001);
  for (int k = 0; k < 0x4000; ++k)
    b.Class().Fields(k);
  // The last element refers back with the big tag: 0x7FFF escapes to a 32-bit tag whose top bit
  // marks a class reference, here to index 0x7FFF.
  b.U16(0x7FFF).U32(0x80007FFF).Fields(-1);
  ReadResult r = Read(b.Get());
  ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
  ASSERT_EQ(r.lines.size(), 0x4001u);
  EXPECT_EQ(r.lines.back()->m_time.GetTime(), -1);

  // The big form may also name a small index.
  Bytes small;
  // 0x80000001 is a class reference to index 1 in the 32-bit form, accepted even though 0x8001
  // would name the same class.
  small.U16(2).Class().Fields(1).U16(0x7FFF).U32(0x80000001).Fields(2);
  r = Read(small.Get());
  ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
  EXPECT_EQ(r.lines.size(), 2u);
}

// Damaged bytes, with the cause and the offset that the exception must report.
struct ErrorCase {
  const char* name;
  Bytes bytes;
  ArchiveCause cause;
  uint64_t offset;
};

TEST(ArchiveRead, DamagedArchivesRaiseTheirCause) {
  // Count at 0, class description from 2 to 17, fields from 17 to 32, so second is 32, where each
  // withSecond case puts its second element's tag.
  Bytes one; // count 2, first element complete at offset 2..
  one.U16(2).Class().Fields(1);
  const uint64_t second = one.Get().size();
  // Copies one, so each case gets its own buffer and one is never changed.
  const auto withSecond = [&one](const Bytes& tail) { return Bytes(one).Append(tail); };
  Bytes shortCount; // three elements announced, two there
  shortCount.U16(3).Class().Fields(1).U16(0x8001).Fields(2);
  // Offsets point at the start of the item in error. For strings that is the length prefix at 17 +
  // 8 = 25, or the first character: 25 + 1 + 2 + 4 = 32 for the dword form, and 25 + 1 + 2 + 1 + 2
  // + 4 = 35 for UTF-16. "name length 64 alone" fails as badClass, not endOfFile, so the length is
  // refused before any name byte is read.
  const std::vector<ErrorCase> cases = {
      {"empty file", Bytes(), ArchiveCause::endOfFile, 0},
      {"count escape cut", Bytes().U16(0xFFFF).U16(0), ArchiveCause::endOfFile, 2},
      {"schema 1", Bytes().U16(1).Class(1).Fields(1), ArchiveCause::badSchema, 2},
      {"schema 3", Bytes().U16(1).Class(3).Fields(1), ArchiveCause::badSchema, 2},
      {"name case", Bytes().U16(1).Class(2, "CBillline").Fields(1), ArchiveCause::badClass, 2},
      // The name is looked at before the schema.
      {"other class", Bytes().U16(1).Class(3, "CObject").Fields(1), ArchiveCause::badClass, 2},
      {"name of 64", Bytes().U16(1).Class(2, std::string(64, 'C')), ArchiveCause::badClass, 2},
      {"name length 64 alone", Bytes().U16(1).U16(0xFFFF).U16(2).U16(64), ArchiveCause::badClass, 2},
      {"no class yet", Bytes().U16(1).U16(0x8001).Fields(1), ArchiveCause::badIndex, 2},
      {"class index 0", withSecond(Bytes().U16(0x8000).Fields(2)), ArchiveCause::badIndex, second},
      {"class ref to object", withSecond(Bytes().U16(0x8002).Fields(2)), ArchiveCause::badIndex,
       second},
      {"class ref unassigned", withSecond(Bytes().U16(0x8003).Fields(2)), ArchiveCause::badIndex,
       second},
      {"null reference", withSecond(Bytes().U16(0)), ArchiveCause::badIndex, second},
      {"object read again", withSecond(Bytes().U16(2)), ArchiveCause::badIndex, second},
      {"object not yet read", withSecond(Bytes().U16(0x7FFE)), ArchiveCause::badIndex, second},
      {"big object reference", withSecond(Bytes().U16(0x7FFF).U32(2)), ArchiveCause::badIndex,
       second},
      {"big class ref to object", withSecond(Bytes().U16(0x7FFF).U32(0x80000002).Fields(2)),
       ArchiveCause::badIndex, second},
      {"big class ref unassigned", withSecond(Bytes().U16(0x7FFF).U32(0xFFFFFFFF).Fields(2)),
       ArchiveCause::badIndex, second},
      {"string 64-bit length too large",
       Bytes().U16(1).Class().U32(1).U32(1).U8(0xFF).U16(0xFFFF).U32(0xFFFFFFFF).U64(0x80000000),
       ArchiveCause::generic, 25},
      {"string longer than the file",
       Bytes().U16(1).Class().U32(1).U32(1).U8(0xFF).U16(0xFFFF).U32(0xFFFFFFFE).Raw("abc"),
       ArchiveCause::endOfFile, 32},
      {"utf-16 longer than the file",
       Bytes().U16(1).Class().U32(1).U32(1).U8(0xFF).U16(0xFFFE).U8(0xFF).U16(0xFFFF).U32(
           0x7FFFFFFF).U16('a'),
       ArchiveCause::endOfFile, 35},
      {"count beyond the elements", shortCount, ArchiveCause::endOfFile,
       shortCount.Get().size()},
  };
  // Each case goes through memory and both buffer sizes, and all three must agree on cause and
  // offset and return no lines.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const ReadResult& r :
         {Read(c.bytes.Get()), ReadThroughFile(c.bytes.Get(), 16), ReadThroughFile(c.bytes.Get(), 4096)}) {
      EXPECT_EQ(r.cause, c.cause) << r.message;
      EXPECT_EQ(r.offset, c.offset) << r.message;
      EXPECT_TRUE(r.lines.empty());
    }
  }
  // The message joins the archive name, the cause, the offset and a detail naming the schema and
  // class.
  const ReadResult r = Read(Bytes().U16(1).Class(3).Fields(1).Get());
  EXPECT_EQ(r.message, "test.iuf: bad schema at offset 2: schema 3 of class CBillLine");
}

TEST(ArchiveRead, EveryTruncationEndsInEndOfFile) {
  // Every proper prefix of the worked example, from empty to one byte short, must fail as end of
  // file and never report an offset past the bytes it had.
  for (size_t n = 0; n < kWorkedExample.size(); ++n) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> prefix(kWorkedExample.begin(),
                                      kWorkedExample.begin() + static_cast<ptrdiff_t>(n));
    for (const ReadResult& r : {Read(prefix), ReadThroughFile(prefix, 16)}) {
      EXPECT_EQ(r.cause, ArchiveCause::endOfFile) << r.message;
      EXPECT_LE(r.offset, n);
    }
  }
}

TEST(ArchiveRead, HugeCountReservesNothing) {
  // Count 0xFFFFFFFF, then a class description cut short: ten bytes.
  const std::vector<uint8_t> bytes = Hex("FF FF FF FF FF FF FF FF 02 00");
  EXPECT_EQ(Read(bytes).cause, ArchiveCause::endOfFile);

#ifndef WYN_ADDRESS_SANITIZED // the sanitizer's shadow memory does not fit under the limit
  // Read again in a child process limited to 64 MB of address space:
  // reserving room for the count alone would take 32 GB.
  TempDir dir;
  const std::string path = dir.Path("huge.iuf");
  test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  // Forks so the address-space limit applies only to the child; the child reports only through its
  // exit status, decoded below.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 64u << 20 is 64 MB, used for both the soft and the hard limit.
    const rlimit limit{64u << 20, 64u << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
      _exit(3);
    try {
      CReadFile file;
      if (!file.Open(path))
        _exit(4);
      CArchive ar(file);
      ReadBillLines(ar);
      // _exit ends the child without running destructors or gtest's exit handling, so only the
      // parent's assertions count.
      _exit(5); // read without an error
    } catch (const CArchiveException& e) {
      _exit(e.m_cause == ArchiveCause::endOfFile && e.m_nOffset == 10 ? 0 : 6);
    } catch (const std::bad_alloc&) {
      _exit(7);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit, 4: no file, 5: no error, 6: other "
                                       "error, 7: out of memory";

  // The command-line tool names the file and the cause.
  const test::CommandResult r =
      test::RunCommand(WYN_CLI " dump-archive " + test::ShellQuote(path));
  // The tool exits with status 1, prints nothing on standard output, and writes the file's path,
  // cause and offset to standard error.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "wynprint-cli: " + path + ": end of file at offset 10\n");
  EXPECT_EQ(r.out, "");
#endif
}

// Encodes lines into a memory archive as a count followed by one tagged element per line.
std::vector<uint8_t> Write(const std::vector<CBillLine>& lines) {
  std::vector<uint8_t> out;
  CArchive ar(&out, "out.iuf");
  WriteBillLines(ar, lines);
  return out;
}

// Builds a line field by field; kind arrives as an int and is assigned to m_nKind as it stands.
CBillLine MakeLine(int64_t time, int64_t span, std::string text, int kind, float cost) {
  CBillLine line;
  line.m_time = CTime(time);
  line.m_span = CTimeSpan(span);
  line.m_strText = std::move(text);
  line.m_nKind = kind;
  line.m_fCost = cost;
  return line;
}

TEST(ArchiveWrite, WritesTheStoredForm) {
  // The worked example's lines, both times in the marker form.
  const std::vector<uint8_t> expected = Hex(
      "02 00 FF FF 02 00 09 00 43 42 69 6C 6C 4C 69 6E 65 0A 00 00 80 28 93 D4 51 00 00 00 00"
      " 8C 0A 00 00 05 6D 6F 64 65 6D 05 00 9A 99 99 3F 01 80 0A 00 00 80 80 2B D5 51 00 00 00"
      " 00 76 02 00 00 00 05 00 9A 99 19 3F");
  // The writer uses the marker form for every time, so this differs from kWorkedExample, whose
  // second time uses the 32-bit form.
  EXPECT_EQ(Write({MakeLine(kJul3, 2700, "modem", 5, 1.2f), MakeLine(kJul4, 630, "", 5, 0.6f)}),
            expected);
  // An empty list gives only a zero count.
  EXPECT_EQ(Write({}), Hex("00 00"));
}

// The writer picks the shortest length prefix. 254 fits a byte and 255 needs 0xFF plus a word.
// 65534 cannot use the word because 0xFFFE there marks UTF-16, and 65535 is the word escape, so
// both take the dword form. Each result reads back to the same text.
TEST(ArchiveWrite, ShortestStringLengthForm) {
  const struct {
    size_t length;
    std::vector<uint8_t> prefix;
  } cases[] = {
      {0, Hex("00")},
      {254, Hex("FE")},
      {255, Hex("FF FF 00")},
      {65533, Hex("FF FD FF")},
      {65534, Hex("FF FF FF FE FF 00 00")},
      {65535, Hex("FF FF FF FF FF 00 00")},
      {70000, Hex("FF FF FF 70 11 01 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> out;
    CArchive ar(&out);
    ar.WriteString(std::string(c.length, 'a'));
    ASSERT_EQ(out.size(), c.prefix.size() + c.length);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<ptrdiff_t>(c.prefix.size())),
              c.prefix);
    CArchive in(out, "s");
    EXPECT_EQ(in.ReadString(), std::string(c.length, 'a'));
  }
}

// 0xFFFE is the largest count in the word form; 0xFFFF and above take the 0xFFFF escape and a
// dword, and each reads back unchanged.
TEST(ArchiveWrite, CountForms) {
  for (const auto& [count, bytes] :
       {std::pair{0xFFFEu, Hex("FE FF")}, std::pair{0xFFFFu, Hex("FF FF FF FF 00 00")},
        std::pair{0x10000u, Hex("FF FF 00 00 01 00")}}) {
    std::vector<uint8_t> out;
    CArchive ar(&out);
    ar.WriteCount(count);
    EXPECT_EQ(out, bytes);
    CArchive in(out, "c");
    EXPECT_EQ(in.ReadCount(), count);
  }
}

TEST(ArchiveWrite, SpanMustFitIn32Bits) {
  // Spans within int32, including -1 and both extremes, must survive a write and a read.
  for (const int64_t span : {int64_t{INT32_MAX}, int64_t{INT32_MIN}, int64_t{-1}}) {
    const auto r = Read(Write({MakeLine(0, span, "", 5, 0)}));
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0]->m_span.GetTotalSeconds(), span);
  }
  // Each of these would come back as another span.
  for (const int64_t span : {int64_t{INT32_MAX} + 1, int64_t{1} << 32, int64_t{INT32_MIN} - 1,
                             int64_t{-1} << 32}) {
    SCOPED_TRACE(span);
    std::vector<uint8_t> out;
    CArchive ar(&out, "out.iuf");
    // The count is written first, so the output shows whether any part of the line followed it.
    ar.WriteCount(1);
    try {
      WriteBillLine(ar, MakeLine(0, span, "", 5, 0));
      ADD_FAILURE() << "written";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, ArchiveCause::generic);
      EXPECT_EQ(e.m_strDetail,
                "span of " + std::to_string(span) + " seconds does not fit in 32 bits");
    }
    EXPECT_EQ(out, Hex("01 00")); // nothing of the line
    CBillLine line = MakeLine(0, span, "", 5, 0);
    std::vector<uint8_t> direct;
    CArchive storing(&direct);
    // Serialize on a storing archive refuses the span by itself as well, without WriteBillLine.
    EXPECT_THROW(line.Serialize(storing), CArchiveException);
  }
}

TEST(ArchiveWrite, RoundTrip) {
  std::vector<CBillLine> lines;
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator gives the same 2000 lines on every run.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 2000; ++i) {
    // Texts of 0 to 299 bytes with any byte value, so both the byte and the word length forms
    // appear, and NUL bytes too.
    std::string text(next() % 300, '\0');
    for (char& c : text)
      c = static_cast<char>(next() >> 8);
    // Two draws make a full 64-bit time, negative ones included.
    const int64_t time = static_cast<int64_t>((uint64_t{next()} << 32) | next());
    // Kind covers 0 to 65535, the whole unsigned 16-bit range.
    lines.push_back(MakeLine(time, static_cast<int32_t>(next()), text,
                             static_cast<int>(next() % 65536), static_cast<float>(next()) / 7.0f));
  }
  const ReadResult r = Read(Write(lines));
  ASSERT_EQ(r.cause, ArchiveCause::none) << r.message;
  ASSERT_EQ(r.lines.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(r.lines[i]->m_time, lines[i].m_time);
    EXPECT_EQ(r.lines[i]->m_span, lines[i].m_span);
    EXPECT_EQ(r.lines[i]->m_strText, lines[i].m_strText);
    EXPECT_EQ(r.lines[i]->m_nKind, lines[i].m_nKind);
    EXPECT_EQ(r.lines[i]->m_fCost, lines[i].m_fCost);
  }
  // Serialize on a storing archive writes the five fields alone.
  std::vector<uint8_t> out;
  CArchive ar(&out);
  CBillLine line = MakeLine(kJul4, 630, "", 70000, 0.6f);
  line.Serialize(ar);
  // No tag comes before the fields. Kind 70000 appears as 70 11, its low 16 bits: 70000 - 65536 =
  // 4464 = 0x1170.
  EXPECT_EQ(out, Hex("0A 00 00 80 80 2B D5 51 00 00 00 00 76 02 00 00 00 70 11 9A 99 19 3F"));
}

TEST(ArchiveWrite, ClassOnceThenClassReferences) {
  // A first class fills the entries up to 0x7FFE; the class described next
  // takes 0x7FFF, so its later objects need the 32-bit big tag.
  const ArchiveClass dummy{"CDummy", 1};
  std::vector<uint8_t> out;
  CArchive ar(&out);
  // The first new class takes index 1 and its object index 2, and every later object takes the
  // next index.
  ar.WriteNewObjectTag(dummy); // class 1, object 2
  EXPECT_EQ(out, Bytes().Class(1, "CDummy").Get());
  out.clear();
  ar.WriteNewObjectTag(dummy); // object 3
  EXPECT_EQ(out, Hex("01 80"));
  // Objects 4 to 0x7FFE use every index up to 0x7FFE.
  for (int i = 4; i <= 0x7FFE; ++i)
    ar.WriteNewObjectTag(dummy);
  out.clear();
  ar.WriteNewObjectTag(kBillLineClass); // class 0x7FFF, object 0x8000
  ar.WriteNewObjectTag(kBillLineClass);
  // A reference to class 0x7FFF would be 0x8000 | 0x7FFF = 0xFFFF, which is the new-class tag, so
  // the second line uses the 0x7FFF escape followed by 0x80007FFF.
  EXPECT_EQ(out, Bytes().Class().U16(0x7FFF).U32(0x80007FFF).Get());
}

TEST(ArchiveWrite, StringsAboveTheReadableLengthAreRefused) {
  // Only the length is looked at, so a view over nothing large will do.
  std::vector<uint8_t> out;
  CArchive ar(&out);
  const char c = 'a';
  // 0x80000000 is one above 2^31 - 1, and a read with that 64-bit length fails too. Nothing is
  // written before the refusal.
  EXPECT_THROW(ar.WriteString(std::string_view(&c, size_t{0x80000000})), CArchiveException);
  EXPECT_TRUE(out.empty());
}

// Opening a month whose archive is in a folder of the test's own.
class ArchiveMonth : public testing::Test {
protected:
  // Each test gets its own folder with a settings file that enables one section; Open passes the
  // settings loaded here.
  void SetUp() override {
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
    m_settings.Load(m_dir.Path("billing.ini"));
  }
  // Writes the archive as Jul13.iuf and, only when text is given, the text bill as Jul13.mbf
  // beside it. It then opens the pair from the archive's path, and m_result records what loaded
  // and the archive's cause.
  std::unique_ptr<CBill> Open(const std::vector<uint8_t>& archive, const std::string& text = {}) {
    test::WriteFile(m_dir.Path("Jul13.iuf"), std::string(archive.begin(), archive.end()));
    if (!text.empty())
      test::WriteFile(m_dir.Path("Jul13.mbf"), text);
    return OpenBillPair(m_dir.Path("Jul13.iuf"), m_settings, m_result);
  }

  TempDir m_dir;
  CBillSettings m_settings;
  OpenResult m_result;
};

TEST_F(ArchiveMonth, OnlyTheArchiveOpens) {
  // No text bill exists, so every line comes from the archive.
  const auto bill = Open(kWorkedExample);
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(m_result.archiveLoaded, true);
  EXPECT_EQ(m_result.archiveCause, ArchiveCause::none);
  ASSERT_EQ(bill->GetLineCount(), 2);
  EXPECT_EQ(bill->GetLine(0)->m_time.GetTime(), kJul3);
  EXPECT_EQ(bill->GetLine(1)->m_time.GetTime(), kJul4);
  // 1.8 as single precision sums it: 1.2f + 0.6f is 1.80000007, one step
  // above the float nearest 1.8.
  EXPECT_EQ(bill->m_fInternetCharges, 0.0f + 1.2f + 0.6f);
  EXPECT_EQ(FormatC("%.9g", static_cast<double>(bill->m_fInternetCharges)), "1.80000007");
  EXPECT_EQ(bill->m_strForumsDownloaded, "");
  // The downloaded text is the archive file's creation time, formatted, so it is read back from
  // the file system.
  const auto created = FileCreationTime(m_dir.Path("Jul13.iuf"));
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(bill->m_strInternetDownloaded, CTime(*created).Format("%a %b %d %X %Y"));
  // The month follows from Jul13 in the file name, as local midnight on 1 July 2013.
  EXPECT_EQ(bill->m_timeMonth, CTime::FromLocal(2013, 7, 1, 0, 0, 0));
}

TEST_F(ArchiveMonth, ElementsInTheOtherOrderGiveTheSameBill) {
  Bytes reversed;
  // The worked example's lines in the 32-bit time form, with the later line written first; the
  // bill must still list kJul3 first.
  reversed.U16(2).Class().U32(static_cast<uint32_t>(kJul4)).U32(630).U8(0).U16(5).F32(0.6f);
  reversed.U16(0x8001).U32(static_cast<uint32_t>(kJul3)).U32(2700).U8(5).Raw("modem").U16(5).F32(
      1.2f);
  const auto bill = Open(reversed.Get());
  ASSERT_NE(bill, nullptr);
  ASSERT_EQ(bill->GetLineCount(), 2);
  EXPECT_EQ(bill->GetLine(0)->m_time.GetTime(), kJul3);
  EXPECT_EQ(bill->GetLine(0)->m_strText, "modem");
  EXPECT_EQ(bill->GetLine(1)->m_time.GetTime(), kJul4);
  // Summed in bill order, not file order.
  EXPECT_EQ(bill->m_fInternetCharges, 0.0f + 1.2f + 0.6f);
}

TEST_F(ArchiveMonth, EmptyArchive) {
  // A zero count still counts as a loaded archive, with no lines and no charge.
  const auto bill = Open(Hex("00 00"));
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(m_result.archiveLoaded, true);
  EXPECT_EQ(bill->GetLineCount(), 0);
  EXPECT_EQ(bill->m_fInternetCharges, 0.0f);
}

TEST_F(ArchiveMonth, DamagedArchiveIsSkippedAndTheTextBillStays) {
  const std::string text = test::ReadFile(WYN_TEST_DATA "/archive_damaged_Jul13.mbf");
  const std::string archive = test::ReadFile(WYN_TEST_DATA "/archive_damaged_Jul13.iuf");
  // The damaged archive fails with badIndex; the text bill loads anyway, and no archive line or
  // charge is added.
  const auto bill = Open(std::vector<uint8_t>(archive.begin(), archive.end()), text);
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(m_result.textLoaded, true);
  EXPECT_EQ(m_result.archiveLoaded, false);
  EXPECT_EQ(m_result.archiveCause, ArchiveCause::badIndex);
  // The text bill's three lines and none of the archive's.
  ASSERT_EQ(bill->GetLineCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(bill->GetLine(i)->m_nKind, kindInternet);
  EXPECT_EQ(bill->m_fInternetCharges, 0.0f);
  EXPECT_EQ(bill->m_strNickname, "jsmith123");
}

TEST_F(ArchiveMonth, TextWithInternetLinesLeavesTheArchiveAlone) {
  // With a text bill that already has internet lines, the archive reads without error, but the
  // downloaded text stays empty.
  const auto bill =
      Open(kWorkedExample, test::ReadFile(WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(m_result.archiveLoaded, true);
  EXPECT_TRUE(bill->m_bHasInternetLines);
  EXPECT_EQ(bill->GetLineCount(), 5);
  EXPECT_EQ(bill->m_strInternetDownloaded, "");
}

TEST_F(ArchiveMonth, EveryDamagedFormLeavesTheBillAsItWas) {
  // LoadFile straight: the cause comes back and nothing is merged.
  const std::string text = test::ReadFile(WYN_TEST_DATA "/archive_damaged_Jul13.mbf");
  test::WriteFile(m_dir.Path("Jul13.mbf"), text);
  // Prefixes of 0, 7, 14 and more bytes, each cut short, so each must end in endOfFile.
  for (size_t n = 0; n < kWorkedExample.size(); n += 7) {
    test::WriteFile(m_dir.Path("Jul13.iuf"),
                    std::string(kWorkedExample.begin(),
                                kWorkedExample.begin() + static_cast<ptrdiff_t>(n)));
    CBill bill;
    bill.m_pSettings = &m_settings;
    // LoadFile returns 1 for the text bill and 0 for the failed archive, and reports the cause
    // through the pointer.
    ASSERT_EQ(bill.LoadFile(m_dir.Path("Jul13.mbf"), loadText), 1);
    ArchiveCause cause = ArchiveCause::none;
    EXPECT_EQ(bill.LoadFile(m_dir.Path("Jul13.iuf"), loadArchive, &cause), 0);
    EXPECT_EQ(cause, ArchiveCause::endOfFile);
    EXPECT_EQ(bill.GetLineCount(), 3);
    EXPECT_EQ(bill.m_fInternetCharges, 0.0f);
  }
}

// The command-line tools.
class ArchiveCommands : public testing::Test {
protected:
  test::CommandResult Cli(const std::string& args) {
    // TZ=Europe/London fixes the local zone, so local times in the tables and in the output are
    // the same on every machine.
    return test::RunCommand(std::string("TZ=Europe/London ") + WYN_CLI + " " + args);
  }
  // Quoted for the shell, so a path with spaces passes as one argument.
  std::string Q(const std::string& name) { return test::ShellQuote(m_dir.Path(name)); }
  // An empty settings file: every default.
  std::string DefaultSettings() {
    test::WriteFile(m_dir.Path("none.ini"), "");
    return Q("none.ini");
  }
  // Sorted names in the test folder, used to check that a command left no extra file behind.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Get()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir m_dir;
};

TEST_F(ArchiveCommands, MakeThenDump) {
  const auto made =
      Cli("make-archive " WYN_TEST_DATA "/archive_lines.csv " + Q("Jul13.iuf"));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // make-archive prints nothing and leaves only the named archive in the folder.
  EXPECT_EQ(made.out, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});

  const auto dumped = Cli("dump-archive " + Q("Jul13.iuf"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // Cost prints with 9 significant digits, enough to give each float back exactly: 1.2f appears as
  // 1.20000005.
  EXPECT_EQ(dumped.out,
            "{\"time\":1372885800,\"span\":2700,\"kind\":5,\"cost\":1.20000005,\"text\":\"modem\"}\n"
            "{\"time\":1372924800,\"span\":630,\"kind\":5,\"cost\":0.600000024,\"text\":\"\"}\n"
            "{\"time\":1372852800,\"span\":-60,\"kind\":65535,\"cost\":-0.25,"
            "\"text\":\"say \\\"hi\\\", caf\xC3\xA9 \xC2\xA3 \xE2\x82\xAC ?\"}\n"
            "{\"time\":-5,\"span\":2147483647,\"kind\":0,\"cost\":0,\"text\":\"two\\nlines\"}\n");

  // The worked example's bill through the archive alone.
  const auto dump = Cli("--settings " + DefaultSettings() + " dump " + Q("Jul13.iuf"));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"archiveLoaded\": true"), std::string::npos);
  EXPECT_NE(dump.out.find("\"archiveError\": null"), std::string::npos);
}

TEST_F(ArchiveCommands, MakeArchiveWritesTheRepeatedHourAsItsLaterInstant) {
  // 27 October 2013: 01:30 came twice as the clocks went back. Both rows
  // at 01:30, one after a summer-time row and one after a winter-time row,
  // are the later (GMT) instant.
  test::WriteFile(m_dir.Path("in.csv"), "time,span,kind,cost,text\n"
                                        "2013-10-27 00:30:00,60,5,0,summer\n"
                                        "2013-10-27 01:30:00,60,5,0,a\n"
                                        "2013-10-27 02:30:00,60,5,0,winter\n"
                                        "2013-10-27 01:30:00,60,5,0,b\n");
  const auto made = Cli("make-archive " + Q("in.csv") + " " + Q("Oct13.iuf"));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto dumped = Cli("dump-archive " + Q("Oct13.iuf"));
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // In London, 00:30 BST is 23:30 UTC on the 26th, 1382830200. The GMT 01:30 is two hours later,
  // 1382837400, and 02:30 GMT is one hour after that, 1382841000.
  EXPECT_EQ(dumped.out,
            "{\"time\":1382830200,\"span\":60,\"kind\":5,\"cost\":0,\"text\":\"summer\"}\n"
            "{\"time\":1382837400,\"span\":60,\"kind\":5,\"cost\":0,\"text\":\"a\"}\n"
            "{\"time\":1382841000,\"span\":60,\"kind\":5,\"cost\":0,\"text\":\"winter\"}\n"
            "{\"time\":1382837400,\"span\":60,\"kind\":5,\"cost\":0,\"text\":\"b\"}\n");
}

TEST_F(ArchiveCommands, MakeArchiveReplacesOnlyWithForce) {
  // Without --force the existing file keeps its bytes; with it the file is replaced and no other
  // file is left in the folder.
  test::WriteFile(m_dir.Path("Jul13.iuf"), "old");
  const auto refused = Cli("make-archive " WYN_TEST_DATA "/archive_lines.csv " + Q("Jul13.iuf"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "wynprint-cli: " + m_dir.Path("Jul13.iuf") + " already exists (--force replaces it)\n");
  EXPECT_EQ(test::ReadFile(m_dir.Path("Jul13.iuf")), "old");

  const auto forced =
      Cli("make-archive --force " WYN_TEST_DATA "/archive_lines.csv " + Q("Jul13.iuf"));
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(Cli("dump-archive " + Q("Jul13.iuf")).exitCode, 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"Jul13.iuf"});
}

TEST_F(ArchiveCommands, MakeArchiveRejectsBadTables) {
  const struct {
    const char* name;
    std::string csv;
    std::string error; // after "wynprint-cli: IN:"
  } cases[] = {
      {"no header", "", "1: the first line must be the header time,span,kind,cost,text"},
      {"other header", "time,span,kind,cost\n",
       "1: the first line must be the header time,span,kind,cost,text"},
      {"field count", "time,span,kind,cost,text\n1,2,3,4\n", "2: expected 5 fields, found 4"},
      {"time", "time,span,kind,cost,text\n2013-07-03 21:10,1,5,0,x\n",
       "2: time \"2013-07-03 21:10\" is neither whole seconds nor an existing local "
       "YYYY-MM-DD HH:MM:SS"},
      {"31 April", "time,span,kind,cost,text\n2013-04-31 10:00:00,1,5,0,x\n",
       "2: time \"2013-04-31 10:00:00\" is neither whole seconds nor an existing local "
       "YYYY-MM-DD HH:MM:SS"},
      {"skipped hour", "time,span,kind,cost,text\n2013-03-31 01:30:00,1,5,0,x\n",
       "2: time \"2013-03-31 01:30:00\" is neither whole seconds nor an existing local "
       "YYYY-MM-DD HH:MM:SS"},
      {"span", "time,span,kind,cost,text\n0,1.5,5,0,x\n",
       "2: span \"1.5\" is not a whole number of seconds"},
      {"span too long", "time,span,kind,cost,text\n0,1,5,0,x\n0,2147483648,5,0,x\n",
       "3: span of 2147483648 seconds does not fit in 32 bits"},
      {"kind", "time,span,kind,cost,text\n0,1,65536,0,x\n",
       "2: kind \"65536\" is not a whole number from 0 to 65535"},
      {"cost", "time,span,kind,cost,text\n0,1,5,1.2.3,x\n", "2: cost \"1.2.3\" is not a number"},
      {"utf-8", "time,span,kind,cost,text\n0,1,5,0,caf\xE9\n", "2: text is not valid UTF-8"},
      {"quote", "time,span,kind,cost,text\n0,1,5,0,\"open\n", "2: unterminated quoted field"},
      {"stray quote", "time,span,kind,cost,text\n0,1,5,0,a\"b\n",
       "2: a quote inside a field that does not start with one"},
  };
  // Each table is refused with status 1 and a message numbered by line, and out.iuf never appears,
  // not even after a good row, as in "span too long".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(m_dir.Path("in.csv"), c.csv);
    const auto r = Cli("make-archive " + Q("in.csv") + " " + Q("out.iuf"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "wynprint-cli: " + m_dir.Path("in.csv") + ":" + c.error + "\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"in.csv"});
  }
  const auto missing = Cli("make-archive " + Q("none.csv") + " " + Q("out.iuf"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "wynprint-cli: " + m_dir.Path("none.csv") +
                             ": cannot be opened: No such file or directory\n");
  // A folder in the output's place fails even with --force and is left standing.
  std::filesystem::create_directory(m_dir.Path("dir.iuf"));
  const auto onFolder =
      Cli("make-archive --force " WYN_TEST_DATA "/archive_lines.csv " + Q("dir.iuf"));
  EXPECT_EQ(onFolder.exitCode, 1);
  EXPECT_EQ(onFolder.err, "wynprint-cli: " + m_dir.Path("dir.iuf") + ": Is a directory\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"dir.iuf", "in.csv"}));
  // A missing parent folder reports the system's error text for that path.
  const auto noFolder =
      Cli("make-archive " WYN_TEST_DATA "/archive_lines.csv " + Q("none/out.iuf"));
  EXPECT_EQ(noFolder.exitCode, 1);
  EXPECT_EQ(noFolder.err,
            "wynprint-cli: " + m_dir.Path("none/out.iuf") + ": No such file or directory\n");
}

TEST_F(ArchiveCommands, DamagedArchiveIsReported) {
  // The damaged test file fails at offset 45, with a detail naming the object referenced a second
  // time.
  const auto r = Cli("dump-archive " WYN_TEST_DATA "/archive_damaged_Jul13.iuf");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("wynprint-cli: ") + WYN_TEST_DATA +
                       "/archive_damaged_Jul13.iuf: bad index at offset 45: reference to "
                       "object 2 that is already read\n");
  const auto missing = Cli("dump-archive " + Q("none.iuf"));
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "wynprint-cli: " + m_dir.Path("none.iuf") + " cannot be opened\n");

  // The month opens on its text bill, with the archive's failure shown.
  const auto dump =
      Cli("--settings " + DefaultSettings() + " dump " WYN_TEST_DATA "/archive_damaged_Jul13.mbf");
  // dump still succeeds on the text bill. It shows the archive's failure in its output and as a
  // warning on standard error.
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"archiveLoaded\": false"), std::string::npos);
  EXPECT_NE(dump.out.find("\"archiveError\": \"bad index\""), std::string::npos);
  EXPECT_EQ(dump.err, std::string("wynprint-cli: warning: ") + WYN_TEST_DATA +
                          "/archive_damaged_Jul13.iuf: damaged archive skipped (bad index)\n");
}

} // namespace
} // namespace wyn
