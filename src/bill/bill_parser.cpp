// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <array>
#include <string_view>

#include "bill/calendar.h"
#include "bill/time_index.h"
#include "platform/crt.h"
#include "platform/file.h"

namespace wyn {

namespace {

// Tokens of a line split at runs of " :\t\n", as strtok gives them; only the
// first few are ever needed.
class Tokens {
public:
  explicit Tokens(std::string_view line) {
    size_t i = 0;
    while (m_count < m_tokens.size()) {
      while (i < line.size() && IsDelimiter(line[i]))
        ++i;
      if (i == line.size())
        break;
      const size_t start = i;
      while (i < line.size() && !IsDelimiter(line[i]))
        ++i;
      m_tokens[m_count++] = line.substr(start, i - start);
    }
  }

  // Token n counted from 1; a missing token reads as empty text.
  std::string_view operator[](size_t n) const { return n - 1 < m_count ? m_tokens[n - 1] : ""; }

private:
  static bool IsDelimiter(char c) { return c == ' ' || c == ':' || c == '\t' || c == '\n'; }

  std::array<std::string_view, 13> m_tokens;
  size_t m_count = 0;
};

bool StartsWithDigit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

std::string_view Right(std::string_view s, size_t n) {
  return n >= s.size() ? s : s.substr(s.size() - n);
}

std::string_view Mid(std::string_view s, size_t start, size_t n = std::string_view::npos) {
  return start >= s.size() ? std::string_view() : s.substr(start, n);
}

// The text without its last character (the line's LF when it has one).
std::string_view DropLast(std::string_view s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

// Position of the first occurrence, or -1.
long Find(std::string_view line, std::string_view what) {
  const size_t p = line.find(what);
  return p == std::string_view::npos ? -1 : static_cast<long>(p);
}

float Amount(std::string_view text) { return static_cast<float>(AtoF(text)); }

struct SummaryKeyword {
  std::string_view text;
  float CBill::*field;
};

constexpr std::array<SummaryKeyword, 8> kSummaryKeywords = {{
    {"Non-Usage", &CBill::m_fVattableCharges},
    {"Other vattable charges", &CBill::m_fVattableCharges},
    {"non-vattable Charges", &CBill::m_fNonVattableCharges},
    {"Usage Charge", &CBill::m_fUsageCharge},
    {"Connection charges", &CBill::m_fUsageCharge},
    {"Surcharge", &CBill::m_fSurcharge},
    {"Connection surcharge", &CBill::m_fSurcharge},
    {" VAT ", &CBill::m_fVat},
}};

} // namespace

void CBill::ParseBillText(CTextReader& file) {
  // The duplicate index only serves this parse; drop it however the parse ends.
  struct IndexReset {
    std::unique_ptr<TimeIndex>& index;
    ~IndexReset() { index.reset(); }
  } indexReset{m_pTimeIndex};

  int nBillMonth = -1;
  try {
    nBillMonth = m_timeMonth.GetLocalTime().nMonth;
  } catch (const CTimeError&) {
  }

  bool bNoNicknameYet = true;
  int nAddressLines = 0;
  std::string piece;
  while (file.ReadString(piece)) {
    const std::string_view line = piece;

    // 1. Forums download date.
    if (const long p = Find(line, "admin program"); p > 0) {
      m_strForumsDownloaded = std::string(DropLast(Mid(line, static_cast<size_t>(p) + 14)));
      continue;
    }

    // 2. Nickname line: nine characters from two after the first colon.
    // (Both spellings contain "Nickname:", which most lines lack.)
    if (line.find("Nickname:") != std::string_view::npos &&
        (Find(line, "Zan Nickname:") >= 0 || Find(line, "ZAN Nickname:") >= 0)) {
      const size_t c = line.find(':');
      m_strNickname = std::string(Mid(line, c + 2, 9));
      bNoNicknameYet = false;
      continue;
    }

    // 3. Addressee line, left column (before the nickname line). Both
    // addressee forms need a bar, which most lines lack.
    const bool bHasBar = line.find('|') != std::string_view::npos;
    if (const long p = bHasBar ? Find(line, " | ") : -1;
        bNoNicknameYet && p > 0 && nAddressLines < 5) {
      m_strAddress[static_cast<size_t>(nAddressLines++)] =
          std::string(line.substr(0, static_cast<size_t>(p) - 1));
      continue;
    }

    // 4. Addressee line, right column.
    if (const long p = bHasBar ? Find(line, "|") : -1; p > 0 && nAddressLines < 5) {
      m_strAddress[static_cast<size_t>(nAddressLines++)] =
          std::string(Mid(line, static_cast<size_t>(p) + 1, 30));
      if (const long q = Find(line, "Nickname"); q > 0)
        m_strNickname = std::string(DropLast(Mid(line, static_cast<size_t>(q) + 9)));
      continue;
    }

    // 5. Itemised charge: " *" or " !" in the last three characters.
    const std::string_view tail = Right(line, 3);
    if (tail.find(" *") != std::string_view::npos || tail.find(" !") != std::string_view::npos) {
      const Tokens tok(line);
      auto item = std::make_unique<CBillLine>();
      item->m_nKind = kindItem;
      try {
        item->m_time = CTime::FromLocal(ExpandYear(AtoI(tok[4])), MonthFromName(tok[3]),
                                        AtoI(tok[2]), AtoI(tok[5]), AtoI(tok[6]), 0);
      } catch (const CTimeError&) {
        continue; // date fields that form no time: the line is dropped
      }
      item->m_strText = TrimSpaces(std::string(Mid(line, 20, 48)));
      item->m_fCost = Amount(Right(line, 10));
      AppendLine(std::move(item));
      continue;
    }

    // 6. Usage line: the first token is a weekday abbreviation.
    const Tokens tok(line);
    if (DayOfWeekIndex(tok[1]) > 0) {
      const int nDay = AtoI(tok[2]);
      const int nMonth = MonthFromName(tok[3]);
      const int nYear = AtoI(tok[4]);
      const int nHour = AtoI(tok[5]);
      const int nMinute = AtoI(tok[6]);
      const int nDuration = AtoI(tok[7]);

      // The first usage line of another month ends the bill.
      if (nMonth != nBillMonth)
        break;

      auto usage = std::make_unique<CBillLine>();
      try {
        usage->m_time = CTime::FromLocal(ExpandYear(nYear), nMonth, nDay, nHour, nMinute, 0);
      } catch (const CTimeError&) {
        continue; // fields that form no time: the line is dropped
      }
      usage->m_span = CTimeSpan(static_cast<int64_t>(nDuration) * 60);
      usage->m_strText = std::string(tok[8]);

      const std::string_view rate = tok[9];
      if (EqualsNoCase(rate, "cheap") || EqualsNoCase(rate, "peak")) {
        usage->m_nKind = EqualsNoCase(rate, "cheap") ? kindCheap : kindPeak;
        usage->m_fCost = Amount(tok[10]);
        AppendLine(std::move(usage));
      } else if (EqualsNoCase(rate, "ZAN")) {
        const std::string_view s1 = tok[10], s2 = tok[11], s3 = tok[12];
        if (EqualsNoCase(s1, "conferencing")) {
          if (StartsWithDigit(s3)) {
            // Weekend by the exact first token, weekdays by the peak hours.
            if (tok[1] == "Sun" || tok[1] == "Sat")
              usage->m_nKind = kindCheap;
            else
              usage->m_nKind = (nHour >= 8 && nHour <= 16) ? kindPeak : kindCheap;
            usage->m_fCost = Amount(s3);
            AppendLine(std::move(usage));
          }
        } else if (EqualsNoCase(s1, "internet") && EqualsNoCase(s2, "total")) {
          m_bHasInternetTotal = true;
          usage->m_nKind = kindInternetTotal;
          usage->m_fCost = Amount(tok[13]);
          PrependLine(std::move(usage));
        } else if (EqualsNoCase(s1, "internet") && StartsWithDigit(s2)) {
          m_bHasInternetLines = true;
          usage->m_nKind = kindInternet;
          usage->m_fCost = Amount(s2);
          AddLineIfNewTime(std::move(usage));
        }
      }
      continue;
    }

    // 7. Summary amount, right-aligned in the last seven columns.
    for (const SummaryKeyword& keyword : kSummaryKeywords) {
      if (Find(line, keyword.text) > 0) {
        this->*keyword.field = Amount(Right(line, 8));
        break;
      }
    }
  }
}

} // namespace wyn
