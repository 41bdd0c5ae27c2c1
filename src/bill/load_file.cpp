// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <new>
#include <system_error>

#include "bill/calendar.h"
#include "platform/crt.h"
#include "platform/file.h"

namespace wyn {

// Takes the month from the last nine characters of the path: for "Jul13.mbf", "Jul" gives 7 and
// "13" gives 2013. A shorter path is used whole.
int CBill::LoadFile(const std::string& strPath, int nWhat, ArchiveCause* pArchiveCause,
                    TextBillNotes* pTextNotes) {
  // The month comes from the name: "Jul13.mbf" is July 2013.
  const std::string_view name =
      strPath.size() > 9 ? std::string_view(strPath).substr(strPath.size() - 9) : strPath;
  const int nMonth = MonthFromName(name.substr(0, 3));
  const int nYear = ExpandYear(AtoI(name.size() > 3 ? name.substr(3, 2) : std::string_view()));
  m_timeMonth = CTime::FromLocal(nYear, nMonth, 1, 0, 0, 0);

  // The archive is read only when the bill has no internet lines yet, so it is not read twice.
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
    // Running out of memory or a read error returns 0, but the lines parsed before it stay in the
    // bill.
    try {
      CTextReader reader(file);
      ParseBillText(reader, pTextNotes);
    } catch (const std::bad_alloc&) {
      return 0;
    } catch (const std::system_error&) {
      return 0; // a read error ends the parse; what was read stays
    }
  }
  return 1;
}

} // namespace wyn
