// SPDX-License-Identifier: MIT
// The record of one print job, as the print loop hands it to the view.
#pragma once

#include <cstdint>

#include "draw/dc.h"
#include "draw/print_target.h"

namespace wyn {

// The page range of a job (16-bit unsigned like the printer dialog's record).
struct PrintPageRange {
  uint16_t nFromPage = 0;
  uint16_t nToPage = 0;
  uint16_t nMinPage = 1;
  uint16_t nMaxPage = 0xFFFF; // open length
};

struct CPrintInfo {
  PrintPageRange m_pd;
  int m_nOrientation = DMORIENT_PORTRAIT; // written by OnPreparePrinting
  bool m_bContinuePrinting = true;
  unsigned m_nCurPage = 1;
  CRect m_rectDraw; // printable page in logical units, set before each page
};

} // namespace wyn
