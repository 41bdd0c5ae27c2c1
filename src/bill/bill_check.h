// SPDX-License-Identifier: MIT
// Does the bill add up? Compares the amounts the text bill states with the
// lines they come from and with what the invoice prints, and looks for lines
// that cannot be right. No I/O: the caller hands in the text bill's bytes and,
// where the bill left the archive unread, the archive's lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bill/bill.h"

namespace wyn {

enum CheckKind : int {
  checkMisreadAmount,      // a stated amount the parser reads as another value
  checkUsageCharge,        // stated usage charge against the cheap and peak lines
  checkVat,                // stated VAT against 17.5% of the vattable subtotal
  checkTotal,              // the invoice's total against the stated amounts'
  checkDuplicateStart,     // two cheap or peak lines with the same start time
  checkOverlap,            // a connection starting before the previous one of its description ended
  checkOtherYear,          // a line dated in another year than the bill's
  checkNegativeCost,       // a connection with a negative cost
  checkCostWithoutDuration, // a connection of no duration that costs something
  checkArchiveDiffers,     // an internet line the text bill and the archive disagree on
  checkUtf8Text,           // a text whose bytes are UTF-8, which the bill prints as two characters
};

// "misread-amount", "usage-charge", "vat", "total", "duplicate-start",
// "overlap", "other-year", "negative-cost", "cost-without-duration",
// "archive-differs", "utf8-text".
const char* CheckKindName(CheckKind nKind);

// One of a finding's two figures: what it is and its value, as printed.
struct CheckFigure {
  std::string strName;
  std::string strValue; // Windows-1252
};

struct CheckFinding {
  CheckKind nKind = checkUsageCharge;
  // A note shows a difference the bill is expected to have (the invoice
  // computes its own VAT and total with internet use); the bill still adds up.
  bool bNote = false;
  // The line's date and time as the connections list prints them ("Mon  1 Jul
  // 2013 10:30"), the amount's name ("Usage Charge") or the header text's.
  std::string strWhere;
  CheckFigure first;
  CheckFigure second;
  std::string strMessage;
  int nLine = -1; // index of the line in the bill, -1 for amounts and header texts
};

struct BillCheckInput {
  // The text bill's bytes as they are in the file; empty without a text bill.
  std::string_view textBill;
  // The archive's lines in file order when the bill did not merge them
  // because the text bill has internet lines; null when there are none to
  // compare.
  const std::vector<std::unique_ptr<CBillLine>>* pArchiveLines = nullptr;
};

struct BillCheck {
  bool bComputedMode = false;  // the invoice computes surcharge and VAT itself
  bool bAmountsStated = false; // the text bill has at least one summary amount
  std::string strInvoiceTotal; // the invoice's "Total:" as it prints it
  // Amounts first, then header texts, then lines in bill order, then archive
  // lines the text bill lacks.
  std::vector<CheckFinding> findings;

  // True when every finding is a note.
  bool AddsUp() const;
};

// Checks bill, which must be loaded and have m_pSettings set, against input.
// Money is compared in whole pennies: each amount and each line's cost
// rounded to the penny, VAT allowed to differ from 17.5% of the subtotal by
// half a penny.
BillCheck CheckBill(const CBill& bill, const BillCheckInput& input);

} // namespace wyn
