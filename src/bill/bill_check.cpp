// SPDX-License-Identifier: MIT
#include "bill/bill_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <optional>

#include "bill/calendar.h"
#include "bill/line_text.h"
#include "bill/summary_keywords.h"
#include "platform/cp1252.h"
#include "platform/crt.h"
#include "settings/bill_settings.h"

namespace wyn {

namespace {

// ---- Money in whole pennies --------------------------------------------

// A value that is no finite number counts as nothing; the other findings
// still show the line it came from.
int64_t Pennies(double pounds) {
  // Values beyond 1e15 pounds also count as nothing. This keeps pounds × 100 far inside the range
  // llround returns. For example, 12.34 becomes 1234.
  if (!std::isfinite(pounds) || std::fabs(pounds) > 1e15)
    return 0;
  return std::llround(pounds * 100.0);
}

std::string PenniesText(int64_t pennies) {
  // The sign is written apart from the magnitude, so -5 pennies prints as "-0.05" and not as a
  // negative digit after the point.
  const int64_t whole = pennies < 0 ? -pennies : pennies;
  return FormatC("%s%lld.%02lld", pennies < 0 ? "-" : "", static_cast<long long>(whole / 100),
                 static_cast<long long>(whole % 100));
}

std::string MoneyText(float pounds) { return FormatC("%.2f", static_cast<double>(pounds)); }

// 17.5% of a subtotal in pennies, exactly: 7/40 of it, written with as many
// decimals as it needs beyond the second (at most five).
std::string VatOfText(int64_t subtotalPennies) {
  // 17.5% of p pennies is 175 × p / 100000 pounds, and 7 × 25 is that 175. For example, 1001
  // pennies gives 175175, which is "1.75175". 1000 pennies gives "1.75000", which the loop trims
  // to "1.75".
  const int64_t scaled = subtotalPennies * 7 * 25; // in 1/100000 pounds
  const int64_t whole = scaled < 0 ? -scaled : scaled;
  std::string text = FormatC("%s%lld.%05lld", scaled < 0 ? "-" : "",
                             static_cast<long long>(whole / 100000),
                             static_cast<long long>(whole % 100000));
  // Trailing zeros are dropped while more than two decimals remain. The test on the third
  // character from the end stops at two, so "1.70000" ends as "1.70".
  while (text.size() > 3 && text.back() == '0' && text[text.size() - 3] != '.')
    text.pop_back();
  return text;
}

// ---- The stated amounts, as written in the text bill ---------------------

struct StatedAmount {
  bool bStated = false;
  std::string strName;     // the keyword, without its surrounding spaces
  float fRead = 0.0f;      // what the parser read from the last columns
  std::optional<float> written; // the number the line ends in, when it is a plain one
  std::string strWritten;  // the line's last word
  int nLine = 0;           // line of the text bill, counted from 1

  // A plain number written on the line wins over the parser's reading. Without one, the value the
  // bill holds is used.
  float Value() const { return written ? *written : fRead; }
};

struct StatedAmounts {
  StatedAmount vattable, nonVattable, usage, surcharge, vat;
  bool bAny = false;

  // The amount is chosen by comparing pointers to CBill members. Any field not listed falls to the
  // VAT slot.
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

// The last word of the line, where a summary amount is written.
std::string_view LastWord(std::string_view line) {
  // Trailing whitespace is skipped first, then the word runs back to the previous whitespace. An
  // empty or all-space line gives an empty view.
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t end = line.size();
  while (end > 0 && isSpace(line[end - 1]))
    --end;
  size_t start = end;
  while (start > 0 && !isSpace(line[start - 1]))
    --start;
  return line.substr(start, end - start);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

// Each amount from the summary line the parser last read it from: the value
// the bill holds, and the number written at the end of the line.
StatedAmounts StatedFromNotes(const CBill& bill, const TextBillNotes& notes) {
  // notes.stated is indexed like kSummaryKeywords. Several keywords can map to one slot through
  // Slot, and then the one met on the highest line wins. On an equal line, the later keyword wins.
  // nLine 0 means the keyword was never met.
  StatedAmounts amounts;
  for (size_t k = 0; k < kSummaryKeywords.size(); ++k) {
    const TextBillNotes::StatedLine& line = notes.stated[k];
    const SummaryKeyword& keyword = kSummaryKeywords[k];
    StatedAmount& amount = amounts.Slot(keyword.field);
    if (line.nLine == 0 || line.nLine < amount.nLine)
      continue; // a later line of the same amount is the one the bill keeps
    amount.bStated = true;
    amount.strName = std::string(Trimmed(keyword.text));
    amount.nLine = line.nLine;
    // fRead is the value the bill ended up holding for that field. It is the same for every
    // keyword of the slot, not a reading of this line alone.
    amount.fRead = bill.*keyword.field;
    amount.strWritten = std::string(LastWord(line.strText));
    amount.written.reset();
    if (IsPlainDecimal(amount.strWritten))
      amount.written = static_cast<float>(AtoF(amount.strWritten));
    amounts.bAny = true;
  }
  return amounts;
}

// ---- Texts ------------------------------------------------------------------

// The text decoded as strict UTF-8 and written back in Windows-1252 ('?' for
// what the code page lacks), when it holds at least one multi-byte sequence
// and nothing that is not UTF-8: what the writer of the text meant.
std::optional<std::string> MeantText(std::string_view text) {
  // Pure ASCII is never reported, because it reads the same in both encodings. A text that fails
  // strict UTF-8 decoding is not reported either.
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
  // A moment the zone cannot break down is shown as its raw seconds followed by " s".
  if (!lt)
    return FormatC("%lld s", static_cast<long long>(time.GetTime()));
  std::string text = bSeconds ? FormatC("%02i:%02i:%02i", lt->nHour, lt->nMinute, lt->nSecond)
                              : LineTimeText(*lt);
  // The date is prefixed when there is no reference day or the day differs from it. An overlap
  // running past midnight therefore shows both dates.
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

// nLine defaults to -1 for findings that belong to no line of the bill.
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

// ---- Findings made when they are asked for --------------------------------

bool IsCheapOrPeak(int nKind) { return nKind == kindCheap || nKind == kindPeak; }

// The finding nKind on line i of the bill, other being the line it is
// compared with: the first of a duplicate, the connection an overlap starts
// in, the archive's line (CheckFindings::kNone for none).
CheckFinding LineFinding(const CBill& bill, std::span<const std::unique_ptr<CBillLine>> archive,
                         CheckKind nKind, uint32_t i, uint32_t other, uint32_t kNone) {
  // Line findings are stored only as indices and rebuilt here on every access. The bill, and the
  // archive lines when other refers to them, must still be unchanged.
  const std::span<const CBillLine> lines = bill.Lines();
  const CBillLine& line = lines[i];
  const int nIndex = static_cast<int>(i);
  const std::string where = WhereText(line, nIndex);
  switch (nKind) {
  case checkDuplicateStart: {
    const CBillLine& first = lines[other];
    return Finding(checkDuplicateStart, where, {"first", DurationAndCost(first)},
                   {"again", DurationAndCost(line)},
                   "two usage lines start at the same time: " + first.GetText() + " and " +
                       line.GetText(),
                   nIndex);
  }
  case checkOverlap: {
    const CBillLine& previous = lines[other];
    const int64_t previousEnd = previous.m_time.GetTime() + previous.m_span.GetTotalSeconds();
    const auto start = LocalOf(line.m_time);
    // Seconds are shown when either moment is off a whole minute. For example, a previous line
    // from 21:50:00 lasting 330 s ends at 21:55:30. A line starting at 21:55:00 would otherwise
    // show two equal times, 21:55 and 21:55.
    const bool bSeconds = line.m_time.GetTime() % 60 != 0 || previousEnd % 60 != 0;
    return Finding(checkOverlap, where, {"starts", MomentText(line.m_time, start, bSeconds)},
                   {"previous ends", MomentText(CTime(previousEnd), start, bSeconds)},
                   "the connection starts before the previous " + line.GetText() +
                       " connection has ended",
                   nIndex);
  }
  case checkOtherYear: {
    const auto lt = LocalOf(line.m_time);
    const auto billTime = LocalOf(bill.m_timeMonth);
    // A time that cannot be broken down shows as year 0.
    return Finding(checkOtherYear, where, {"year", FormatC("%d", lt ? lt->nYear : 0)},
                   {"bill", FormatC("%d", billTime ? billTime->nYear : 0)},
                   "the line is dated in another year than the bill; the bill compares only "
                   "the month",
                   nIndex);
  }
  case checkOtherMonth: {
    const auto lt = LocalOf(line.m_time);
    const auto billTime = LocalOf(bill.m_timeMonth);
    const auto monthText = [](const auto& t) {
      return t ? FormatC("%04d-%02d", t->nYear, t->nMonth) : std::string("?");
    };
    return Finding(checkOtherMonth, where, {"month", monthText(lt)}, {"bill", monthText(billTime)},
                   "the line is dated in another month than the bill, yet charged to the bill's month",
                   nIndex);
  }
  case checkNegativeCost:
    return Finding(checkNegativeCost, where, {"cost", MoneyText(line.m_fCost)},
                   {"duration", LineDurationText(line.m_span)}, "a connection with a negative cost",
                   nIndex);
  case checkCostWithoutDuration:
    return Finding(checkCostWithoutDuration, where, {"duration", LineDurationText(line.m_span)},
                   {"cost", MoneyText(line.m_fCost)}, "a connection of no duration is charged",
                   nIndex);
  case checkNotFinite:
    return Finding(checkNotFinite, where, {"cost", MoneyText(line.m_fCost)},
                   {"duration", LineDurationText(line.m_span)},
                   "the cost is no number: every total it enters is none either", nIndex);
  case checkUtf8Text:
    return Finding(checkUtf8Text, where, {"prints", line.GetText()},
                   {"meant", MeantText(line.m_strText).value_or(line.GetText())},
                   "the text is UTF-8, but bills are Windows-1252: it prints garbled", nIndex);
  case checkArchiveDiffers:
    // kNone marks a text line with no archive line of the same start. Otherwise other indexes the
    // archive, not the bill.
    if (other == kNone)
      return Finding(checkArchiveDiffers, where, {"text", DurationAndCost(line)},
                     {"archive", "none"}, "the archive has no connection starting then", nIndex);
    return Finding(checkArchiveDiffers, where, {"text", DurationAndCost(line)},
                   {"archive", DurationAndCost(*archive[other])},
                   "the text bill and the archive disagree on this connection", nIndex);
  default:
    // Any other kind gives only its position, with empty figures and message.
    return Finding(nKind, where, {}, {}, {}, nIndex);
  }
}

CheckFinding ArchiveOnlyFinding(const CBillLine& line) {
  return Finding(checkArchiveDiffers, WhereText(line, -1), {"text", "none"},
                 {"archive", DurationAndCost(line)},
                 "the text bill has no internet line starting then");
}

// A note kind outside the cases handled falls back to a dropped-line finding.
CheckKind KindOfNote(TextNoteKind nKind) {
  switch (nKind) {
  case noteDroppedLine:
    return checkDroppedLine;
  case noteImpossibleDate:
    return checkImpossibleDate;
  case noteAmountNotPlain:
    return checkAmountNotPlain;
  case noteAmountMisread:
    return checkMisreadAmount;
  case noteDurationSaturates:
    return checkDurationSaturates;
  }
  return checkDroppedLine;
}

CheckFinding NoteFinding(const TextBillNotes& notes, const TextNote& note) {
  const std::string where = FormatC("line %d", note.nLine);
  const std::string text(notes.Text(note));
  const std::string word(notes.Word(note));
  const std::string quoted = ": \"" + text + "\"";
  switch (note.nKind) {
  case noteDroppedLine: {
    static constexpr struct {
      const char* reason;
      const char* message;
    } kDrops[] = {
        {"no such time", "its date or time does not exist, so the line is left out of the bill"},
        {"unknown rate", "its rate is none of cheap, peak and ZAN, so the line is left out of "
                         "the bill"},
        {"no cost", "a conferencing line whose cost does not start with a digit is left out of "
                    "the bill"},
        {"unknown ZAN line", "ZAN is followed by neither conferencing nor an internet figure, so "
                             "the line is left out of the bill"},
        {"no weekday", "the line starts like a usage line, but not with a weekday (Sun to Sat), "
                       "so it is not read"},
    };
    // nReason picks the row. A reason past the table's end shows as the first row.
    const auto& drop = kDrops[note.nReason < std::size(kDrops) ? note.nReason : 0];
    return Finding(checkDroppedLine, where, {"line", text}, {"dropped", drop.reason},
                   drop.message);
  }
  case noteImpossibleDate:
    return Finding(checkImpossibleDate, where, {"day", word}, {"line", text},
                   "the month has no such day: the line is dated on a day of the next month");
  case noteAmountNotPlain:
    return Finding(checkAmountNotPlain, where, {"written", word}, {"read", MoneyText(note.fRead)},
                   "the amount is not a plain decimal number, so what is read from it is not "
                   "what it says" + quoted);
  case noteAmountMisread:
    return Finding(checkMisreadAmount, where, {"written", word}, {"read", MoneyText(note.fRead)},
                   "only the last 10 columns of an itemised charge are read, so the amount must "
                   "fit in them, right-aligned" + quoted);
  case noteDurationSaturates:
    // A negative written duration is shown as read at INT32_MIN, any other at INT32_MAX.
    return Finding(checkDurationSaturates, where, {"written", word},
                   {"read", FormatC("%d", !word.empty() && word[0] == '-' ? INT32_MIN : INT32_MAX)},
                   "a duration this long does not fit: it is read as the longest the bill holds" +
                       quoted);
  }
  return Finding(checkDroppedLine, where, {"line", text}, {}, {});
}

} // namespace

CheckFinding CheckFindings::operator[](size_t n) const {
  // at throws std::out_of_range for n at or beyond the count. Each entry's source decides whether
  // the finding is rebuilt from the bill, the notes or the archive, or copied from m_made.
  const Entry& entry = m_entries.at(n);
  switch (entry.nSource) {
  case sourceLine:
    return LineFinding(*m_pBill, m_archive, static_cast<CheckKind>(entry.nKind), entry.nSubject,
                       entry.nOther, kNone);
  case sourceNote:
    return NoteFinding(*m_pNotes, m_pNotes->notes[entry.nSubject]);
  case sourceArchive:
    return ArchiveOnlyFinding(*m_archive[entry.nSubject]);
  case sourceMade:
    break;
  }
  return m_made[entry.nSubject];
}

// Adds the findings of one check to its CheckFindings in their order.
class CheckCollector {
public:
  // The findings keep a pointer to the bill and to the notes, so both must outlive them for
  // operator[] to rebuild findings. The archive is taken only when the input has one.
  CheckCollector(CheckFindings& findings, const CBill& bill, const BillCheckInput& input)
      : m_findings(findings) {
    findings.m_pBill = &bill;
    findings.m_pNotes = input.pTextNotes;
    if (input.pArchiveLines)
      findings.m_archive = *input.pArchiveLines;
  }

  void Add(CheckFinding finding) {
    // A made finding is stored whole in m_made, and its entry points there. One marked bNote is
    // kept but not counted among the faults.
    m_findings.m_entries.push_back({static_cast<uint32_t>(m_findings.m_made.size()),
                                    CheckFindings::kNone, static_cast<uint8_t>(finding.nKind),
                                    CheckFindings::sourceMade});
    m_findings.m_nFaults += finding.bNote ? 0 : 1;
    m_findings.m_made.push_back(std::move(finding));
  }
  void AddNote(CheckKind nKind, size_t nNote) {
    // Every entry passed through Push, notes included, counts as one fault.
    Push({static_cast<uint32_t>(nNote), CheckFindings::kNone, static_cast<uint8_t>(nKind),
          CheckFindings::sourceNote});
  }
  void AddArchiveOnly(size_t nArchive) {
    Push({static_cast<uint32_t>(nArchive), CheckFindings::kNone,
          static_cast<uint8_t>(checkArchiveDiffers), CheckFindings::sourceArchive});
  }
  // Findings on the bill's lines come in any order; EndLines puts them in
  // bill order, those of one line in the order they came.
  void AddLine(CheckKind nKind, size_t nLine, uint32_t nOther = CheckFindings::kNone) {
    // Line findings are buffered in m_lines. They join the findings only at EndLines, so a call to
    // AddLine after EndLines is never seen.
    m_lines.push_back({static_cast<uint32_t>(nLine), nOther, static_cast<uint8_t>(nKind),
                       CheckFindings::sourceLine});
  }
  void EndLines() {
    // A stable sort on the line index keeps the findings of one line in the order they were added.
    // For example, a duplicate found before an overlap stays first.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const auto& a, const auto& b) { return a.nSubject < b.nSubject; });
    for (const auto& entry : m_lines)
      Push(entry);
    // Swapping with an empty vector frees the buffer's memory, not just its contents.
    std::vector<CheckFindings::Entry>().swap(m_lines);
  }

private:
  void Push(const CheckFindings::Entry& entry) {
    m_findings.m_entries.push_back(entry);
    ++m_findings.m_nFaults;
  }

  CheckFindings& m_findings;
  std::vector<CheckFindings::Entry> m_lines;
};

namespace {

// This marks "no cheap or peak line seen yet" for a start time in the duplicate search.
constexpr uint32_t kNoLine = UINT32_MAX;

// ---- The checks -------------------------------------------------------------

// What ended the reading of the text bill early, and the amounts it lacks.
void CheckReading(const TextBillNotes& notes, const StatedAmounts& stated,
                  CheckCollector& out) {
  // A finding appears only when the parser stopped on a line and lines were left unread after it.
  if (notes.nStopLine > 0 && notes.nUnreadLines > 0)
    out.Add(Finding(
        checkReadingEnded, FormatC("line %d", notes.nStopLine), {"ended on", notes.strStopText},
        {"unread", FormatC("%d line%s from line %d", notes.nUnreadLines,
                           notes.nUnreadLines == 1 ? "" : "s", notes.nFirstUnreadLine)},
        std::string("a usage line of another month (or of no month) ends the reading of the "
                    "text bill") +
            (notes.bUnreadAmounts ? ", before its stated amounts" : "") +
            ": the lines after it that the bill would read are not in it"));

  // A text bill without a single summary amount leaves nothing to check
  // the invoice against.
  if (!stated.bAny)
    out.Add(Finding(checkAmountsMissing, "Amounts", {"stated", "none"},
                    {"lines read", FormatC("%d", notes.nLines)},
                    notes.bUnreadAmounts
                        ? "the text bill states its amounts only after the line that ended its "
                          "reading"
                        : "the text bill states no amount (usage charge, VAT ...), so there is "
                          "nothing to check the invoice against"));
}

void CheckAmounts(const CBill& bill, const StatedAmounts& stated, bool bComputed,
                  const BillTotals& totals, const std::string& strInvoiceTotal,
                  CheckCollector& out) {
  // This list fixes the order of the findings, amount by amount. One amount can give both a
  // not-finite finding and a not-plain or misread finding.
  for (const StatedAmount* amount :
       {&stated.usage, &stated.vattable, &stated.surcharge, &stated.vat, &stated.nonVattable}) {
    if (!amount->bStated)
      continue;
    if (!std::isfinite(amount->fRead))
      out.Add(Finding(checkNotFinite, amount->strName, {"written", amount->strWritten},
                      {"read", MoneyText(amount->fRead)},
                      FormatC("line %d: the amount is no number, so neither is the invoice's "
                              "total",
                              amount->nLine)));
    if (!amount->written)
      out.Add(Finding(checkAmountNotPlain, amount->strName, {"written", amount->strWritten},
                      {"read", MoneyText(amount->fRead)},
                      FormatC("line %d: the amount is not a plain decimal number, so what is "
                              "read from it is not what it says",
                              amount->nLine)));
    else if (*amount->written != amount->fRead)
      out.Add(Finding(
          checkMisreadAmount, amount->strName, {"written", amount->strWritten},
          {"read", MoneyText(amount->fRead)},
          FormatC("line %d: only the last %zu columns are read, so the amount must fit in them, "
                  "right-aligned",
                  amount->nLine, kSummaryAmountChars - 1)));
  }

  int64_t lines = 0;
  // Each line's cost is rounded to pennies before adding, as the invoice prints it. Two costs of
  // 0.004 therefore add up to nothing.
  for (const CBillLine& line : bill.Lines())
    if (IsCheapOrPeak(line.m_nKind))
      lines += Pennies(line.m_fCost);
  // An unstated usage charge has value 0, so any cheap or peak cost makes it differ; it is shown
  // as "none".
  const int64_t usage = Pennies(stated.usage.Value());
  if (usage != lines)
    out.Add(Finding(checkUsageCharge, "Usage Charge",
                    {"stated", stated.usage.bStated ? PenniesText(usage) : "none"},
                    {"lines", PenniesText(lines)},
                    "the usage charge is not the sum of the cheap and peak lines"));

  const int64_t subtotal = usage + Pennies(stated.vattable.Value()) + Pennies(stated.surcharge.Value());
  const int64_t vat = Pennies(stated.vat.Value());
  const int64_t nonVattable = Pennies(stated.nonVattable.Value());
  // With computed charges, the VAT difference is only noted. Otherwise the test works in whole
  // numbers. For example, a subtotal of 1001 pennies has exact VAT 175.175: a stated 175 gives
  // |7000 − 7007| = 7, which passes, and 176 gives 33, which is more than 20 and is reported.
  if (bComputed) {
    CheckFinding note = Finding(checkVat, "VAT", {"text bill", PenniesText(vat)},
                                {"invoice", MoneyText(totals.fVat)},
                                "with internet use the invoice prints its own VAT, so this "
                                "difference is no fault of the bill");
    note.bNote = true;
    out.Add(std::move(note));
  } else if (std::llabs(40 * vat - 7 * subtotal) > 20) {
    // |vat - 0.175 x subtotal| above half a penny, in whole numbers.
    out.Add(Finding(checkVat, "VAT", {"stated", PenniesText(vat)},
                    {"17.5% of " + PenniesText(subtotal) + " =", VatOfText(subtotal)},
                    "the VAT is not 17.5% of usage charge, vattable charges and surcharge, "
                    "rounded to the penny"));
  }

  const int64_t statedTotal = subtotal + vat + nonVattable;
  // The invoice total is read back from its two-decimal text. The comparison therefore uses the
  // figure as printed, in pennies.
  const int64_t invoiceTotal = Pennies(AtoF(strInvoiceTotal));
  if (bComputed) {
    CheckFinding note = Finding(checkTotal, "Total", {"invoice", strInvoiceTotal},
                                {"stated amounts", PenniesText(statedTotal)},
                                "with internet use the invoice adds the internet charges and "
                                "computes its own surcharge and VAT");
    note.bNote = true;
    out.Add(std::move(note));
  } else if (statedTotal != invoiceTotal) {
    out.Add(Finding(checkTotal, "Total", {"invoice", strInvoiceTotal},
                    {"stated amounts", PenniesText(statedTotal)},
                    "the invoice's total is not what the stated amounts add up to"));
  }
}

// The minutes the reports print are ints: a total beyond them prints as
// some other, often negative, figure.
void CheckMinutes(const CBill& bill, CheckCollector& out) {
  // The sums use 128 bits, so no count of 64-bit spans can overflow them before the minutes are
  // tested against the int range.
  __int128 cheap = 0, peak = 0, internet = 0;
  for (const CBillLine& line : bill.Lines()) {
    const int64_t span = line.m_span.GetTotalSeconds();
    if (line.m_nKind == kindCheap)
      cheap += span;
    else if (line.m_nKind == kindPeak)
      peak += span;
    else if (line.m_nKind == kindInternet && !bill.m_bHasInternetTotal)
      internet += span / 60 * 60 + (span % 60 != 0 ? 60 : 0);
    else if (line.m_nKind == kindInternetTotal)
      internet += span;
  }
  const auto text = [](__int128 value) {
    if (value > INT64_MAX || value < INT64_MIN)
      return std::string(value > 0 ? "beyond 9223372036854775807" : "beyond -9223372036854775808");
    return FormatC("%lld", static_cast<long long>(value));
  };
  for (const auto& [seconds, name] :
       {std::pair{cheap, "Cheap minutes"}, {peak, "Peak minutes"}, {internet, "Internet minutes"}}) {
    const __int128 minutes = seconds / 60;
    if (minutes >= INT32_MIN && minutes <= INT32_MAX)
      continue;
    // This is the figure the reports would print: the 64-bit seconds divided by 60 and cut to an
    // int. A total beyond 64 bits shows "?".
    const std::string prints =
        seconds > INT64_MAX || seconds < INT64_MIN
            ? std::string("?")
            : FormatC("%d", static_cast<int>(static_cast<int64_t>(seconds) / 60));
    out.Add(Finding(checkMinutesOverflow, name, {"total", text(minutes)}, {"prints", prints},
                    "the minutes add up to more than the reports can print"));
  }
}

void CheckHeaderTexts(const CBill& bill, CheckCollector& out) {
  const auto checkText = [&out](const std::string& where, const std::string& text) {
    if (const auto meant = MeantText(text))
      out.Add(Finding(checkUtf8Text, where, {"prints", text}, {"meant", *meant},
                      "the text is UTF-8, but bills are Windows-1252: it prints garbled"));
  };
  // Address lines are named from 1, and all five are checked, empty ones included. The nickname
  // comes last.
  for (size_t i = 0; i < bill.m_strAddress.size(); ++i)
    checkText(FormatC("Address line %zu", i + 1), bill.m_strAddress[i]);
  checkText("Nickname", bill.m_strNickname);
}

void CheckLines(const CBill& bill, const BillCheckInput& input, CheckCollector& out) {
  const std::span<const CBillLine> lines = bill.Lines();
  const size_t nCount = lines.size();
  const auto billTime = LocalOf(bill.m_timeMonth);

  // Connections in order of their start, bill order among equal starts.
  std::vector<uint32_t> order;
  for (size_t i = 0; i < nCount; ++i)
    if (IsConnection(lines[i].m_nKind))
      order.push_back(static_cast<uint32_t>(i));
  // The stable sort leaves connections with equal starts in bill order. That makes the first of a
  // duplicate group the first in the bill.
  std::stable_sort(order.begin(), order.end(), [&lines](uint32_t a, uint32_t b) {
    return lines[a].m_time < lines[b].m_time;
  });

  // Duplicated usage lines: the provider charged the same connection twice.
  // Each repeats the first cheap or peak line of its start in bill order.
  for (size_t k = 0; k < order.size();) {
    size_t end = k;
    uint32_t first = kNoLine;
    for (; end < order.size() && lines[order[end]].m_time == lines[order[k]].m_time; ++end) {
      const uint32_t i = order[end];
      if (!IsCheapOrPeak(lines[i].m_nKind))
        continue;
      if (first == kNoLine)
        first = i;
      else
        out.AddLine(checkDuplicateStart, i, first);
    }
    k = end;
  }

  // Overlaps: one modem cannot hold two connections at once. Connections of
  // one description in order of their start.
  std::unordered_map<std::string_view, uint32_t> previousOf;
  for (const uint32_t i : order) {
    const CBillLine& line = lines[i];
    // Connections are grouped by their text, viewed as a string_view into the bill's lines. Each
    // is compared with the latest earlier one of the same text, which then becomes this line.
    const auto [it, bNew] = previousOf.emplace(line.m_strText, i);
    if (bNew)
      continue;
    const CBillLine& previous = lines[it->second];
    const uint32_t nPrevious = it->second;
    it->second = i;
    const bool bDuplicate = previous.m_time == line.m_time && IsCheapOrPeak(previous.m_nKind) &&
                            IsCheapOrPeak(line.m_nKind);
    const int64_t previousEnd = previous.m_time.GetTime() + previous.m_span.GetTotalSeconds();
    // A duplicate pair is already reported and is not reported again as an overlap. A start
    // exactly at the previous end is no overlap. For example, a line of 600 s from 21:50:00 ends
    // at 22:00:00, so a start at 21:59:00 overlaps and one at 22:00:00 does not.
    if (bDuplicate || line.m_time.GetTime() >= previousEnd)
      continue;
    out.AddLine(checkOverlap, i, nPrevious);
  }
  // Both buffers are freed before the per-line pass, which needs neither.
  std::unordered_map<std::string_view, uint32_t>().swap(previousOf);
  std::vector<uint32_t>().swap(order);

  for (size_t i = 0; i < nCount; ++i) {
    const CBillLine* line = &lines[i];
    const auto lt = LocalOf(line->m_time);
    if (lt && billTime && lt->nYear != billTime->nYear)
      out.AddLine(checkOtherYear, i);
    // The text bill's reading ends at a line of another month, so only the
    // archive's lines can be of one (a text line dated on a day its month
    // lacks is an impossible date instead).
    else if (lt && billTime && lt->nMonth != billTime->nMonth && line->m_nKind == kindInternet &&
             !bill.m_bHasInternetLines)
      out.AddLine(checkOtherMonth, i);
    // Negative cost and zero duration are tested only on charged kinds. The finite test applies to
    // every line.
    if (IsCharged(line->m_nKind) && line->m_fCost < 0.0f)
      out.AddLine(checkNegativeCost, i);
    if (IsCharged(line->m_nKind) && line->m_span.GetTotalSeconds() == 0 && line->m_fCost != 0.0f)
      out.AddLine(checkCostWithoutDuration, i);
    if (!std::isfinite(line->m_fCost))
      out.AddLine(checkNotFinite, i);
    if (MeantText(line->m_strText))
      out.AddLine(checkUtf8Text, i);
  }

  // The text bill's internet lines kept the archive out; the two should
  // still tell of the same connections.
  std::vector<size_t> archiveOnly;
  if (input.pArchiveLines) {
    const auto& archive = *input.pArchiveLines;
    std::map<int64_t, uint32_t> archived;
    // emplace keeps the first archive line of each start time. Later archive lines with the same
    // start are neither compared nor listed.
    for (size_t a = 0; a < archive.size(); ++a)
      if (archive[a] && archive[a]->m_nKind == kindInternet)
        archived.emplace(archive[a]->m_time.GetTime(), static_cast<uint32_t>(a));
    std::set<int64_t> texted;
    for (size_t i = 0; i < nCount; ++i) {
      const CBillLine* line = &lines[i];
      if (line->m_nKind != kindInternet)
        continue;
      texted.insert(line->m_time.GetTime());
      const auto it = archived.find(line->m_time.GetTime());
      // A text internet line with no archive counterpart is reported with no other line. One whose
      // span differs, or whose cost differs in pennies, is reported against the archive line.
      if (it == archived.end())
        out.AddLine(checkArchiveDiffers, i);
      else if (const CBillLine& other = *archive[it->second];
               other.m_span != line->m_span || Pennies(other.m_fCost) != Pennies(line->m_fCost))
        out.AddLine(checkArchiveDiffers, i, it->second);
    }
    // Archive starts that no text internet line has are gathered in time order, from the map's
    // order.
    for (const auto& [time, a] : archived)
      if (!texted.contains(time))
        archiveOnly.push_back(a);
  }
  // Line findings are put in bill order before the archive-only ones, which therefore always come
  // last.
  out.EndLines();
  for (const size_t a : archiveOnly)
    out.AddArchiveOnly(a);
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
  case checkReadingEnded:
    return "reading-ended";
  case checkAmountsMissing:
    return "amounts-missing";
  case checkDroppedLine:
    return "dropped-line";
  case checkImpossibleDate:
    return "impossible-date";
  case checkAmountNotPlain:
    return "amount-not-plain";
  case checkNotFinite:
    return "not-finite";
  case checkDurationSaturates:
    return "duration-saturates";
  case checkMinutesOverflow:
    return "minutes-overflow";
  case checkOtherMonth:
    return "other-month";
  }
  // A kind outside the listed cases is named "unknown".
  return "unknown";
}

BillCheck CheckBill(const CBill& bill, const BillCheckInput& input) {
  BillCheck check;
  BillTotals totals;
  // ComputeTotals needs m_pSettings set on the bill. Its total also gives the invoice text that
  // the amount checks compare against.
  bill.ComputeTotals(totals);
  check.strInvoiceTotal = MoneyText(totals.fTotal);
  check.bComputedMode = bill.ComputesCharges();

  CheckCollector out(check.findings, bill, input);
  StatedAmounts stated;
  // Without notes, stated stays empty with bAny false. The reading and amount checks are then
  // skipped.
  if (input.pTextNotes) {
    stated = StatedFromNotes(bill, *input.pTextNotes);
    CheckReading(*input.pTextNotes, stated, out);
  }
  check.bAmountsStated = stated.bAny;
  if (stated.bAny)
    CheckAmounts(bill, stated, check.bComputedMode, totals, check.strInvoiceTotal, out);
  if (!std::isfinite(totals.fTotal))
    out.Add(Finding(checkNotFinite, "Total", {"invoice", check.strInvoiceTotal},
                    {"stated amounts", stated.bAny ? "see above" : "none"},
                    "the invoice's total is no number: a cost or an amount it adds is none"));
  CheckMinutes(bill, out);
  CheckHeaderTexts(bill, out);
  // Notes are added in the order the parser made them, after the checks above. The findings on
  // lines follow last.
  if (input.pTextNotes)
    for (size_t n = 0; n < input.pTextNotes->notes.size(); ++n)
      out.AddNote(KindOfNote(input.pTextNotes->notes[n].nKind), n);
  CheckLines(bill, input, out);
  return check;
}

} // namespace wyn
