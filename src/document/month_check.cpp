// SPDX-License-Identifier: MIT
#include "document/month_check.h"

#include <system_error>

#include "bill/bill_archive.h"
#include "platform/archive.h"
#include "platform/file.h"

namespace wyn {

MonthCheck CheckMonth(const std::string& path, const CBillSettings& settings) {
  MonthCheck month;
  // The notes are created before opening, so OpenBillPair can fill them, and they are returned
  // with the month for the check to refer to.
  month.pTextNotes = std::make_unique<TextBillNotes>();
  month.pBill = OpenBillPair(path, settings, month.result, month.pTextNotes.get());
  if (!month.pBill)
    return month;
  // Both false and an unknown textLoaded count as unread, and the check is skipped.
  if (month.result.bTextPresent && month.result.textLoaded != true) {
    month.bTextUnreadable = true;
    return month;
  }

  BillCheckInput input;
  if (month.result.bTextPresent)
    input.pTextNotes = month.pTextNotes.get();
  if (month.pBill->m_bHasInternetLines && month.result.bArchivePresent) {
    try {
      CReadFile file;
      // An open failure is turned into io_error, so each failure sets a cause and the bill is
      // still checked without archive lines.
      if (!file.Open(month.result.strArchivePath))
        throw std::system_error(std::make_error_code(std::errc::io_error));
      CArchive ar(file);
      month.archiveLines = ReadBillLines(ar);
      input.pArchiveLines = &month.archiveLines;
    } catch (const CArchiveException& e) {
      month.archiveCompareCause = e.m_cause;
    } catch (const std::system_error&) {
      month.archiveCompareCause = ArchiveCause::generic;
    }
  }
  // input points into month, so the check runs before month is returned.
  month.check = CheckBill(*month.pBill, input);
  return month;
}

} // namespace wyn
