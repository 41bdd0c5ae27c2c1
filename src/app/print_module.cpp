// SPDX-License-Identifier: MIT
// The print module itself (see print_module.h); built into wynprint-print.so
// only.
#include "app/print_module.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>

#include "draw/file_target.h"
#include "draw/qt/pdf_printer_target.h"

namespace wyn {

namespace {

// Forwards to DefaultPrinterDestination so that the module's table can hold a plain function
// pointer.
std::optional<PrinterDestination> DefaultPrinter() { return DefaultPrinterDestination(); }

std::unique_ptr<PrintTarget> CreatePrinterTarget(std::optional<PrinterDestination> printer,
                                                 PrintProgress* pProgress, const std::string& strDocName) {
  auto pTarget = std::make_unique<CQtPrinterTarget>(std::move(printer), pProgress);
  // The title goes on the target and not on a QPrinter, since this target is built from a
  // destination alone.
  pTarget->SetDocumentTitle(strDocName);
  return pTarget;
}

// The dialog's printer lives as long as the target that writes its file.
struct DialogPrinter {
  std::unique_ptr<QPrinter> pPrinter;
};

// DialogPrinter is listed first so that it is built before CQtPdfPrinterTarget, which is handed
// the raw printer pointer, and destroyed after it.
class CDialogPdfTarget : private DialogPrinter, public CQtPdfPrinterTarget {
public:
  CDialogPdfTarget(std::unique_ptr<QPrinter> pPrinter, PrintProgress* pProgress)
      : DialogPrinter{std::move(pPrinter)}, CQtPdfPrinterTarget(DialogPrinter::pPrinter.get(), pProgress) {}
};

std::unique_ptr<PrintTarget> RunPrintDialog(const PrintDialogRequest& request, PrintProgress* pProgress) {
  auto pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // PDF output on request.strPdfPath is preset so that the dialog opens offering that file.
  pPrinter->setOutputFormat(QPrinter::PdfFormat);
  pPrinter->setOutputFileName(QString::fromStdString(request.strPdfPath));
  pPrinter->setPageOrientation(request.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  pPrinter->setDocName(QString::fromStdString(request.strDocName));
  pPrinter->setCreator(QString::fromUtf8(kPdfCreator));

  {
    // The dialog sits in its own scope so that it ends, while it still refers to the printer,
    // before the printer is handed on.
    QPrintDialog dialog(pPrinter.get(), request.pParent);
    // Every report prints whole: there is no range, selection or current
    // page to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // The request's runner is used only when the pointer is set and the function it points to is
    // not empty; otherwise the dialog runs modally with exec.
    const int nResult = request.pRunner && *request.pRunner ? (*request.pRunner)(dialog) : dialog.exec();
    if (nResult != QDialog::Accepted)
      return nullptr;
  }

  // If the format is still PDF, the file was chosen, and the target takes ownership of the
  // printer.
  if (pPrinter->outputFormat() == QPrinter::PdfFormat)
    return std::make_unique<CDialogPdfTarget>(std::move(pPrinter), pProgress);
  // A printer the dialog found through CUPS.
  const std::string strName = pPrinter->printerName().toStdString();
  // An unknown name still gets a destination, with that name and an empty second field; the title
  // is the dialog's document name, which was set from strDocName.
  return CreatePrinterTarget(FindPrinterDestination(strName).value_or(PrinterDestination{strName, {}}),
                             pProgress, pPrinter->docName().toStdString());
}

// The entries follow the order of PrintModule's fields.
constexpr PrintModule kModule = {&DefaultPrinter, &CreatePrinterTarget, &RunPrintDialog};

} // namespace

} // namespace wyn

// C linkage keeps the symbol name "WynPrintModule" that the loader looks up; the table is static
// and lasts as long as the module stays loaded.
extern "C" const wyn::PrintModule* WynPrintModule() { return &wyn::kModule; }
