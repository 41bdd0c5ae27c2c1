// SPDX-License-Identifier: MIT
#include "cli/open_bill.h"

#include <exception>
#include <iostream>

namespace wyn {

// Any std::exception from CBillSettings::Load is caught and ends as two lines on stderr, the fixed
// first line and then e.what(), with false as the result.
bool LoadCommandSettings(const std::string& path, CBillSettings& settings) {
  try {
    settings.Load(path);
  } catch (const std::exception& e) {
    std::cerr << "wynprint-cli: Failed to create empty document.\n"
              << "wynprint-cli: " << e.what() << "\n";
    return false;
  }
  return true;
}

// A bad name wins over the paths: when bBadName is set, strTextPath and strArchivePath are not
// used.
std::string OpenFailureText(const std::string& path, const OpenResult& result) {
  if (result.bBadName)
    return path +
           ": the file name must end in a month abbreviation, two digits of the year and a "
           "four-character extension, for example Jul13.mbf";
  return "neither " + result.strTextPath + " nor " + result.strArchivePath + " can be opened";
}

} // namespace wyn
