// SPDX-License-Identifier: MIT
// Everything the text parser can set in a bill, as one text, so that two
// parses of one file can be compared whole (the fields, every line in order,
// the costs bit for bit).
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "bill/bill.h"

namespace wyn::test {

inline std::string BillSnapshot(const CBill& bill) {
  const auto bits = [](float f) { return std::to_string(std::bit_cast<uint32_t>(f)); };
  std::string s;
  s += "date=" + bill.m_strForumsDownloaded + "|nick=" + bill.m_strNickname;
  for (const std::string& line : bill.m_strAddress)
    s += "|addr=" + line;
  for (const float f : {bill.m_fVattableCharges, bill.m_fNonVattableCharges, bill.m_fUsageCharge,
                        bill.m_fInternetCharges, bill.m_fSurcharge, bill.m_fVat})
    s += "|" + bits(f);
  s += bill.m_bHasInternetTotal ? "|total" : "|-";
  s += bill.m_bHasInternetLines ? "|internet\n" : "|-\n";
  for (int i = 0; i < bill.GetLineCount(); ++i) {
    const CBillLine& line = *bill.GetLine(i);
    s += std::to_string(line.m_time.GetTime()) + " " +
         std::to_string(line.m_span.GetTotalSeconds()) + " " + std::to_string(line.m_nKind) + " " +
         bits(line.m_fCost) + " " + line.GetText() + "\n";
  }
  return s;
}

} // namespace wyn::test
