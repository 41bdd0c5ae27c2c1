// SPDX-License-Identifier: MIT
// JSON views of a bill and of the settings for scripts and other tools.
#pragma once

#include <nlohmann/json.hpp>

#include "document/wynprint_doc.h"

namespace wyn {

// Money as the exact single-precision value printed with "%.9g"; non-finite
// values as the strings "inf", "-inf" and "nan".
using Json = nlohmann::ordered_json;

Json MoneyJson(float value);
// MoneyJson(value).dump(), written without building the value.
std::string MoneyJsonText(float value);

// The totals the invoice prints, as the "totals" member of BillJson: the
// three minute counts and the seven amounts.
Json TotalsJson(const BillTotals& totals);

// The opened bill with its lines, per-day minutes and totals.
Json BillJson(const std::string& path, const OpenResult& result, const CBill& bill);

// BillJson as a file or standard output carries it: indented by two spaces,
// with a final newline (what `wynprint-cli dump` prints). Written as it goes,
// byte for byte what BillJson(...).dump(2) gives.
std::string BillJsonText(const std::string& path, const OpenResult& result, const CBill& bill);

Json SettingsJson(const CBillSettings& settings);

} // namespace wyn
