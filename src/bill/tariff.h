// SPDX-License-Identifier: MIT
// The figures of the internet tariff the totals apply, and the invoice's
// label for the VAT line, kept beside the rate it names.
#pragma once

namespace wyn {

// Pounds a month the internet account costs at least; the first month is
// pro-rated by its days from the start date.
inline constexpr float kMonthlyMinimum = 15.0f;

// The VAT rate, as the fraction of the subtotal.
inline constexpr float kVatRate = 0.175f;

// Printed before the VAT amount; its percentage must be kVatRate's.
inline constexpr const char* kVatLabel = "VAT @ 17.5%:";

} // namespace wyn
