// SPDX-License-Identifier: MIT
// The print loop: runs one print job of the view on a PrintTarget, page by
// page, the way the view's page contract expects (preparation, continue
// flag, two preparations per page, the drawing rectangle).
#pragma once

#include <string>

#include "draw/print_target.h"

namespace wyn {

class CWynPrintView;

enum class PrintOutcome {
  notPrepared, // the view declined the job (no printer, no bill): nothing printed
  refused,     // the device would not start the job
  completed,   // the job ran to its end (possibly with no page)
  aborted,     // a page failed or the user cancelled; the job was aborted
};

struct PrintJobResult {
  PrintOutcome outcome = PrintOutcome::notPrepared;
  unsigned nPages = 0;     // pages ended successfully
  std::string strMessage;  // "Could not start print job." when refused; why when aborted
  bool bCancelled = false; // aborted on the user's request
  // The job stopped at the last page of its range with pages still to come
  // (the connections list's 100-page limit).
  bool bRangeExhausted = false;
  // Then: the lines of the bill that were not printed.
  int nLinesLeftOver = 0;
};

// Runs the view's current report kind as one job on target. The view's
// OnPreparePrinting decides orientation and page range and may decline.
PrintJobResult RunPrintJob(CWynPrintView& view, PrintTarget& target, const std::string& strJobName);

} // namespace wyn
