// SPDX-License-Identifier: MIT
// The device side of a print job: the interface the print loop drives and
// the recording target that writes a job's pages as a trace. Targets know
// nothing of the view or the reports.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "draw/dc.h"
#include "draw/paper.h"
#include "draw/recording_dc.h"

namespace wyn {

// Where a job's pages go: the current printer, a file, or a trace. The loop
// calls, in order: HasPrinter, SetOrientation, CreateDC (all from the view's
// OnPreparePrinting), StartJob, then per page StartPage, drawing on GetDC,
// EndPage, and finally EndJob, or AbortJob when a page fails or the user
// cancels. A target serves one job at a time; it may be reused for the next.
class PrintTarget {
public:
  virtual ~PrintTarget() = default;

  // false when there is no printer to print on.
  virtual bool HasPrinter() const = 0;
  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE; applies to the next job.
  virtual void SetOrientation(int nOrientation) = 0;
  virtual int GetOrientation() const = 0;
  // The printable area of a page in that orientation, in 0.1 mm.
  virtual PageExtent PrintableArea(int nOrientation) const = 0;
  // Makes the device context for the job; false when it cannot be made.
  virtual bool CreateDC() = 0;
  // The context the pages are drawn on; valid from CreateDC to the end of
  // the job. The loop resets its state at every page start.
  virtual CDC* GetDC() = 0;

  // Each returns false when the device refuses.
  virtual bool StartJob(const std::string& strJobName) = 0;
  virtual bool StartPage(unsigned nPage) = 0;
  virtual bool EndPage() = 0;
  virtual bool EndJob() = 0;
  virtual void AbortJob() = 0;

  // Polled between pages: the user asked to stop the job.
  virtual bool CancelRequested() { return false; }
  // Called before each page is drawn, for a progress display.
  virtual void ShowProgress(const std::string& /*strJobName*/, unsigned /*nPage*/) {}
};

// A printer that records: the pages go into a trace through a CRecordingDC
// (a "page" record per page, then the page's drawing), and the job's steps
// into an event list. Its behaviour can be set to refuse or fail, for tests.
class CRecordingPrintTarget : public PrintTarget {
public:
  // The printable area of a portrait page, in 0.1 mm (A4 by default).
  static constexpr PageExtent kA4Printable = kPaperA4.printable;

  // Records into an internal buffer (GetTrace).
  explicit CRecordingPrintTarget(PageExtent printablePortrait = kA4Printable);
  // Records into out, which must outlive the target.
  explicit CRecordingPrintTarget(std::ostream& out, PageExtent printablePortrait = kA4Printable);

  bool HasPrinter() const override { return m_bHasPrinter; }
  void SetOrientation(int nOrientation) override;
  int GetOrientation() const override { return m_nOrientation; }
  PageExtent PrintableArea(int nOrientation) const override;
  bool CreateDC() override;
  CDC* GetDC() override { return &m_dc; }
  bool StartJob(const std::string& strJobName) override;
  bool StartPage(unsigned nPage) override;
  bool EndPage() override;
  bool EndJob() override;
  void AbortJob() override;
  bool CancelRequested() override;

  // Steps of the jobs so far, one text each: "orientation N", "createdc",
  // "startjob NAME", "startpage N", "endpage", "endjob", "abort".
  const std::vector<std::string>& GetEvents() const { return m_events; }
  std::string GetTrace() const { return m_dc.GetTrace(); }

  // Failure knobs.
  void SetHasPrinter(bool bHas) { m_bHasPrinter = bHas; }
  void SetFailCreateDC(bool bFail) { m_bFailCreateDC = bFail; }
  void SetRefuseJob(bool bRefuse) { m_bRefuseJob = bRefuse; }
  // Page nPage fails to start (0: none).
  void SetFailStartPage(unsigned nPage) { m_nFailStartPage = nPage; }
  // The user cancels once nPages pages have ended (0: never).
  void SetCancelAfterPages(unsigned nPages) { m_nCancelAfter = nPages; }

private:
  CRecordingDC m_dc;
  PageExtent m_printable;
  int m_nOrientation = 1;
  unsigned m_nPagesEnded = 0;
  bool m_bHasPrinter = true;
  bool m_bFailCreateDC = false;
  bool m_bRefuseJob = false;
  unsigned m_nFailStartPage = 0;
  unsigned m_nCancelAfter = 0;
  std::vector<std::string> m_events;
};

} // namespace wyn
