// SPDX-License-Identifier: MIT
// The issuing company's letterhead printed on the invoice and the receipt.
#pragma once

#include <array>
#include <string>

namespace wyn {

// Ten lines, top to bottom: name, street, town and county, postcode, a
// blank line, telephone, accounts e-mail, a blank line, company
// registration, VAT number. The two blank lines are one space each, so that
// the block always takes ten lines. Fixed for the life of the program.
const std::array<std::string, 10>& Letterhead();

} // namespace wyn
