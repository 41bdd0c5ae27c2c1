// SPDX-License-Identifier: MIT
// A statement of calendar years: for each month of a year, the totals its
// invoice prints and whether its bill adds up, and the year's sums as the
// invoices print them added up. Its text table, JSON and CSV forms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bill/bill.h"
#include "document/bill_json.h"
#include "document/month_check.h"

namespace wyn {

// The amounts of BillTotals in the order the statement lists them (the
// CSV's columns), with their JSON names, which are those of TotalsJson.
struct StatementAmount {
  const char* szKey;
  float BillTotals::*pAmount;
};
inline constexpr std::array<StatementAmount, 7> kStatementAmounts = {{
    {"connectionCharges", &BillTotals::fConnectionCharges},
    {"surcharge", &BillTotals::fSurcharge},
    {"vattableCharges", &BillTotals::fVattableCharges},
    {"nonVattableCharges", &BillTotals::fNonVattableCharges},
    {"subtotal", &BillTotals::fSubtotal},
    {"vat", &BillTotals::fVat},
    {"total", &BillTotals::fTotal},
}};

struct StatementMinutes {
  const char* szKey;
  int BillTotals::*pMinutes;
};
inline constexpr std::array<StatementMinutes, 3> kStatementMinutes = {{
    {"cheapMinutes", &BillTotals::nCheapMinutes},
    {"peakMinutes", &BillTotals::nPeakMinutes},
    {"internetMinutes", &BillTotals::nInternetMinutes},
}};

// An amount as the invoice prints it ("%.2f"), in whole pennies; false
// when that text is no amount of at most sixteen digits (infinite, not a
// number, or too large to add up exactly).
bool PenniesAsPrinted(float fAmount, int64_t* pPennies);
// Pennies as "%.2f" prints that many pounds: "-0.05", "1234.50".
std::string PenniesText(int64_t nPennies);

// A year's sum of one amount: the months' printed amounts added in whole
// pennies, so that it is exactly what a person adding up the invoices gets.
// When a month's amount prints as no penny count, the sum is that of the
// single-precision amounts instead (infinite or not a number), as no exact
// sum exists.
class CPrintedSum {
public:
  void Add(float fAmount);
  bool IsExact() const { return m_bExact; }
  int64_t GetPennies() const { return m_nPennies; }
  // As printed: PenniesText, or "%.2f" of the single-precision sum.
  std::string Text() const;
  // An exact sum as a number of pounds with at most two decimals (an
  // integer when whole), else MoneyJson of the single-precision sum.
  Json ToJson() const;

private:
  bool m_bExact = true;
  int64_t m_nPennies = 0;
  float m_fSum = 0.0f;
};

struct StatementMonth {
  int nMonth = 1;           // 1..12
  bool bPresent = false;    // a bill of this month was given and read
  std::string strPath;      // the bill as given (Windows-1252)
  BillTotals totals;        // what its invoice prints
  bool bAddsUp = true;      // what `check` decides
  int nFindings = 0;        // the findings of `check` that are not notes
};

struct StatementYear {
  int nYear = 0;
  std::array<StatementMonth, 12> months; // January to December
  std::array<int64_t, 3> nMinutes{};     // in kStatementMinutes order
  std::array<CPrintedSum, 7> sums;       // in kStatementAmounts order

  // The numbers of the months that are not present, in order.
  std::vector<int> Missing() const;
  // The numbers of the present months that do not add up, in order.
  std::vector<int> NotAddingUp() const;
  int FindingCount() const;
};

// The years of the months added so far, in order of year.
class CStatement {
public:
  // Adds the checked month (month.IsChecked()) opened from strPath to its
  // year. A month stated already is left as it is and false returned, with
  // the path it was stated from in *pStatedFrom.
  bool AddMonth(const std::string& strPath, const MonthCheck& month, std::string* pStatedFrom = nullptr);
  const std::vector<StatementYear>& GetYears() const { return m_years; }

private:
  std::vector<StatementYear> m_years;
};

// "Statement for 2013".
std::string StatementTitle(int nYear);

// One year as the "years" array of StatementJson holds it.
Json StatementYearJson(const StatementYear& year);
// {"years": [...]}.
Json StatementJson(const std::vector<StatementYear>& years);

// The CSV header, then a row per month and a "total" row per year; RFC 4180
// with CR LF line ends. Amounts as the invoice prints them.
std::string StatementCsv(const std::vector<StatementYear>& years);

// A table per year for a terminal: a line per month, a rule, the year's
// line, then the missing months and those that do not add up; years apart by
// a blank line. UTF-8.
std::string StatementText(const std::vector<StatementYear>& years);

// How a month stands, in words: "adds up", "does not add up (2 findings)",
// "missing".
std::string MonthCheckText(const StatementMonth& month);
// How the year stands, for its line: "all add up", "1 missing",
// "2 do not add up", "1 missing, 1 does not add up".
std::string YearCheckText(const StatementYear& year);
// The full names of the months numbered, apart by commas: "February, July".
std::string MonthListText(const std::vector<int>& months);

} // namespace wyn
