// The year graph: one stacked bar per month of the bill's calendar year,
// each read afresh from that month's files in the bill folder.
#include "view/wynprint_view.h"

#include <memory>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "document/wynprint_doc.h"
#include "reports/graph_frame.h"

namespace wyn {

namespace {

std::string Last(const std::string& text, size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

struct MonthMinutes {
  int nCheap = 0;
  int nPeak = 0;
  int nInternet = 0;
};

// Loads one month's bill text and archive into a bill that lives only for
// this call, so that one month's lines at most are held at a time.
MonthMinutes LoadMonthMinutes(const std::string& strBase, const CBillSettings& settings) {
  CBill bill;
  bill.m_pSettings = &settings;
  int textLoaded = 0, archiveLoaded = 0;
  try {
    textLoaded = bill.LoadFile(strBase + ".mbf", loadText);
    // The archive is read even for a subscriber without the internet
    // service; its minutes are then not counted.
    archiveLoaded = bill.LoadFile(strBase + ".iuf", loadArchive);
  } catch (const CTimeError&) {
    // A name that gives no month (the open bill's own month text was
    // unusable): nothing of this month can be shown.
    return {};
  }
  if (settings.m_bZanIPEnable == 0)
    archiveLoaded = 0;
  if (!textLoaded && !archiveLoaded)
    return {};

  BillTotals totals;
  bill.ComputeTotals(totals);
  if (bill.GetLineCount() == 0)
    return {};
  return {totals.nCheapMinutes, totals.nPeakMinutes, archiveLoaded ? totals.nInternetMinutes : 0};
}

} // namespace

void CWynPrintView::PrintYearGraph(CDC* pDC, CPrintInfo* pInfo) {
  const CBill* pBill = m_pDoc ? m_pDoc->m_pBill.get() : nullptr;
  if (!pBill || !pInfo || !m_pDoc->m_pSettings)
    return;
  const CBillSettings& settings = *m_pDoc->m_pSettings;

  // The months are always January to December of the bill's own year, named
  // by the last two digits of its month-and-year text.
  const std::string strMonthYear = pBill->GetMonthYearText();
  const std::string yy = Last(strMonthYear, 2);
  const std::string yyyy = Last(strMonthYear, 4);

  GraphColumns columns;
  columns.count = 12;
  for (int i = 0; i < 12; ++i) {
    const std::string strBase =
        settings.m_strPath + std::string(kMonthAbbreviations[i + 1]).substr(0, 3) + yy;
    const MonthMinutes m = LoadMonthMinutes(strBase, settings);
    columns.cheap[i] = m.nCheap;
    columns.peak[i] = m.nPeak;
    columns.internet[i] = m.nInternet;
  }

  DrawGraphFrame(
      pDC, pInfo->m_rectDraw, columns,
      [](int n) { return std::string(kMonthAbbreviations[n]); }, "Month", yyyy, settings);
}

} // namespace wyn
