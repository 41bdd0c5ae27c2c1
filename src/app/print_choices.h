// SPDX-License-Identifier: MIT
// What a print command prints on: the default CUPS printer, or what the
// toolkit's print dialog chooses (a PDF file, or a CUPS printer with the
// dialog's copies, collation and two-sided printing). The dialog is the
// toolkit's; every page is drawn by the cairo back end.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPrinter>

#include "draw/cairo/cups_printer_target.h"
#include "draw/file_target.h"
#include "draw/paper.h"

class QPageLayout;
class QPrintDialog;
class QWidget;

namespace wyn {

// The printer the dialog's PDF file is shown as in the printing window.
constexpr const char* kPrintToFilePrinter = "Print to File (PDF)";

// Runs the print dialog modally and returns its result (QDialog::Accepted
// or Rejected).
using PrintDialogRunner = std::function<int(QPrintDialog&)>;

// What the print dialog opens with.
struct PrintDialogRequest {
  QWidget* pParent = nullptr;
  std::string strPdfPath;   // the PDF file offered
  bool bLandscape = false;  // the report's orientation
  PdfDocumentInfo pdfInfo;  // title and embedded file of a PDF written; the title names a printer's job too
  const PrintDialogRunner* pRunner = nullptr; // null or empty: QDialog::exec
};

// What the print dialog leaves on its printer for a CUPS job.
struct PrintDialogChoices {
  int nCopies = 1;
  bool bCollate = false;
  QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
  std::string strPaper; // the paper's name as a driver knows it ("A4", "Letter"); empty: none chosen

  static PrintDialogChoices Of(const QPrinter& printer);
};

// The options of a CUPS job the dialog's choices make: the copies, with
// collation when there is more than one, two-sided printing (the toolkit's
// "auto" is the long edge for a portrait report, the short edge for a
// landscape one, as lp(1) pairs them) and the paper, which the job is then
// laid out on.
PrintJobOptions JobOptionsFromDialog(const PrintDialogChoices& choices, bool bLandscape);

// The sheet of a page layout, in portrait, in 0.1 mm: its full paper and
// its margins, which the layout states for its own orientation.
SheetLayout SheetFromPageLayout(const QPageLayout& layout);

// A job on printer (empty: every job is declined) whose PDF is titled
// strTitle (UTF-8). pProgress (may be null) outlives the target.
std::unique_ptr<CCupsPrinterTarget> CreatePrinterTarget(std::optional<PrinterDestination> printer,
                                                        PrintProgress* pProgress, const std::string& strTitle,
                                                        PrintJobOptions options = {});

// Runs the print dialog (page range, selection and current page switched
// off: every report prints whole). Accepted, the target of what it chose: the
// PDF file, written whole or not at all, or a CUPS printer; cancelled, null.
// pProgress (may be null) outlives the target.
std::unique_ptr<PrintTarget> RunPrintDialog(const PrintDialogRequest& request, PrintProgress* pProgress);

// Why target refused a job or failed it once started, for the person: the
// printer, the report, CUPS's reason and what the queue says of itself
// ("the printer NAME refused the job "TITLE": REASON; the queue says:
// ..."), or the file that could not be written and why; strFallback when
// the target says nothing.
std::string FailedJobDetail(const PrintTarget& target, const std::string& strFallback = {});

} // namespace wyn
