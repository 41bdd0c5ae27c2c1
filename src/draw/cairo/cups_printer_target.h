// SPDX-License-Identifier: MIT
// Printing on a CUPS destination, with no dialog. The pages are drawn by
// the cairo back end into one PDF at the queue's own paper and unprintable
// margins, in the job's orientation, and handed to CUPS as the one
// document of a job that is created when the job starts: a printer that
// refuses jobs is known before any page is drawn, and a cancelled job
// never prints. While a job is made and not yet handed over, SIGINT,
// SIGTERM and SIGHUP cancel it at the scheduler before they end the process
// as they would have.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/cairo/cairo_pdf_job.h"
#include "draw/paper.h"
#include "draw/print_target.h"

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

// The options of a job as `lp` takes them: copies, and NAME=VALUE pairs
// passed to CUPS (sides=two-sided-long-edge, media=Letter, collate=true, ...).
struct PrintJobOptions {
  int nCopies = 1;
  std::vector<std::pair<std::string, std::string>> options;

  // Adds the options of one `lp -o` argument as CUPS reads it
  // (cupsParseOptions): NAME=VALUE words apart by spaces, a value quoted,
  // with escaped spaces or a {collection}; the value may be empty after '='.
  // false, adding nothing, when the text holds no option or a word without
  // '=' or without a name (lp's switches such as "landscape" are not taken).
  bool Add(const std::string& strOptions);
};

// The sheet a job on a queue is laid out on, portrait, with the margins the
// queue states for it. The paper is, in this order: the last media or
// PageSize the job's options name; the one the destination's saved options
// name (lpoptions, as cupsGetNamedDest returns them); the queue's own
// default as the scheduler states it (media-default, media-col-default).
// Named by the job but not stated by the queue, the paper has margins of 10
// points. A queue that states no paper (a raw queue, or CUPS that cannot be
// asked) gives A4 with margins of 10 points, as a PDF printer has.
SheetLayout PrinterSheet(const std::string& strPrinter, const PrintJobOptions& options);

// What the queue says of itself, for the person: its state message and
// its state reasons other than "none" ("tray 2 is jammed (paused)"); empty
// when it says nothing or cannot be asked.
std::string PrinterStateText(const std::string& strPrinter);

class CCupsPrinterTarget : public PrintTarget {
public:
  // printer empty: there is no printer and every job is declined.
  // pProgress (may be null) is the caller's and outlives the target.
  explicit CCupsPrinterTarget(std::optional<PrinterDestination> printer, PrintProgress* pProgress = nullptr);
  ~CCupsPrinterTarget() override;

  bool HasPrinter() const override { return m_printer.has_value(); }
  void SetOrientation(int nOrientation) override { m_nOrientation = nOrientation; }
  int GetOrientation() const override { return m_nOrientation; }
  PageExtent PrintableArea(int nOrientation) const override;
  // Asks CUPS for the queue's paper and margins.
  bool CreateDC() override;
  CDC* GetDC() override { return m_pdf.GetDC(); }

  bool StartJob(const std::string& strJobName) override;
  bool StartPage(unsigned nPage) override;
  bool EndPage() override;
  bool EndJob() override;
  void AbortJob() override;

  bool CancelRequested() override;
  void ShowProgress(const std::string& strJobName, unsigned nPage) override;

  // Title (UTF-8) of the PDF the pages are sent in; empty: the job's name.
  void SetDocumentTitle(std::string strTitle) { m_strTitle = std::move(strTitle); }
  // Copies and options of the jobs from now on.
  void SetJobOptions(PrintJobOptions options) { m_options = std::move(options); }

  const std::optional<PrinterDestination>& GetPrinter() const { return m_printer; }
  // The portrait sheet the jobs are laid out on (after CreateDC).
  const SheetLayout& GetSheet() const { return m_sheet; }
  // CUPS job id of the last job started (0 when none was created).
  int GetJobId() const { return m_nLastJobId; }
  // Why the last step that failed failed (CUPS's own message), or empty.
  const std::string& GetLastError() const { return m_strLastError; }
  // The last failure for the person: the queue, the report (the document's
  // title), whether it refused the job or the job failed once made, CUPS's
  // reason and what the queue says of itself ("the printer office refused
  // the job "Invoice for July 2013": REASON. The queue says: tray 2 is
  // jammed."). Empty when nothing failed.
  std::string DescribeFailure() const;

private:
  void CancelCupsJob();

  std::optional<PrinterDestination> m_printer;
  PrintProgress* m_pProgress;
  PrintJobOptions m_options;
  int m_nOrientation = DMORIENT_PORTRAIT;
  SheetLayout m_sheet;
  CCairoPdfJob m_pdf;
  bool m_bInJob = false;
  std::string m_strJobName;
  std::string m_strTitle;
  int m_nJobId = 0; // the job still in our hands (created, not yet handed over)
  int m_nLastJobId = 0;
  std::string m_strLastError;
  bool m_bRefused = false; // the last failure was the queue's refusal to make the job
};

} // namespace wyn
