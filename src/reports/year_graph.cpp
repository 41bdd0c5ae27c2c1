// SPDX-License-Identifier: MIT
#include "reports/year_graph.h"

#include <memory>

#include "bill/bill.h"
#include "bill/calendar.h"
#include "reports/graph_frame.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

constexpr int kMonthsInYear = 12;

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

std::vector<std::string> YearGraphMonthBases(const CBill& bill, const CBillSettings& settings) {
  // The months are always January to December of the bill's own year, named
  // by the last two digits of its month-and-year text.
  const std::string yy = Last(bill.GetMonthYearText(), 2);
  std::vector<std::string> bases;
  for (int i = 0; i < kMonthsInYear; ++i)
    bases.push_back(settings.m_strPath + std::string(kMonthAbbreviations[i + 1]).substr(0, 3) + yy);
  return bases;
}

void DrawYearGraph(CDC& dc, const ReportContext& ctx) {
  const CBill* pBill = &ctx.bill;
  const CBillSettings& settings = ctx.settings;
  const std::string yyyy = Last(pBill->GetMonthYearText(), 4);
  const std::vector<std::string> bases = YearGraphMonthBases(*pBill, settings);

  GraphColumns columns;
  columns.count = kMonthsInYear;
  for (int i = 0; i < kMonthsInYear; ++i) {
    const MonthMinutes m = LoadMonthMinutes(bases[i], settings);
    columns.cheap[i] = m.nCheap;
    columns.peak[i] = m.nPeak;
    columns.internet[i] = m.nInternet;
  }

  DrawGraphFrame(
      &dc, ctx.rectDraw, columns,
      [](int n) { return std::string(kMonthAbbreviations[n]); }, "Month", yyyy, settings);
}

} // namespace wyn
