// SPDX-License-Identifier: MIT
// What the check and export commands say when the settings or a month cannot
// be opened, in the words the other commands use.
#pragma once

#include <string>

#include "document/wynprint_doc.h"

namespace wyn {

// Loads the settings from path (the default profile when empty); prints why
// on stderr and returns false when they cannot be loaded.
bool LoadCommandSettings(const std::string& path, CBillSettings& settings);

// Why OpenBillPair gave no bill for path (no "wynprint-cli: " in front).
std::string OpenFailureText(const std::string& path, const OpenResult& result);

} // namespace wyn
