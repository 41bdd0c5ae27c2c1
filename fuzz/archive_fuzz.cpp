// SPDX-License-Identifier: MIT
// The usage archive reader, checked against itself: read from memory and
// through a small file buffer, the two must agree; what was read must come
// back unchanged when written and read again; and the merge of the lines
// into a bill must match the line-by-line insertion it stands for.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "bill/bill_archive.h"
#include "fuzz_check.h"
#include "literal_merge.h"
#include "platform/file.h"

using namespace wyn;

FUZZ_FIXED_TIME_ZONE

namespace {

using Lines = std::vector<std::unique_ptr<CBillLine>>;

struct Outcome {
  Lines lines;
  ArchiveCause cause = ArchiveCause::none;
  uint64_t offset = 0;
};

Outcome ReadFromMemory(std::span<const uint8_t> bytes) {
  Outcome o;
  try {
    CArchive ar(bytes, "fuzz.iuf");
    o.lines = ReadBillLines(ar);
  } catch (const CArchiveException& e) {
    o.cause = e.m_cause;
    o.offset = e.m_nOffset;
  }
  return o;
}

// The same bytes through CReadFile and a 16-byte buffer, so that every item
// is split across refills somewhere.
Outcome ReadThroughFile(std::span<const uint8_t> bytes) {
  static const int fd = memfd_create("fuzz.iuf", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  FUZZ_CHECK(bytes.empty() ||
             pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  CReadFile file;
  FUZZ_CHECK(file.Open("/proc/self/fd/" + std::to_string(fd)));
  Outcome o;
  try {
    CArchive ar(file, 16);
    o.lines = ReadBillLines(ar);
  } catch (const CArchiveException& e) {
    o.cause = e.m_cause;
    o.offset = e.m_nOffset;
  }
  return o;
}

bool SameLine(const CBillLine& a, const CBillLine& b) {
  return a.m_time == b.m_time && a.m_span == b.m_span && a.m_strText == b.m_strText &&
         a.m_nKind == b.m_nKind && std::memcmp(&a.m_fCost, &b.m_fCost, sizeof(float)) == 0;
}

void CheckSame(const Lines& a, const Lines& b) {
  FUZZ_CHECK(a.size() == b.size());
  for (size_t i = 0; i < a.size(); ++i)
    FUZZ_CHECK(SameLine(*a[i], *b[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  Outcome fromMemory = ReadFromMemory(bytes);
  const Outcome fromFile = ReadThroughFile(bytes);
  FUZZ_CHECK(fromMemory.cause == fromFile.cause);
  FUZZ_CHECK(fromMemory.offset == fromFile.offset);
  FUZZ_CHECK(fromMemory.cause != ArchiveCause::none || fromMemory.offset == 0);
  CheckSame(fromMemory.lines, fromFile.lines);
  if (fromMemory.cause != ArchiveCause::none) {
    FUZZ_CHECK(fromMemory.lines.empty());
    return 0;
  }

  // Every line the reader gives can be written and comes back the same.
  std::vector<uint8_t> written;
  {
    CArchive ar(&written, "round trip");
    ar.WriteCount(static_cast<uint32_t>(fromMemory.lines.size()));
    for (const auto& line : fromMemory.lines)
      WriteBillLine(ar, *line);
  }
  Outcome again = ReadFromMemory(written);
  FUZZ_CHECK(again.cause == ArchiveCause::none);
  CheckSame(fromMemory.lines, again.lines);

  // Merge into a bill whose lines are out of order and share start times
  // with the archive's, so that the search meets equal times.
  CBill bill;
  std::deque<CBillLine> before;
  for (size_t i = 0; i < again.lines.size() && i < 64; ++i) {
    CBillLine line = *again.lines[i];
    line.m_nKind = kindCheap;
    if (i % 3 == 1)
      line.m_time = CTime(line.m_time.GetTime() ^ 0x5A5A);
    before.push_front(std::move(line));
  }
  bill.m_pLines->assign(before.begin(), before.end());
  const std::deque<CBillLine> expected = test::LiteralMerge(before, fromMemory.lines);
  bill.MergeLines(fromMemory.lines);
  FUZZ_CHECK(fromMemory.lines.empty());
  FUZZ_CHECK(static_cast<size_t>(bill.GetLineCount()) == expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    FUZZ_CHECK(test::SameLine(*bill.GetLine(static_cast<int>(i)), expected[i]));
  return 0;
}
