// SPDX-License-Identifier: MIT
// The bill check of one month: opens the month as the program does, with the
// text parser's notes of what it met, reads the archive when the text bill's
// internet lines kept it out, and checks the bill against both.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bill/bill_check.h"
#include "document/wynprint_doc.h"

namespace wyn {

struct MonthCheck {
  OpenResult result;
  std::unique_ptr<CBill> pBill; // null when the month cannot be opened
  // What the check refers to beside the bill: the text parser's notes, and
  // the archive's lines when they were compared.
  std::unique_ptr<TextBillNotes> pTextNotes;
  std::vector<std::unique_ptr<CBillLine>> archiveLines;
  // The text bill was present but could not be read whole: the bill is not
  // what the file says, so it is not checked.
  bool bTextUnreadable = false;
  // Why the archive beside a text bill with internet lines could not be
  // compared (its lines are then not compared); none when it was, or when
  // there was nothing to compare.
  ArchiveCause archiveCompareCause = ArchiveCause::none;
  BillCheck check; // filled when pBill is set and bTextUnreadable is false

  bool IsChecked() const { return pBill && !bTextUnreadable; }
};

// Never throws for a bill that cannot be opened or read; the result says so.
MonthCheck CheckMonth(const std::string& path, const CBillSettings& settings);

} // namespace wyn
