// SPDX-License-Identifier: MIT
#include "document/year_statement.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "bill/calendar.h"
#include "platform/cp1252.h"
#include "platform/crt.h"

namespace wyn {

namespace {

// Sixteen digits of pennies, twelve times over, stay far inside int64_t.
constexpr size_t kMaxPennyDigits = 16;

// Plural(1, ...) gives "1 finding"; 0 and 2 take the plural: "0 findings", "2 findings".
std::string Plural(int n, const char* szOne, const char* szMany) {
  return std::to_string(n) + " " + (n == 1 ? szOne : szMany);
}

} // namespace

std::string MonthListText(const std::vector<int>& months) {
  std::string text;
  for (const int nMonth : months) {
    if (!text.empty())
      text += ", ";
    // The table is indexed by the month number as it is, not by the number less one; at() throws
    // std::out_of_range for a number past its end.
    text += kMonthNames.at(static_cast<size_t>(nMonth));
  }
  return text;
}

std::string YearCheckText(const StatementYear& year) {
  const size_t nMissing = year.Missing().size();
  const size_t nWrong = year.NotAddingUp().size();
  std::vector<std::string> parts;
  if (nMissing > 0)
    parts.push_back(std::to_string(nMissing) + " missing");
  if (nWrong > 0)
    parts.push_back(std::to_string(nWrong) + (nWrong == 1 ? " does" : " do") + " not add up");
  if (parts.empty())
    return "all add up";
  // At most two parts: 1 missing and 2 wrong give "1 missing, 2 do not add up".
  return parts.size() == 1 ? parts[0] : parts[0] + ", " + parts[1];
}

bool PenniesAsPrinted(float fAmount, int64_t* pPennies) {
  // The pennies come from the printed text, so that they match what the invoice shows rather than
  // a separate rounding of the float: 1234.5f prints "1234.50" and gives 123450.
  const std::string text = FormatC("%.2f", static_cast<double>(fAmount));
  size_t at = 0;
  const bool bNegative = !text.empty() && text[0] == '-';
  if (bNegative)
    ++at;
  const size_t dot = text.find('.', at);
  // Rejects text with no dot ("inf", "nan"), a dot with no digit before it, anything but exactly
  // two decimals, and more than sixteen digits before the dot.
  if (dot == std::string::npos || dot == at || text.size() != dot + 3 || dot - at > kMaxPennyDigits)
    return false;
  int64_t nPennies = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (i == dot)
      continue;
    if (text[i] < '0' || text[i] > '9')
      return false;
    // The dot is skipped, so "-0.05" reads the digits "005" as 5 and the sign then makes it -5.
    nPennies = nPennies * 10 + (text[i] - '0');
  }
  *pPennies = bNegative ? -nPennies : nPennies;
  return true;
}

std::string PenniesText(int64_t nPennies) {
  const bool bNegative = nPennies < 0;
  // The negation is done in unsigned arithmetic, so even the most negative int64_t has a
  // magnitude; -5 gives n = 5, then 5 / 100 = 0 and 5 % 100 = 5 print "-0.05".
  const uint64_t n = bNegative ? 0 - static_cast<uint64_t>(nPennies) : static_cast<uint64_t>(nPennies);
  return FormatC("%s%llu.%02llu", bNegative ? "-" : "", static_cast<unsigned long long>(n / 100),
                 static_cast<unsigned long long>(n % 100));
}

void CPrintedSum::Add(float fAmount) {
  // The single-precision sum is always kept, so that it can take over as soon as one amount gives
  // no penny count.
  m_fSum += fAmount;
  int64_t nPennies = 0;
  // Once one amount fails, m_bExact stays false for good: no later pennies are added, and Text and
  // ToJson use m_fSum from then on.
  if (m_bExact && PenniesAsPrinted(fAmount, &nPennies))
    m_nPennies += nPennies;
  else
    m_bExact = false;
}

std::string CPrintedSum::Text() const {
  return m_bExact ? PenniesText(m_nPennies) : FormatC("%.2f", static_cast<double>(m_fSum));
}

Json CPrintedSum::ToJson() const {
  if (!m_bExact)
    return MoneyJson(m_fSum);
  // Whole pounds become an integer in the JSON: 123400 pennies give 1234, and 123450 give the
  // double 1234.5.
  if (m_nPennies % 100 == 0)
    return m_nPennies / 100;
  // The nearest double to the decimal, which Json prints as that decimal.
  return static_cast<double>(m_nPennies) / 100.0;
}

std::vector<int> StatementYear::Missing() const {
  std::vector<int> out;
  for (const StatementMonth& m : months)
    if (!m.bPresent)
      out.push_back(m.nMonth);
  return out;
}

std::vector<int> StatementYear::NotAddingUp() const {
  std::vector<int> out;
  for (const StatementMonth& m : months)
    if (m.bPresent && !m.bAddsUp)
      out.push_back(m.nMonth);
  return out;
}

int StatementYear::FindingCount() const {
  int n = 0;
  for (const StatementMonth& m : months)
    n += m.bPresent ? m.nFindings : 0;
  return n;
}

bool CStatement::AddMonth(const std::string& strPath, const MonthCheck& month, std::string* pStatedFrom) {
  const LocalTime local = month.pBill->m_timeMonth.GetLocalTime();
  // m_years stays sorted by year: lower_bound finds the year or the place to insert it, so years
  // added in any order come out ascending.
  auto it = std::lower_bound(m_years.begin(), m_years.end(), local.nYear,
                             [](const StatementYear& y, int nYear) { return y.nYear < nYear; });
  if (it == m_years.end() || it->nYear != local.nYear) {
    StatementYear year;
    year.nYear = local.nYear;
    // A new year gets all twelve months numbered 1 to 12 and not present, so every output lists
    // each month, even one that never arrives.
    for (size_t i = 0; i < year.months.size(); ++i)
      year.months[i].nMonth = static_cast<int>(i) + 1;
    it = m_years.insert(it, std::move(year));
  }
  StatementYear& year = *it;
  // Month 1 to 12 becomes index 0 to 11; at() throws for any other month.
  StatementMonth& m = year.months.at(static_cast<size_t>(local.nMonth - 1));
  // A duplicate month keeps the first bill's path and figures; the second changes nothing.
  if (m.bPresent) {
    if (pStatedFrom)
      *pStatedFrom = m.strPath;
    return false;
  }
  m.bPresent = true;
  m.strPath = strPath;
  month.pBill->ComputeTotals(m.totals);
  m.bAddsUp = month.check.AddsUp();
  // Findings marked as notes are not counted.
  m.nFindings = static_cast<int>(std::count_if(month.check.findings.begin(), month.check.findings.end(),
                                               [](const CheckFinding& f) { return !f.bNote; }));
  // Added in month order whatever order the bills came in, so that the
  // single-precision sums of amounts that print no penny count do not
  // depend on it.
  year.nMinutes = {};
  year.sums = {};
  for (const StatementMonth& stated : year.months) {
    if (!stated.bPresent)
      continue;
    // Minutes are whole numbers summed in int64_t, so their order cannot change the result.
    for (size_t i = 0; i < kStatementMinutes.size(); ++i)
      year.nMinutes[i] += stated.totals.*kStatementMinutes[i].pMinutes;
    for (size_t i = 0; i < kStatementAmounts.size(); ++i)
      year.sums[i].Add(stated.totals.*kStatementAmounts[i].pAmount);
  }
  return true;
}

std::string StatementTitle(int nYear) { return "Statement for " + std::to_string(nYear); }

std::string MonthCheckText(const StatementMonth& month) {
  if (!month.bPresent)
    return "missing";
  if (month.bAddsUp)
    return "adds up";
  return "does not add up (" + Plural(month.nFindings, "finding", "findings") + ")";
}

Json StatementYearJson(const StatementYear& year) {
  // All twelve months are listed; an absent one carries only its number and present = false.
  Json months = Json::array();
  for (const StatementMonth& m : year.months) {
    Json j;
    j["month"] = m.nMonth;
    j["present"] = m.bPresent;
    if (m.bPresent) {
      j["path"] = FileNameToUtf8(m.strPath);
      j["totals"] = TotalsJson(m.totals);
      j["addsUp"] = m.bAddsUp;
      j["findings"] = m.nFindings;
    }
    months.push_back(std::move(j));
  }
  // The keys of TotalsJson, in its order.
  Json total = TotalsJson(BillTotals{});
  // Values are written over the empty totals by key, so the keys keep TotalsJson's order, and any
  // key of TotalsJson that neither table names keeps the value TotalsJson gives for empty totals.
  for (size_t i = 0; i < kStatementMinutes.size(); ++i)
    total[kStatementMinutes[i].szKey] = year.nMinutes[i];
  for (size_t i = 0; i < kStatementAmounts.size(); ++i)
    total[kStatementAmounts[i].szKey] = year.sums[i].ToJson();
  Json j;
  j["year"] = year.nYear;
  j["months"] = std::move(months);
  // The numbers of the absent months, as an array.
  j["missing"] = year.Missing();
  j["total"] = std::move(total);
  return j;
}

Json StatementJson(const std::vector<StatementYear>& years) {
  Json all = Json::array();
  for (const StatementYear& year : years)
    all.push_back(StatementYearJson(year));
  Json j;
  j["years"] = std::move(all);
  return j;
}

std::string StatementCsv(const std::vector<StatementYear>& years) {
  // Each field is appended on its own: GCC 12 warns falsely (-Wrestrict) of
  // the "," + std::string form.
  std::string csv = "year,month,present";
  // Each field is written with its comma in front, so only the first cell of a row is appended
  // without one.
  const auto field = [&csv](std::string_view text) {
    csv += ',';
    csv += text;
  };
  for (const StatementMinutes& minutes : kStatementMinutes)
    field(minutes.szKey);
  for (const StatementAmount& amount : kStatementAmounts)
    field(amount.szKey);
  csv += ",addsUp,findings\r\n";
  for (const StatementYear& year : years) {
    const std::string strYear = std::to_string(year.nYear);
    for (const StatementMonth& m : year.months) {
      csv += strYear;
      field(std::to_string(m.nMonth));
      // For an absent month every minute and amount cell is empty, and ",," below leaves addsUp
      // and findings empty, keeping all 15 columns.
      field(m.bPresent ? "true" : "false");
      for (const StatementMinutes& minutes : kStatementMinutes)
        field(m.bPresent ? std::to_string(m.totals.*minutes.pMinutes) : std::string());
      for (const StatementAmount& amount : kStatementAmounts)
        field(m.bPresent ? FormatC("%.2f", static_cast<double>(m.totals.*amount.pAmount)) : std::string());
      if (m.bPresent) {
        field(m.bAddsUp ? "true" : "false");
        field(std::to_string(m.nFindings));
      } else {
        csv += ",,";
      }
      csv += "\r\n";
    }
    // The year's row: its present column is left empty, its addsUp says
    // whether every present month adds up, its findings are all the months'.
    csv += strYear;
    // "total" takes the month column; the comma after it, together with the next field's own
    // comma, leaves the present column empty.
    csv += ",total,";
    for (const int64_t nMinutes : year.nMinutes)
      field(std::to_string(nMinutes));
    for (const CPrintedSum& sum : year.sums)
      field(sum.Text());
    field(year.NotAddingUp().empty() ? "true" : "false");
    field(std::to_string(year.FindingCount()));
    csv += "\r\n";
  }
  return csv;
}

std::string StatementText(const std::vector<StatementYear>& years) {
  // Column titles and widths; amounts and counts are right-aligned.
  static constexpr struct {
    const char* szTitle;
    int nWidth;
  } kColumns[] = {{"Cheap", 8},     {"Peak", 8},          {"Internet", 10}, {"Connection", 12},
                  {"Surcharge", 11}, {"Vattable", 10},     {"Non-vattable", 14}, {"Subtotal", 10},
                  {"VAT", 9},        {"Total", 10}};
  constexpr int kMonthWidth = 10;
  // The first cell is left-aligned in 10 characters; the check text follows after two spaces, and
  // only when it is not empty.
  const auto row = [&](const std::string& first, const std::vector<std::string>& cells, const std::string& last) {
    std::string line = FormatC("%-*s", kMonthWidth, first.c_str());
    for (size_t i = 0; i < cells.size(); ++i)
      line += FormatC("%*s", kColumns[i].nWidth, cells[i].c_str());
    if (!last.empty())
      line += "  " + last;
    return line + "\n";
  };
  std::vector<std::string> titles;
  for (const auto& column : kColumns)
    titles.push_back(column.szTitle);
  const std::string heading = row("Month", titles, "Check");

  std::string text;
  for (const StatementYear& year : years) {
    if (!text.empty())
      text += "\n";
    text += StatementTitle(year.nYear) + "\n" + heading;
    for (const StatementMonth& m : year.months) {
      const std::string name = kMonthNames.at(static_cast<size_t>(m.nMonth));
      if (!m.bPresent) {
        // A missing month prints only its name and "missing", with no cells.
        text += FormatC("%-*s", kMonthWidth, name.c_str()) + "missing\n";
        continue;
      }
      std::vector<std::string> cells;
      for (const StatementMinutes& field : kStatementMinutes)
        cells.push_back(std::to_string(m.totals.*field.pMinutes));
      for (const StatementAmount& field : kStatementAmounts)
        cells.push_back(FormatC("%.2f", static_cast<double>(m.totals.*field.pAmount)));
      text += row(name, cells, MonthCheckText(m));
    }
    // The rule is as long as the heading line without its line end.
    text += std::string(heading.size() - 1, '-') + "\n";
    std::vector<std::string> cells;
    for (const int64_t nMinutes : year.nMinutes)
      cells.push_back(std::to_string(nMinutes));
    for (const CPrintedSum& sum : year.sums)
      cells.push_back(sum.Text());
    // The year's line puts the year number where the month name goes.
    text += row(std::to_string(year.nYear), cells, YearCheckText(year));
    const std::vector<int> missing = year.Missing();
    if (!missing.empty())
      text += "Missing: " + MonthListText(missing) + "\n";
    const std::vector<int> wrong = year.NotAddingUp();
    if (!wrong.empty())
      text += "Does not add up: " + MonthListText(wrong) + " (wynprint-cli check tells why)\n";
  }
  return text;
}

} // namespace wyn
