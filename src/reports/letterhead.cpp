// SPDX-License-Identifier: MIT
#include "reports/letterhead.h"

namespace wyn {

// Returns the same ten strings on every call; callers may keep the reference, since the array
// lives until the program ends.
const std::array<std::string, 10>& Letterhead() {
  static const std::array<std::string, 10> lines = {
      "Wyndham Online Services Ltd",
      "Unit 4, Kestrel Court",
      "Ashcombe, Wiltshire",
      "SN99 4WQ",
      " ",
      "Tel: 01632 960417",
      "accounts@wyndham.example",
      " ",
      "Company Reg. No: 03917264",
      "VAT Reg. No: 719 4826 53",
  };
  return lines;
}

} // namespace wyn
