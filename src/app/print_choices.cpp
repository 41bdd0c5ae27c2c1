// SPDX-License-Identifier: MIT
#include "app/print_choices.h"

#include <algorithm>
#include <utility>

#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QString>

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

namespace {

// Lengths in the units they come in, converted exactly where the unit is
// one of the common ones: a page size or margin in points is not rounded
// through millimetres first.
QSizeF PaperIn01Mm(const QPageSize& size) {
  const QSizeF definition = size.definitionSize();
  switch (size.definitionUnits()) {
  case QPageSize::Millimeter:
    return definition * 10.0;
  case QPageSize::Point:
    return definition * (254.0 / 72.0);
  case QPageSize::Inch:
    return definition * 254.0;
  default:
    return size.size(QPageSize::Millimeter) * 10.0;
  }
}

QMarginsF MarginsIn01Mm(const QPageLayout& layout) {
  switch (layout.units()) {
  case QPageLayout::Millimeter:
    return layout.margins() * 10.0;
  case QPageLayout::Point:
    return layout.margins() * (254.0 / 72.0);
  case QPageLayout::Inch:
    return layout.margins() * 254.0;
  default:
    return layout.margins(QPageLayout::Millimeter) * 10.0;
  }
}

// The dialog's PDF file: the pages go through cairo, the printing window
// shows the file as the printer and its Cancel stops the job.
class CDialogPdfTarget : public CCairoFileTarget {
public:
  CDialogPdfTarget(std::string strPath, PrintProgress* pProgress)
      : CCairoFileTarget(std::move(strPath), PageFormat::pdf, kPaperA4), m_pProgress(pProgress) {}

  bool CancelRequested() override { return m_pProgress && m_pProgress->CancelRequested(); }
  void ShowProgress(const std::string& strJobName, unsigned nPage) override {
    if (m_pProgress)
      m_pProgress->ShowPage(strJobName, {kPrintToFilePrinter, m_strPath}, nPage);
  }

private:
  PrintProgress* m_pProgress;
};

} // namespace

PrintDialogChoices PrintDialogChoices::Of(const QPrinter& printer) {
  const QPageSize paper = printer.pageLayout().pageSize();
  // A size of the person's own has no name a queue would know.
  std::string strPaper;
  if (paper.isValid() && paper.id() != QPageSize::Custom)
    strPaper = paper.key().toStdString();
  return {printer.copyCount(), printer.collateCopies(), printer.duplex(), strPaper};
}

PrintJobOptions JobOptionsFromDialog(const PrintDialogChoices& choices, bool bLandscape) {
  PrintJobOptions options;
  options.nCopies = std::max(1, choices.nCopies);
  // CUPS leaves copies uncollated unless told (collate=true, as lp takes it).
  if (options.nCopies > 1)
    options.options.emplace_back("collate", choices.bCollate ? "true" : "false");
  const char* szSides = "one-sided";
  switch (choices.duplex) {
  case QPrinter::DuplexNone:
    break;
  case QPrinter::DuplexAuto:
    szSides = bLandscape ? "two-sided-short-edge" : "two-sided-long-edge";
    break;
  case QPrinter::DuplexLongSide:
    szSides = "two-sided-long-edge";
    break;
  case QPrinter::DuplexShortSide:
    szSides = "two-sided-short-edge";
    break;
  }
  options.options.emplace_back("sides", szSides);
  if (!choices.strPaper.empty())
    options.options.emplace_back("media", choices.strPaper);
  return options;
}

SheetLayout SheetFromPageLayout(const QPageLayout& layout) {
  const QSizeF paper = PaperIn01Mm(layout.pageSize());
  const QMarginsF margins = MarginsIn01Mm(layout);
  SheetLayout sheet{paper.width(), paper.height(), margins.left(), margins.top(), margins.right(),
                    margins.bottom()};
  if (layout.orientation() == QPageLayout::Landscape) {
    // The margins are the landscape page's: turned back onto the portrait
    // sheet (the inverse of InOrientation).
    sheet.left = margins.top();
    sheet.top = margins.right();
    sheet.right = margins.bottom();
    sheet.bottom = margins.left();
  }
  return sheet;
}

std::unique_ptr<CCupsPrinterTarget> CreatePrinterTarget(std::optional<PrinterDestination> printer,
                                                        PrintProgress* pProgress, const std::string& strTitle,
                                                        PrintJobOptions options) {
  auto pTarget = std::make_unique<CCupsPrinterTarget>(std::move(printer), pProgress);
  pTarget->SetDocumentTitle(strTitle);
  pTarget->SetJobOptions(std::move(options));
  return pTarget;
}

std::unique_ptr<PrintTarget> RunPrintDialog(const PrintDialogRequest& request, PrintProgress* pProgress) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(request.strPdfPath));
  printer.setPageOrientation(request.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(QString::fromStdString(request.pdfInfo.strTitle));
  printer.setCreator(QString::fromUtf8(kPdfCreator));

  {
    QPrintDialog dialog(&printer, request.pParent);
    // Every report prints whole: there is no range, selection or current
    // page to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const int nResult = request.pRunner && *request.pRunner ? (*request.pRunner)(dialog) : dialog.exec();
    if (nResult != QDialog::Accepted)
      return nullptr;
  }

  if (printer.outputFormat() == QPrinter::PdfFormat) {
    auto pTarget = std::make_unique<CDialogPdfTarget>(printer.outputFileName().toStdString(), pProgress);
    pTarget->SetSheetLayout(SheetFromPageLayout(printer.pageLayout()));
    pTarget->SetDocumentInfo(request.pdfInfo);
    return pTarget;
  }
  // A printer the dialog found through CUPS.
  const std::string strName = printer.printerName().toStdString();
  return CreatePrinterTarget(FindPrinterDestination(strName).value_or(PrinterDestination{strName, {}}), pProgress,
                             request.pdfInfo.strTitle, JobOptionsFromDialog(PrintDialogChoices::Of(printer), request.bLandscape));
}

std::string FailedJobDetail(const PrintTarget& target, const std::string& strFallback) {
  if (const auto* pCups = dynamic_cast<const CCupsPrinterTarget*>(&target)) {
    std::string detail = pCups->DescribeFailure();
    if (detail.empty() && pCups->GetPrinter())
      detail = "the printer " + pCups->GetPrinter()->strName + " refused the job: CUPS gave no reason";
    return detail.empty() ? strFallback : detail;
  }
  if (const auto* pFile = dynamic_cast<const CFileTarget*>(&target))
    if (!pFile->GetError().empty())
      return pFile->GetError();
  return strFallback;
}

} // namespace wyn
