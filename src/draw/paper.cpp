// SPDX-License-Identifier: MIT
#include "draw/paper.h"

#include "platform/crt.h"

namespace wyn {

std::optional<PaperSize> PaperFromName(std::string_view name) {
  for (const PaperSize& paper : {kPaperA4, kPaperLetter})
    if (EqualsNoCase(name, paper.szName))
      return paper;
  return std::nullopt;
}

} // namespace wyn
