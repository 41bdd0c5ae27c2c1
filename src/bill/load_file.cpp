// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "bill/calendar.h"
#include "platform/crt.h"
#include "platform/file.h"

namespace wyn {

namespace {

// Below this a text bill is read on one thread: starting another costs more
// than it saves.
constexpr uint64_t kPartedTextBytes = 1 << 20;
constexpr uint64_t kFirstPartPercent = 46;

// The first offset at or after from that follows an LF (the end of the file
// when no LF follows).
uint64_t FindLineStart(CReadFile& file, uint64_t from) {
  if (from == 0)
    return 0;
  char buffer[4096];
  uint64_t offset = from - 1;
  for (;;) {
    const size_t n = file.ReadAt(buffer, sizeof buffer, offset);
    if (n == 0)
      return offset;
    if (const void* lf = std::memchr(buffer, '\n', n))
      return offset + static_cast<uint64_t>(static_cast<const char*>(lf) - buffer) + 1;
    offset += n;
  }
}

} // namespace

int CBill::LoadFile(const std::string& strPath, int nWhat, ArchiveCause* pArchiveCause,
                    TextBillNotes* pTextNotes) {
  // The month comes from the name: "Jul13.mbf" is July 2013.
  const std::string_view name =
      strPath.size() > 9 ? std::string_view(strPath).substr(strPath.size() - 9) : strPath;
  const int nMonth = MonthFromName(name.substr(0, 3));
  const int nYear = ExpandYear(AtoI(name.size() > 3 ? name.substr(3, 2) : std::string_view()));
  m_timeMonth = CTime::FromLocal(nYear, nMonth, 1, 0, 0, 0);

  if ((nWhat & loadArchive) && !m_bHasInternetLines) {
    if (const auto created = FileCreationTime(strPath))
      m_strInternetDownloaded = DownloadDateText(CTime(*created));
    CReadFile file;
    if (!file.Open(strPath))
      return 0;
    if (!LoadArchive(file, pArchiveCause))
      return 0;
    m_fInternetCharges = GetInternetCharges();
  }

  if (nWhat & loadText) {
    CReadFile file;
    if (!file.Open(strPath))
      return 0;
    try {
      const uint64_t size = file.GetSize();
      if (!pTextNotes && size >= kPartedTextBytes && std::thread::hardware_concurrency() >= 2) {
        // Two parts, the second read on another core; the second starts
        // after a line end, where a piece of the whole text would start too.
        // It reads on to the end of the file, however long that is by now.
        // This thread also puts the second part's lines into the bill, so it
        // reads a little less than half.
        const uint64_t middle = FindLineStart(file, size / 100 * kFirstPartPercent);
        CTextReader first(file, 0, middle);
        CTextReader second(file, middle, UINT64_MAX);
        CTextReader* parts[] = {&first, &second};
        ParseBillTextParts(parts);
      } else {
        CTextReader reader(file);
        ParseBillText(reader, pTextNotes);
      }
    } catch (const std::bad_alloc&) {
      return 0;
    } catch (const std::system_error&) {
      return 0; // a read error ends the parse; what was read stays
    }
  }
  return 1;
}

} // namespace wyn
