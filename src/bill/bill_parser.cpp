// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <string_view>

#include "bill/piece_parser.h"
#include "platform/file.h"

namespace wyn {

// Internet total lines go to the front; every other kind except internet lines is appended in the
// order it is parsed.
void CBill::AddParsedLine(CBillLine&& line) {
  switch (line.m_nKind) {
  case kindInternetTotal:
    m_bHasInternetTotal = true;
    PrependLine(std::move(line));
    break;
  case kindInternet:
    // Set also when the line turns out to be a duplicate.
    m_bHasInternetLines = true;
    // An internet line whose start time the bill already holds is dropped, so the first line read
    // with that time is kept.
    if (!HasLineStartingAt(line.m_time))
      AppendLine(std::move(line));
    break;
  default:
    AppendLine(std::move(line));
    break;
  }
}

// With notes, the parse goes through ReadNoting, which also counts lines and records what it
// meets.
void CBill::ParseBillText(CTextReader& file, TextBillNotes* pNotes) {
  if (pNotes) {
    RunParse(file.GetBytesLeftHint(), [&] { ReadNoting(file, *pNotes); });
    return;
  }
  RunParse(file.GetBytesLeftHint(), [&] {
    PieceParser<false> parser(*this, BillMonthOf(m_timeMonth));
    CBillLine line;
    std::string_view piece;
    while (file.ReadPiece(piece)) {
      switch (parser.Parse(piece, line)) {
      case Outcome::line:
        AddParsedLine(std::move(line));
        break;
      case Outcome::stop:
        // Leaves the lambda, so the pieces after a stop are never read.
        return;
      case Outcome::none:
        break;
      }
    }
  });
}

} // namespace wyn
