// SPDX-License-Identifier: MIT
#include "document/bill_json.h"

#include <cmath>
#include <cstdio>

#include "platform/cp1252.h"
#include "platform/crt.h"

namespace wyn {

namespace {

using json = Json;

json Text(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

json Color(COLORREF c) { return json::array({GetRValue(c), GetGValue(c), GetBValue(c)}); }

template <class T> json OptionalBool(const std::optional<T>& v) {
  return v ? json(static_cast<bool>(*v)) : json(nullptr);
}

} // namespace

json MoneyJson(float value) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  // Parsing the "%.9g" text keeps its value exactly and prints integers
  // without a fraction, as "%.9g" does.
  return json::parse(FormatC("%.9g", static_cast<double>(value)));
}

json BillJson(const std::string& path, const OpenResult& result, const CBill& bill) {
  json j;
  j["path"] = Text(path);
  j["textLoaded"] = OptionalBool(result.textLoaded);
  j["archiveLoaded"] = OptionalBool(result.archiveLoaded);
  j["archiveError"] = result.archiveCause == ArchiveCause::none
                          ? json(nullptr)
                          : json(ArchiveCauseName(result.archiveCause));
  j["month"] = bill.m_timeMonth.GetTime();
  j["monthYearText"] = Text(bill.GetMonthYearText());
  j["daysInMonth"] = bill.GetDaysInMonth();
  j["forumsDownloaded"] = Text(bill.m_strForumsDownloaded);
  j["internetDownloaded"] = Text(bill.m_strInternetDownloaded);
  json address = json::array();
  for (const std::string& line : bill.m_strAddress)
    address.push_back(Text(line));
  j["address"] = std::move(address);
  j["nickname"] = Text(bill.m_strNickname);
  j["vattableCharges"] = MoneyJson(bill.m_fVattableCharges);
  j["nonVattableCharges"] = MoneyJson(bill.m_fNonVattableCharges);
  j["usageCharge"] = MoneyJson(bill.m_fUsageCharge);
  j["internetCharges"] = MoneyJson(bill.m_fInternetCharges);
  j["surcharge"] = MoneyJson(bill.m_fSurcharge);
  j["vat"] = MoneyJson(bill.m_fVat);
  j["hasInternetTotal"] = bill.m_bHasInternetTotal;
  j["hasInternetLines"] = bill.m_bHasInternetLines;

  json lines = json::array();
  for (const auto& line : *bill.m_pLines) {
    lines.push_back({{"time", line->m_time.GetTime()},
                     {"span", line->m_span.GetTotalSeconds()},
                     {"kind", line->m_nKind},
                     {"cost", MoneyJson(line->m_fCost)},
                     {"text", Text(line->m_strText)}});
  }
  j["lines"] = std::move(lines);

  json days = json::array();
  const auto perDay = bill.GetAllDayMinutes();
  for (int d = 1; d <= bill.GetDaysInMonth(); ++d) {
    days.push_back({{"cheap", perDay[d].nCheap},
                    {"peak", perDay[d].nPeak},
                    {"internet", perDay[d].nInternet}});
  }
  j["days"] = std::move(days);

  BillTotals t;
  bill.ComputeTotals(t);
  j["totals"] = {{"cheapMinutes", t.nCheapMinutes},
                 {"peakMinutes", t.nPeakMinutes},
                 {"internetMinutes", t.nInternetMinutes},
                 {"vattableCharges", MoneyJson(t.fVattableCharges)},
                 {"nonVattableCharges", MoneyJson(t.fNonVattableCharges)},
                 {"connectionCharges", MoneyJson(t.fConnectionCharges)},
                 {"surcharge", MoneyJson(t.fSurcharge)},
                 {"subtotal", MoneyJson(t.fSubtotal)},
                 {"vat", MoneyJson(t.fVat)},
                 {"total", MoneyJson(t.fTotal)}};
  return j;
}

std::string BillJsonText(const std::string& path, const OpenResult& result, const CBill& bill) {
  return BillJson(path, result, bill).dump(2) + "\n";
}

json MonthCheckJson(const std::string& path, const MonthCheck& month) {
  const BillCheck& check = month.check;
  json j;
  j["path"] = Text(path);
  j["month"] = Text(month.pBill->GetMonthYearText());
  j["mode"] = check.bComputedMode ? "computed" : "file";
  j["amountsStated"] = check.bAmountsStated;
  j["invoiceTotal"] = check.strInvoiceTotal;
  j["addsUp"] = check.AddsUp();
  json findings = json::array();
  for (const CheckFinding& f : check.findings) {
    findings.push_back({{"kind", CheckKindName(f.nKind)},
                        {"note", f.bNote},
                        {"where", Text(f.strWhere)},
                        {"line", f.nLine >= 0 ? json(f.nLine) : json(nullptr)},
                        {"figures", json::array({{{"name", Text(f.first.strName)},
                                                  {"value", Text(f.first.strValue)}},
                                                 {{"name", Text(f.second.strName)},
                                                  {"value", Text(f.second.strValue)}}})},
                        {"message", Text(f.strMessage)}});
  }
  j["findings"] = std::move(findings);
  return j;
}

json SettingsJson(const CBillSettings& s) {
  json j;
  j["path"] = Text(s.m_strPath);
  j["readme"] = s.m_nReadme;
  j["colors"] = {{"background", Color(s.m_clrBackground)}, {"axis", Color(s.m_clrAxis)},
                 {"xLabel", Color(s.m_clrXLabel)},         {"yLabel", Color(s.m_clrYLabel)},
                 {"peak", Color(s.m_clrPeak)},             {"cheap", Color(s.m_clrCheap)},
                 {"zanIP", Color(s.m_clrZanIP)},           {"average", Color(s.m_clrAverage)}};
  j["markAverage"] = s.m_nMarkAverage;
  j["autoEnable"] = s.m_bAutoEnable;
  j["autoInform"] = s.m_bAutoInform;
  j["autoCollect"] = s.m_bAutoCollect;
  j["autoLast"] = s.m_timeAutoLast.GetTime();
  j["zanIPEnable"] = s.m_bZanIPEnable;
  j["zanIPShowGetInfo"] = s.m_bZanIPShowGetInfo;
  j["zanIPStart"] = s.m_timeZanIPStart.GetTime();
  return j;
}

} // namespace wyn
