// SPDX-License-Identifier: MIT
#include "document/month_check.h"

#include <system_error>

#include "bill/bill_archive.h"
#include "platform/archive.h"
#include "platform/file.h"

namespace wyn {

namespace {

// The file's bytes as they are, or nothing when it cannot be opened or read.
std::optional<std::string> ReadBytes(const std::string& path) {
  CReadFile file;
  if (!file.Open(path))
    return std::nullopt;
  std::string bytes;
  char buffer[65536];
  try {
    while (const size_t n = file.Read(buffer, sizeof buffer))
      bytes.append(buffer, n);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return bytes;
}

} // namespace

MonthCheck CheckMonth(const std::string& path, const CBillSettings& settings) {
  MonthCheck month;
  month.pBill = OpenBillPair(path, settings, month.result);
  if (!month.pBill)
    return month;

  std::string text;
  if (month.result.bTextPresent) {
    auto bytes = ReadBytes(month.result.strTextPath);
    if (!bytes || month.result.textLoaded != true) {
      month.bTextUnreadable = true;
      return month;
    }
    text = std::move(*bytes);
  }

  BillCheckInput input;
  input.textBill = text;
  std::vector<std::unique_ptr<CBillLine>> archived;
  if (month.pBill->m_bHasInternetLines && month.result.bArchivePresent) {
    try {
      CReadFile file;
      if (!file.Open(month.result.strArchivePath))
        throw std::system_error(std::make_error_code(std::errc::io_error));
      CArchive ar(file);
      archived = ReadBillLines(ar);
      input.pArchiveLines = &archived;
    } catch (const CArchiveException& e) {
      month.archiveCompareCause = e.m_cause;
    } catch (const std::system_error&) {
      month.archiveCompareCause = ArchiveCause::generic;
    }
  }
  month.check = CheckBill(*month.pBill, input);
  return month;
}

} // namespace wyn
