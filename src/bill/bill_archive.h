// SPDX-License-Identifier: MIT
// The internet usage archive (.iuf): an object archive holding an array of
// CBillLine records.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "bill/bill.h"
#include "platform/archive.h"

namespace wyn {

// The class record bill lines are stored under: "CBillLine", schema 2.
inline constexpr ArchiveClass kBillLineClass{"CBillLine", 2};

// Reads the whole archive: the lines in file order. Throws CArchiveException
// when it is damaged (nothing read stays alive), std::system_error when the
// file cannot be read.
std::vector<std::unique_ptr<CBillLine>> ReadBillLines(CArchive& ar);

// Writes lines as one array. Throws CArchiveException (generic) for a line
// the format cannot hold (see CBillLine::Serialize); what was written until
// then stays in the archive's output.
void WriteBillLines(CArchive& ar, std::span<const CBillLine> lines);

// Writes one element of an array: the object reference, then the line.
void WriteBillLine(CArchive& ar, const CBillLine& line);

} // namespace wyn
