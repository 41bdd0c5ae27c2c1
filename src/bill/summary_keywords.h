// SPDX-License-Identifier: MIT
// The keywords of the text bill's summary lines and the amount each one sets,
// in the order the parser tests them (the first one found claims the line).
#pragma once

#include <array>
#include <string_view>

#include "bill/bill.h"

namespace wyn {

struct SummaryKeyword {
  std::string_view text; // case-sensitive, found at a position greater than 0
  float CBill::*field;
};

inline constexpr std::array<SummaryKeyword, 8> kSummaryKeywords = {{
    {"Non-Usage", &CBill::m_fVattableCharges},
    {"Other vattable charges", &CBill::m_fVattableCharges},
    {"non-vattable Charges", &CBill::m_fNonVattableCharges},
    {"Usage Charge", &CBill::m_fUsageCharge},
    {"Connection charges", &CBill::m_fUsageCharge},
    {"Surcharge", &CBill::m_fSurcharge},
    {"Connection surcharge", &CBill::m_fSurcharge},
    {" VAT ", &CBill::m_fVat},
}};

// A summary line's amount stands right-aligned in its last seven columns: the
// parser reads this many characters from the end, the line's LF included.
inline constexpr size_t kSummaryAmountChars = 8;

} // namespace wyn
