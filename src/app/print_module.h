// SPDX-License-Identifier: MIT
// The desktop program's printing, on the toolkit's print support and CUPS,
// is a module of its own (wynprint-print.so) that the first print command
// loads: the program starts, and paints its summary, without loading the
// print support library, which it needs for nothing else. The module takes
// the core and the drawing surface from the program, which exports them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "draw/print_target.h"
#include "draw/qt/printer_target.h"

class QPrintDialog;
class QWidget;

namespace wyn {

// Runs the print dialog modally and returns its result (QDialog::Accepted
// or Rejected).
using PrintDialogRunner = std::function<int(QPrintDialog&)>;

// What the print dialog opens with.
struct PrintDialogRequest {
  QWidget* pParent = nullptr;
  std::string strPdfPath;   // the PDF file offered
  bool bLandscape = false;  // the report's orientation
  std::string strDocName;   // UTF-8; the PDF's title and the job's
  const PrintDialogRunner* pRunner = nullptr; // null: QDialog::exec
};

struct PrintModule {
  // DefaultPrinterDestination (printer_target.h).
  std::optional<PrinterDestination> (*pDefaultPrinter)();
  // A CQtPrinterTarget on printer whose PDF is titled strDocName (UTF-8).
  std::unique_ptr<PrintTarget> (*pCreatePrinterTarget)(std::optional<PrinterDestination> printer,
                                                       PrintProgress* pProgress,
                                                       const std::string& strDocName);
  // Runs the print dialog. Accepted, the target of what it chose: the PDF
  // file (a CQtPdfPrinterTarget) or a CUPS printer (a CQtPrinterTarget);
  // cancelled, null. pProgress (may be null) outlives the target.
  std::unique_ptr<PrintTarget> (*pRunPrintDialog)(const PrintDialogRequest& request,
                                                  PrintProgress* pProgress);
};

// Loads the module at the first call: from strPath when it is given, else
// from beside the program (a build) or from the library folder it is
// installed with. Null, after saying why on standard error, when it cannot
// be loaded. Later calls return what the first one did, whatever their path.
const PrintModule* LoadPrintModule(const std::string& strPath = {});

} // namespace wyn

// The module's one entry point.
extern "C" const wyn::PrintModule* WynPrintModule();
