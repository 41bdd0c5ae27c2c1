// SPDX-License-Identifier: MIT
// Printing on the current printer through CUPS, with no print dialog. The
// pages are drawn by the Qt back end into a PDF (at the printer's paper size
// and margins, in the job's orientation) and handed to CUPS as one document
// of a job that is created when the job starts, so a printer that refuses
// jobs is known before any page is drawn and a cancelled job never prints.
// Needs a QGuiApplication.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QPageLayout>
#include <QPainter>

#include "draw/print_target.h"
#include "draw/qt/qt_dc.h"

class QPrinter;
class QTemporaryFile;

namespace wyn {

struct PrinterDestination {
  std::string strName;   // CUPS queue name (with "/instance" when one is the default)
  std::string strDevice; // where the queue sends its jobs (device-uri), may be empty
};

// The default destination as CUPS defines it: $LPDEST or $PRINTER, then the
// user's lpoptions default, then the server's default. Nothing when there is
// no printer. The server is CUPS's own choice ($CUPS_SERVER, client.conf).
std::optional<PrinterDestination> DefaultPrinterDestination();

// The destination CUPS knows by strName ("queue" or "queue/instance"), as
// `lp -d` takes it. Nothing when CUPS knows no such destination or cannot be
// reached; *pstrWhy (when given) then says which, in CUPS's words.
std::optional<PrinterDestination> FindPrinterDestination(const std::string& strName,
                                                         std::string* pstrWhy = nullptr);

// Why DefaultPrinterDestination (strName empty) or FindPrinterDestination
// (strName) found nothing, in words for the person: no CUPS scheduler
// answers; $LPDEST or $PRINTER names a destination CUPS does not know; CUPS
// has no default destination; or no destination of that name.
std::string MissingPrinterReason(const std::string& strName);

// What the program shows while a job runs; polled between pages.
class PrintProgress {
public:
  virtual ~PrintProgress() = default;
  virtual void ShowPage(const std::string& strJobName, const PrinterDestination& printer,
                        unsigned nPage) = 0;
  virtual bool CancelRequested() = 0;
};

class CQtPrinterTarget : public PrintTarget {
public:
  // printer empty: there is no printer and every job is declined.
  // pProgress (may be null) is the caller's and outlives the target.
  explicit CQtPrinterTarget(std::optional<PrinterDestination> printer,
                            PrintProgress* pProgress = nullptr);
  ~CQtPrinterTarget() override;

  bool HasPrinter() const override { return m_printer.has_value(); }
  void SetOrientation(int nOrientation) override { m_nOrientation = nOrientation; }
  int GetOrientation() const override { return m_nOrientation; }
  PageExtent PrintableArea(int nOrientation) const override;
  bool CreateDC() override;
  CDC* GetDC() override { return &m_dc; }

  bool StartJob(const std::string& strJobName) override;
  bool StartPage(unsigned nPage) override;
  bool EndPage() override { return true; }
  bool EndJob() override;
  void AbortJob() override;

  bool CancelRequested() override;
  void ShowProgress(const std::string& strJobName, unsigned nPage) override;

  // Title (UTF-8) of the PDF the pages are sent in; empty: the job's name.
  void SetDocumentTitle(std::string strTitle) { m_strTitle = std::move(strTitle); }

  const std::optional<PrinterDestination>& GetPrinter() const { return m_printer; }
  // CUPS job id of the last job started (0 when none was created).
  int GetJobId() const { return m_nLastJobId; }
  // Why the last step that failed failed (CUPS's own message), or empty.
  const std::string& GetLastError() const { return m_strLastError; }

private:
  QPageLayout LayoutFor(int nOrientation) const;
  void CancelCupsJob();
  void Finish();

  std::optional<PrinterDestination> m_printer;
  PrintProgress* m_pProgress;
  int m_nOrientation = DMORIENT_PORTRAIT;
  QPageLayout m_layout; // the printer's paper and margins, portrait
  std::unique_ptr<QTemporaryFile> m_pFile;
  std::unique_ptr<QPrinter> m_pPdf;
  QPainter m_painter;
  CQtDC m_dc;
  std::string m_strJobName;
  std::string m_strTitle;
  int m_nJobId = 0;     // the job still in our hands (created, not yet handed over)
  int m_nLastJobId = 0;
  unsigned m_nPagesStarted = 0;
  std::string m_strLastError;
};

} // namespace wyn
