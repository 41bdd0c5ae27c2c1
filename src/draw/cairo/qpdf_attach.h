// SPDX-License-Identifier: MIT
// Adding a file to a PDF with qpdf. qpdf and the libraries it brings take
// longer to load than a month's graph takes to draw, so the command-line
// tool runs this part in a helper process, started only when a PDF it
// writes carries a file (wynprint-cli-pdf).
#pragma once

#include <string>

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

// What AttachFileToPdf does, with qpdf.
void AttachFileToPdfWithQpdf(std::string& pdf, const PdfSecondPart& second, const std::string& name,
                             const std::string& bytes, const std::string& type, const std::string& deflated);

} // namespace wyn
