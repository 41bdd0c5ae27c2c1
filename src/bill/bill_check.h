// SPDX-License-Identifier: MIT
// Does the bill add up? Compares the amounts the text bill states with the
// lines they come from and with what the invoice prints, looks for lines
// that cannot be right, and says what of the text bill was not read or read
// as something other than it says. No I/O: the caller hands in what the text
// parser noted while reading the bill and, where the bill left the archive
// unread, the archive's lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bill/bill.h"
#include "bill/text_notes.h"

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
  checkReadingEnded,       // a line that ended the reading of the text bill before lines it would read
  checkAmountsMissing,     // summary amounts the text bill does not state (or states only after its end)
  checkDroppedLine,        // a line that looks like a bill line and is not read into the bill
  checkImpossibleDate,     // a line dated on a day its month lacks (31 June), read as a later day
  checkAmountNotPlain,     // an amount not written as a plain decimal number ("0x1p4", "0,75")
  checkNotFinite,          // a cost, amount or total that is no finite number (nan, inf)
  checkDurationSaturates,  // a duration too long for the bill, read as the longest it holds
  checkMinutesOverflow,    // a minutes total too large for the figure the reports print
  checkOtherMonth,         // an archive line dated in another month of the bill's year
};

// "misread-amount", "usage-charge", "vat", "total", "duplicate-start",
// "overlap", "other-year", "negative-cost", "cost-without-duration",
// "archive-differs", "utf8-text", "reading-ended", "amounts-missing",
// "dropped-line", "impossible-date", "amount-not-plain", "not-finite",
// "duration-saturates", "minutes-overflow", "other-month".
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
  // 2013 10:30"), the amount's name ("Usage Charge"), the header text's, or
  // the line of the text bill ("line 12") for what the bill holds no line of.
  std::string strWhere;
  CheckFigure first;
  CheckFigure second;
  std::string strMessage;
  int nLine = -1; // index of the line in the bill, -1 for amounts and header texts
};

struct BillCheckInput {
  // What the parser noted while it read the bill's text bill
  // (CBill::ParseBillText); null without a text bill.
  const TextBillNotes* pTextNotes = nullptr;
  // The archive's lines in file order when the bill did not merge them
  // because the text bill has internet lines; null when there are none to
  // compare.
  const std::vector<std::unique_ptr<CBillLine>>* pArchiveLines = nullptr;
};

// The findings of one check in order, each made whole when it is asked for:
// a bill of a million lines may have a finding on nearly every line, and
// each is held in a few bytes until it is printed. It refers to the bill,
// the notes and the archive's lines the check was given, which must outlive
// it (moving the vector of archive lines is fine).
class CheckFindings {
public:
  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = CheckFinding;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = CheckFinding;

    const_iterator() = default;
    CheckFinding operator*() const { return (*m_pOwner)[m_n]; }
    const_iterator& operator++() {
      ++m_n;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++m_n;
      return old;
    }
    bool operator==(const const_iterator& other) const { return m_n == other.m_n; }

  private:
    friend class CheckFindings;
    const_iterator(const CheckFindings* pOwner, size_t n) : m_pOwner(pOwner), m_n(n) {}
    const CheckFindings* m_pOwner = nullptr;
    size_t m_n = 0;
  };

  size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  // Finding n, made now; n must be below size().
  CheckFinding operator[](size_t n) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_entries.size()}; }
  // How many are not notes.
  size_t CountFaults() const { return m_nFaults; }

private:
  friend class CheckCollector;
  enum Source : uint8_t { sourceMade, sourceLine, sourceNote, sourceArchive };
  struct Entry {
    uint32_t nSubject; // the made finding, the bill's line, the note or the archive's line
    uint32_t nOther;   // the line a line's finding compares it with, or kNone
    uint8_t nKind; // CheckKind
    Source nSource;
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  static_assert(sizeof(Entry) == 12);

  std::vector<Entry> m_entries;
  std::vector<CheckFinding> m_made; // amounts, header texts and the bill as a whole
  size_t m_nFaults = 0;
  const CBill* m_pBill = nullptr;
  const TextBillNotes* m_pNotes = nullptr;
  std::span<const std::unique_ptr<CBillLine>> m_archive;
};

struct BillCheck {
  bool bComputedMode = false;  // the invoice computes surcharge and VAT itself
  bool bAmountsStated = false; // the text bill has at least one summary amount
  std::string strInvoiceTotal; // the invoice's "Total:" as it prints it
  // What ended or left out the reading and the amounts first, then header
  // texts, then what the text bill's lines noted in file order, then the
  // bill's lines in bill order, then archive lines the text bill lacks.
  CheckFindings findings;

  // True when every finding is a note.
  bool AddsUp() const { return findings.CountFaults() == 0; }
};

// Checks bill, which must be loaded and have m_pSettings set, against input;
// the result refers to bill and to what input points to. Money is compared
// in whole pennies: each amount and each line's cost rounded to the penny,
// VAT allowed to differ from 17.5% of the subtotal by half a penny.
BillCheck CheckBill(const CBill& bill, const BillCheckInput& input);

} // namespace wyn
