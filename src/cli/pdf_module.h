// SPDX-License-Identifier: MIT
// The part of wynprint-cli that attaches files to PDF documents, with qpdf,
// is a module of its own (wynprint-cli-pdf.so): qpdf and the libraries it
// brings take longer to load than a month's graph takes to draw, so only a
// render that writes a PDF with an attachment loads it, while it draws.
#pragma once

namespace wyn {

// From now on, PDF targets attach files with the module, which starts
// loading on a thread of its own as the first such job gets under way, or
// at once with bStartNow; the first attachment waits for it. A module that
// cannot be loaded is said on standard error, and the attachment then
// fails. Called again, it only starts the loading when asked.
void UsePdfModule(bool bStartNow = false);

} // namespace wyn
