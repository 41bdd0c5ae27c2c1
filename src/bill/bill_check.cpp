// SPDX-License-Identifier: MIT
#include "bill/bill_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "bill/calendar.h"
#include "bill/line_text.h"
#include "bill/summary_keywords.h"
#include "platform/cp1252.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

// ---- Money in whole pennies --------------------------------------------

// A value that is no finite number counts as nothing; the other findings
// still show the line it came from.
int64_t Pennies(double pounds) {
  if (!std::isfinite(pounds) || std::fabs(pounds) > 1e15)
    return 0;
  return std::llround(pounds * 100.0);
}

std::string PenniesText(int64_t pennies) {
  const int64_t whole = pennies < 0 ? -pennies : pennies;
  return FormatC("%s%lld.%02lld", pennies < 0 ? "-" : "", static_cast<long long>(whole / 100),
                 static_cast<long long>(whole % 100));
}

std::string MoneyText(float pounds) { return FormatC("%.2f", static_cast<double>(pounds)); }

// 17.5% of a subtotal in pennies, exactly: 7/40 of it, written with as many
// decimals as it needs beyond the second (at most five).
std::string VatOfText(int64_t subtotalPennies) {
  const int64_t scaled = subtotalPennies * 7 * 25; // in 1/100000 pounds
  const int64_t whole = scaled < 0 ? -scaled : scaled;
  std::string text = FormatC("%s%lld.%05lld", scaled < 0 ? "-" : "",
                             static_cast<long long>(whole / 100000),
                             static_cast<long long>(whole % 100000));
  while (text.size() > 3 && text.back() == '0' && text[text.size() - 3] != '.')
    text.pop_back();
  return text;
}

// ---- The stated amounts, as written in the text bill ---------------------

struct StatedAmount {
  bool bStated = false;
  std::string strName;     // the keyword, without its surrounding spaces
  float fRead = 0.0f;      // what the parser reads from the last columns
  std::optional<float> written; // the number the line ends in, when it is one
  std::string strWritten;
  int nLine = 0;           // line of the text bill, counted from 1

  float Value() const { return written ? *written : fRead; }
};

struct StatedAmounts {
  StatedAmount vattable, nonVattable, usage, surcharge, vat;
  bool bAny = false;

  StatedAmount& Slot(float CBill::*field) {
    if (field == &CBill::m_fVattableCharges)
      return vattable;
    if (field == &CBill::m_fNonVattableCharges)
      return nonVattable;
    if (field == &CBill::m_fUsageCharge)
      return usage;
    if (field == &CBill::m_fSurcharge)
      return surcharge;
    return vat;
  }
};

bool IsTokenDelimiter(char c) { return c == ' ' || c == ':' || c == '\t' || c == '\n'; }

// Token n (from 1) of the line split at runs of " :\t\n"; empty when missing.
std::string_view NthToken(std::string_view line, int n) {
  size_t i = 0;
  for (int k = 1;; ++k) {
    while (i < line.size() && IsTokenDelimiter(line[i]))
      ++i;
    if (i == line.size())
      return {};
    const size_t start = i;
    while (i < line.size() && !IsTokenDelimiter(line[i]))
      ++i;
    if (k == n)
      return line.substr(start, i - start);
  }
}

// The last word of the line when it is a plain decimal number ("12346.25",
// "-0.50"), as a summary amount is written.
std::optional<std::string_view> WrittenAmount(std::string_view line) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t end = line.size();
  while (end > 0 && isSpace(line[end - 1]))
    --end;
  size_t start = end;
  while (start > 0 && !isSpace(line[start - 1]))
    --start;
  const std::string_view word = line.substr(start, end - start);
  size_t i = 0;
  if (i < word.size() && (word[i] == '-' || word[i] == '+'))
    ++i;
  size_t nDigits = 0;
  bool bPoint = false;
  for (; i < word.size(); ++i) {
    if (word[i] >= '0' && word[i] <= '9')
      ++nDigits;
    else if (word[i] == '.' && !bPoint)
      bPoint = true;
    else
      return std::nullopt;
  }
  if (nDigits == 0)
    return std::nullopt;
  return word;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// Goes through the text bill as the parser does, in the same pieces and with
// the same order of tests, so that exactly the summary lines it reads are
// seen, and keeps each amount both as the parser reads it and as written.
StatedAmounts ScanStatedAmounts(std::string_view text, int nBillMonth) {
  StatedAmounts amounts;
  bool bNoNicknameYet = true;
  int nAddressLines = 0;
  int nLine = 0;
  bool bLineStart = true;
  const auto reader = std::make_unique<CTextReader>(text);
  std::string piece;
  while (reader->ReadString(piece)) {
    // A piece that starts a line gives the line number; the later pieces of
    // a long line keep it.
    if (bLineStart)
      ++nLine;
    bLineStart = !piece.empty() && piece.back() == '\n';
    const std::string_view line = piece;
    const auto found = [line](std::string_view what) {
      const size_t p = line.find(what);
      return p == std::string_view::npos ? -1L : static_cast<long>(p);
    };

    if (found("admin program") > 0)
      continue;
    if (found("Zan Nickname:") >= 0 || found("ZAN Nickname:") >= 0) {
      bNoNicknameYet = false;
      continue;
    }
    if (bNoNicknameYet && found(" | ") > 0 && nAddressLines < 5) {
      ++nAddressLines;
      continue;
    }
    if (found("|") > 0 && nAddressLines < 5) {
      ++nAddressLines;
      continue;
    }
    const std::string_view tail = line.size() > 3 ? line.substr(line.size() - 3) : line;
    if (tail.find(" *") != std::string_view::npos || tail.find(" !") != std::string_view::npos)
      continue;
    if (CBill::DayOfWeekIndex(NthToken(line, 1)) > 0) {
      if (MonthFromName(NthToken(line, 3)) != nBillMonth)
        break; // the parser reads no further
      continue;
    }
    for (const SummaryKeyword& keyword : kSummaryKeywords) {
      if (found(keyword.text) <= 0)
        continue;
      StatedAmount& amount = amounts.Slot(keyword.field);
      amount.bStated = true;
      amount.strName = std::string(Trimmed(keyword.text));
      amount.nLine = nLine;
      const std::string_view last =
          line.size() > kSummaryAmountChars ? line.substr(line.size() - kSummaryAmountChars) : line;
      amount.fRead = static_cast<float>(AtoF(last));
      amount.written.reset();
      amount.strWritten.clear();
      if (const auto word = WrittenAmount(line)) {
        amount.written = static_cast<float>(AtoF(*word));
        amount.strWritten = std::string(*word);
      }
      amounts.bAny = true;
      break;
    }
  }
  return amounts;
}

// ---- Texts ------------------------------------------------------------------

// The text decoded as strict UTF-8 and written back in Windows-1252 ('?' for
// what the code page lacks), when it holds at least one multi-byte sequence
// and nothing that is not UTF-8: what the writer of the text meant.
std::optional<std::string> MeantText(std::string_view text) {
  const bool bMultiByte = std::any_of(text.begin(), text.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::string meant;
  if (!bMultiByte || !Utf8ToCp1252(text, meant))
    return std::nullopt;
  return meant;
}

std::optional<LocalTime> LocalOf(const CTime& time) {
  try {
    return time.GetLocalTime();
  } catch (const CTimeError&) {
    return std::nullopt;
  }
}

std::string WhereText(const CBillLine& line, int nIndex) {
  const auto lt = LocalOf(line.m_time);
  if (!lt)
    return FormatC("line %d", nIndex + 1);
  if (line.m_nKind == kindInternetTotal)
    return std::string(Trimmed(MonthTotalDateText(*lt)));
  return LineDateText(*lt) + " " + LineTimeText(*lt);
}

// "21:55", or "21:55:22" when seconds matter; with the date in front when the
// moment falls on another day than reference.
std::string MomentText(const CTime& time, const std::optional<LocalTime>& reference, bool bSeconds) {
  const auto lt = LocalOf(time);
  if (!lt)
    return FormatC("%lld s", static_cast<long long>(time.GetTime()));
  std::string text = bSeconds ? FormatC("%02i:%02i:%02i", lt->nHour, lt->nMinute, lt->nSecond)
                              : LineTimeText(*lt);
  if (!reference || reference->nYear != lt->nYear || reference->nMonth != lt->nMonth ||
      reference->nDay != lt->nDay)
    text = LineDateText(*lt) + " " + text;
  return text;
}

bool IsConnection(int nKind) {
  return nKind == kindCheap || nKind == kindPeak || nKind == kindInternet;
}

bool IsCharged(int nKind) { return IsConnection(nKind) || nKind == kindInternetTotal; }

std::string DurationAndCost(const CBillLine& line) {
  return LineDurationText(line.m_span) + " " + MoneyText(line.m_fCost);
}

CheckFinding Finding(CheckKind nKind, std::string strWhere, CheckFigure first, CheckFigure second,
                     std::string strMessage, int nLine = -1) {
  CheckFinding f;
  f.nKind = nKind;
  f.strWhere = std::move(strWhere);
  f.first = std::move(first);
  f.second = std::move(second);
  f.strMessage = std::move(strMessage);
  f.nLine = nLine;
  return f;
}

// ---- The checks -------------------------------------------------------------

void CheckAmounts(const CBill& bill, const StatedAmounts& stated, bool bComputed,
                  const BillTotals& totals, BillCheck& check) {
  for (const StatedAmount* amount :
       {&stated.usage, &stated.vattable, &stated.surcharge, &stated.vat, &stated.nonVattable}) {
    if (amount->bStated && amount->written && *amount->written != amount->fRead)
      check.findings.push_back(Finding(
          checkMisreadAmount, amount->strName, {"written", amount->strWritten},
          {"read", MoneyText(amount->fRead)},
          FormatC("line %d: only the last %zu columns are read, so the amount must fit in them, "
                  "right-aligned",
                  amount->nLine, kSummaryAmountChars - 1)));
  }

  int64_t lines = 0;
  for (const auto& line : *bill.m_pLines)
    if (line && (line->m_nKind == kindCheap || line->m_nKind == kindPeak))
      lines += Pennies(line->m_fCost);
  const int64_t usage = Pennies(stated.usage.Value());
  if (usage != lines)
    check.findings.push_back(
        Finding(checkUsageCharge, "Usage Charge",
                {"stated", stated.usage.bStated ? PenniesText(usage) : "none"},
                {"lines", PenniesText(lines)},
                "the usage charge is not the sum of the cheap and peak lines"));

  const int64_t subtotal = usage + Pennies(stated.vattable.Value()) + Pennies(stated.surcharge.Value());
  const int64_t vat = Pennies(stated.vat.Value());
  const int64_t nonVattable = Pennies(stated.nonVattable.Value());
  if (bComputed) {
    CheckFinding note = Finding(checkVat, "VAT", {"text bill", PenniesText(vat)},
                                {"invoice", MoneyText(totals.fVat)},
                                "with internet use the invoice prints its own VAT, so this "
                                "difference is no fault of the bill");
    note.bNote = true;
    check.findings.push_back(std::move(note));
  } else if (std::llabs(40 * vat - 7 * subtotal) > 20) {
    // |vat - 0.175 x subtotal| above half a penny, in whole numbers.
    check.findings.push_back(Finding(checkVat, "VAT", {"stated", PenniesText(vat)},
                                     {"17.5% of " + PenniesText(subtotal) + " =", VatOfText(subtotal)},
                                     "the VAT is not 17.5% of usage charge, vattable charges "
                                     "and surcharge, rounded to the penny"));
  }

  const int64_t statedTotal = subtotal + vat + nonVattable;
  const int64_t invoiceTotal = Pennies(AtoF(check.strInvoiceTotal));
  if (bComputed) {
    CheckFinding note = Finding(checkTotal, "Total", {"invoice", check.strInvoiceTotal},
                                {"stated amounts", PenniesText(statedTotal)},
                                "with internet use the invoice adds the internet charges and "
                                "computes its own surcharge and VAT");
    note.bNote = true;
    check.findings.push_back(std::move(note));
  } else if (statedTotal != invoiceTotal) {
    check.findings.push_back(Finding(checkTotal, "Total", {"invoice", check.strInvoiceTotal},
                                     {"stated amounts", PenniesText(statedTotal)},
                                     "the invoice's total is not what the stated amounts add up to"));
  }
}

void CheckLines(const CBill& bill, const BillCheckInput& input, BillCheck& check) {
  const LineArray& lines = *bill.m_pLines;
  const int nCount = static_cast<int>(lines.size());
  std::vector<std::vector<CheckFinding>> perLine(static_cast<size_t>(nCount));
  const auto add = [&perLine](int nIndex, CheckFinding finding) {
    finding.nLine = nIndex;
    perLine[static_cast<size_t>(nIndex)].push_back(std::move(finding));
  };
  const auto billTime = LocalOf(bill.m_timeMonth);

  // Duplicated usage lines: the provider charged the same connection twice.
  std::map<int64_t, int> firstAt;
  for (int i = 0; i < nCount; ++i) {
    const CBillLine* line = lines[static_cast<size_t>(i)].get();
    if (!line || (line->m_nKind != kindCheap && line->m_nKind != kindPeak))
      continue;
    const auto [it, bNew] = firstAt.emplace(line->m_time.GetTime(), i);
    if (!bNew) {
      const CBillLine& first = *lines[static_cast<size_t>(it->second)];
      add(i, Finding(checkDuplicateStart, WhereText(*line, i), {"first", DurationAndCost(first)},
                     {"again", DurationAndCost(*line)},
                     "two usage lines start at the same time: " + first.m_strText + " and " +
                         line->m_strText));
    }
  }

  // Overlaps: one modem cannot hold two connections at once. Connections of
  // one description in order of their start.
  std::vector<int> order;
  for (int i = 0; i < nCount; ++i)
    if (lines[static_cast<size_t>(i)] && IsConnection(lines[static_cast<size_t>(i)]->m_nKind))
      order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&lines](int a, int b) {
    return lines[static_cast<size_t>(a)]->m_time < lines[static_cast<size_t>(b)]->m_time;
  });
  std::map<std::string, int> previousOf;
  for (const int i : order) {
    const CBillLine& line = *lines[static_cast<size_t>(i)];
    const auto [it, bNew] = previousOf.emplace(line.m_strText, i);
    if (bNew)
      continue;
    const CBillLine& previous = *lines[static_cast<size_t>(it->second)];
    it->second = i;
    const bool bDuplicate = previous.m_time == line.m_time &&
                            (previous.m_nKind == kindCheap || previous.m_nKind == kindPeak) &&
                            (line.m_nKind == kindCheap || line.m_nKind == kindPeak);
    const int64_t previousEnd = previous.m_time.GetTime() + previous.m_span.GetTotalSeconds();
    if (bDuplicate || line.m_time.GetTime() >= previousEnd)
      continue;
    const auto start = LocalOf(line.m_time);
    const bool bSeconds = line.m_time.GetTime() % 60 != 0 || previousEnd % 60 != 0;
    add(i, Finding(checkOverlap, WhereText(line, i), {"starts", MomentText(line.m_time, start, bSeconds)},
                   {"previous ends", MomentText(CTime(previousEnd), start, bSeconds)},
                   "the connection starts before the previous " + line.m_strText +
                       " connection has ended"));
  }

  for (int i = 0; i < nCount; ++i) {
    const CBillLine* line = lines[static_cast<size_t>(i)].get();
    if (!line)
      continue;
    const auto lt = LocalOf(line->m_time);
    if (lt && billTime && lt->nYear != billTime->nYear)
      add(i, Finding(checkOtherYear, WhereText(*line, i), {"year", FormatC("%d", lt->nYear)},
                     {"bill", FormatC("%d", billTime->nYear)},
                     "the line is dated in another year than the bill; the bill compares only "
                     "the month"));
    if (IsCharged(line->m_nKind) && line->m_fCost < 0.0f)
      add(i, Finding(checkNegativeCost, WhereText(*line, i), {"cost", MoneyText(line->m_fCost)},
                     {"duration", LineDurationText(line->m_span)},
                     "a connection with a negative cost"));
    if (IsCharged(line->m_nKind) && line->m_span.GetTotalSeconds() == 0 && line->m_fCost != 0.0f)
      add(i, Finding(checkCostWithoutDuration, WhereText(*line, i),
                     {"duration", LineDurationText(line->m_span)}, {"cost", MoneyText(line->m_fCost)},
                     "a connection of no duration is charged"));
    if (const auto meant = MeantText(line->m_strText))
      add(i, Finding(checkUtf8Text, WhereText(*line, i), {"prints", line->m_strText},
                     {"meant", *meant},
                     "the text is UTF-8, but bills are Windows-1252: it prints garbled"));
  }

  // The text bill's internet lines kept the archive out; the two should
  // still tell of the same connections.
  std::vector<CheckFinding> archiveOnly;
  if (input.pArchiveLines) {
    std::map<int64_t, const CBillLine*> archived;
    for (const auto& line : *input.pArchiveLines)
      if (line && line->m_nKind == kindInternet)
        archived.emplace(line->m_time.GetTime(), line.get());
    std::map<int64_t, int> texted;
    for (int i = 0; i < nCount; ++i) {
      const CBillLine* line = lines[static_cast<size_t>(i)].get();
      if (!line || line->m_nKind != kindInternet)
        continue;
      texted.emplace(line->m_time.GetTime(), i);
      const auto it = archived.find(line->m_time.GetTime());
      if (it == archived.end())
        add(i, Finding(checkArchiveDiffers, WhereText(*line, i), {"text", DurationAndCost(*line)},
                       {"archive", "none"}, "the archive has no connection starting then"));
      else if (it->second->m_span != line->m_span ||
               Pennies(it->second->m_fCost) != Pennies(line->m_fCost))
        add(i, Finding(checkArchiveDiffers, WhereText(*line, i), {"text", DurationAndCost(*line)},
                       {"archive", DurationAndCost(*it->second)},
                       "the text bill and the archive disagree on this connection"));
    }
    for (const auto& [time, line] : archived)
      if (!texted.contains(time))
        archiveOnly.push_back(Finding(checkArchiveDiffers, WhereText(*line, -1), {"text", "none"},
                                      {"archive", DurationAndCost(*line)},
                                      "the text bill has no internet line starting then"));
  }

  for (auto& found : perLine)
    for (auto& finding : found)
      check.findings.push_back(std::move(finding));
  for (auto& finding : archiveOnly)
    check.findings.push_back(std::move(finding));
}

void CheckHeaderTexts(const CBill& bill, BillCheck& check) {
  const auto checkText = [&check](const std::string& where, const std::string& text) {
    if (const auto meant = MeantText(text))
      check.findings.push_back(Finding(checkUtf8Text, where, {"prints", text}, {"meant", *meant},
                                       "the text is UTF-8, but bills are Windows-1252: it "
                                       "prints garbled"));
  };
  for (size_t i = 0; i < bill.m_strAddress.size(); ++i)
    checkText(FormatC("Address line %zu", i + 1), bill.m_strAddress[i]);
  checkText("Nickname", bill.m_strNickname);
}

} // namespace

const char* CheckKindName(CheckKind nKind) {
  switch (nKind) {
  case checkMisreadAmount:
    return "misread-amount";
  case checkUsageCharge:
    return "usage-charge";
  case checkVat:
    return "vat";
  case checkTotal:
    return "total";
  case checkDuplicateStart:
    return "duplicate-start";
  case checkOverlap:
    return "overlap";
  case checkOtherYear:
    return "other-year";
  case checkNegativeCost:
    return "negative-cost";
  case checkCostWithoutDuration:
    return "cost-without-duration";
  case checkArchiveDiffers:
    return "archive-differs";
  case checkUtf8Text:
    return "utf8-text";
  }
  return "unknown";
}

bool BillCheck::AddsUp() const {
  return std::all_of(findings.begin(), findings.end(),
                     [](const CheckFinding& f) { return f.bNote; });
}

BillCheck CheckBill(const CBill& bill, const BillCheckInput& input) {
  BillCheck check;
  BillTotals totals;
  bill.ComputeTotals(totals);
  check.strInvoiceTotal = MoneyText(totals.fTotal);
  check.bComputedMode = bill.ComputesCharges();

  const auto billTime = LocalOf(bill.m_timeMonth);
  const StatedAmounts stated = ScanStatedAmounts(input.textBill, billTime ? billTime->nMonth : -1);
  check.bAmountsStated = stated.bAny;
  if (stated.bAny)
    CheckAmounts(bill, stated, check.bComputedMode, totals, check);
  CheckHeaderTexts(bill, check);
  CheckLines(bill, input, check);
  return check;
}

} // namespace wyn
