// SPDX-License-Identifier: MIT
#include "draw/print_target.h"

namespace wyn {

// Records into the internal buffer, which GetTrace returns; orientation starts at 1 from the
// member initializer.
CRecordingPrintTarget::CRecordingPrintTarget(PageExtent printablePortrait)
    : m_printable(printablePortrait) {}

CRecordingPrintTarget::CRecordingPrintTarget(std::ostream& out, PageExtent printablePortrait)
    : m_dc(out), m_printable(printablePortrait) {}

void CRecordingPrintTarget::SetOrientation(int nOrientation) {
  m_nOrientation = nOrientation;
  m_events.push_back("orientation " + std::to_string(nOrientation));
}

PageExtent CRecordingPrintTarget::PrintableArea(int nOrientation) const {
  // Landscape swaps the portrait extent's sides, so a 2000 × 2870 area becomes 2870 × 2000; every
  // other value, including unknown ones, gets the portrait extent.
  return nOrientation == DMORIENT_LANDSCAPE ? PageExtent{m_printable.cy, m_printable.cx}
                                            : m_printable;
}

bool CRecordingPrintTarget::CreateDC() {
  m_events.push_back("createdc");
  return !m_bFailCreateDC;
}

bool CRecordingPrintTarget::StartJob(const std::string& strJobName) {
  m_events.push_back("startjob " + strJobName);
  // Clearing the ended-page count makes SetCancelAfterPages count per job, so a reused target does
  // not cancel the next job at once.
  m_nPagesEnded = 0;
  return !m_bRefuseJob;
}

bool CRecordingPrintTarget::StartPage(unsigned nPage) {
  m_events.push_back("startpage " + std::to_string(nPage));
  // The event is logged before this check, so a refused page shows in GetEvents but gets no page
  // record in the trace.
  if (nPage == m_nFailStartPage)
    return false;
  const PageExtent area = PrintableArea(m_nOrientation);
  // The rectangle's bottom is -cy: drawing coordinates run from 0 at the top down to -cy at the
  // bottom of the printable area.
  m_dc.StartPage(static_cast<int>(nPage), CRect{0, 0, area.cx, -area.cy});
  return true;
}

bool CRecordingPrintTarget::EndPage() {
  m_events.push_back("endpage");
  ++m_nPagesEnded;
  return true;
}

bool CRecordingPrintTarget::EndJob() {
  m_events.push_back("endjob");
  return true;
}

void CRecordingPrintTarget::AbortJob() { m_events.push_back("abort"); }

bool CRecordingPrintTarget::CancelRequested() {
  // With N set, the job stops once N pages have ended; for N = 2 this is false after the first
  // EndPage and true after the second.
  return m_nCancelAfter != 0 && m_nPagesEnded >= m_nCancelAfter;
}

} // namespace wyn
