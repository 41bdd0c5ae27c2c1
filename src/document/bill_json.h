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

// The opened bill with its lines, per-day minutes and totals.
Json BillJson(const std::string& path, const OpenResult& result, const CBill& bill);

Json SettingsJson(const CBillSettings& settings);

} // namespace wyn
