// SPDX-License-Identifier: MIT
// wynprint-cli attaches files to PDF documents with qpdf, in a helper
// process of its own (wynprint-cli-pdf): qpdf and the libraries it brings
// take longer to load than a month's graph takes to draw, so only a render
// that writes a PDF with an attachment starts it, and it loads them on the
// other core while the pages are drawn.
#pragma once

namespace wyn {

// From now on, PDF targets attach files with the helper, which starts as
// the first such job gets under way, or at once with bStartNow; the first
// attachment waits for it. A helper that cannot be started is said on
// standard error, and the attachment then fails. Called again, it only
// starts the helper when asked.
void UsePdfHelper(bool bStartNow = false);

} // namespace wyn
