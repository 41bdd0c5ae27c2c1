// SPDX-License-Identifier: MIT
// The bill text parser, then what the reports compute from its bill; and
// the same text read with notes, for the check, which must give the same
// bill and findings that can all be written.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include "bill/bill.h"
#include "bill/bill_check.h"
#include "bill/text_notes.h"
#include "fuzz_check.h"
#include "platform/file.h"
#include "settings/bill_settings.h"

using namespace wyn;

FUZZ_FIXED_TIME_ZONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CBillSettings settings;
  CBill bill;
  bill.m_pSettings = &settings;
  bill.m_timeMonth = CTime::FromLocal(2013, 7, 1, 0, 0, 0);
  CTextReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  bill.ParseBillText(reader);

  for (int i = 0; i < bill.GetLineCount(); ++i) {
    const CBillLine* line = bill.GetLine(i);
    FUZZ_CHECK(line != nullptr);
    FUZZ_CHECK(line->m_nKind == kindCheap || line->m_nKind == kindPeak ||
               line->m_nKind == kindItem || line->m_nKind == kindInternet ||
               line->m_nKind == kindInternetTotal);
  }
  FUZZ_CHECK(bill.m_bHasInternetLines || bill.GetInternetCharges() == 0.0f);

  // The one-walk per-day minutes agree with the per-day queries.
  const auto days = bill.GetAllDayMinutes();
  for (int d = 1; d <= 31; ++d) {
    FUZZ_CHECK(days[d].nCheap == bill.GetCheapMinutes(d));
    FUZZ_CHECK(days[d].nPeak == bill.GetPeakMinutes(d));
    FUZZ_CHECK(days[d].nInternet == bill.GetInternetMinutes(d));
  }
  BillTotals totals;
  bill.ComputeTotals(totals);

  CBill noted;
  noted.m_pSettings = &settings;
  noted.m_timeMonth = bill.m_timeMonth;
  CTextReader again(std::string_view(reinterpret_cast<const char*>(data), size));
  TextBillNotes notes;
  noted.ParseBillText(again, &notes);
  FUZZ_CHECK(noted.GetLineCount() == bill.GetLineCount());
  for (int i = 0; i < bill.GetLineCount(); ++i) {
    const CBillLine* a = bill.GetLine(i);
    const CBillLine* b = noted.GetLine(i);
    FUZZ_CHECK(a->m_time.GetTime() == b->m_time.GetTime());
    FUZZ_CHECK(a->m_span.GetTotalSeconds() == b->m_span.GetTotalSeconds());
    FUZZ_CHECK(a->m_nKind == b->m_nKind);
    FUZZ_CHECK(a->m_strText == b->m_strText);
    // Bit for bit: a nan cost is the same nan.
    FUZZ_CHECK(std::memcmp(&a->m_fCost, &b->m_fCost, sizeof(float)) == 0);
  }
  for (const TextNote& note : notes.notes)
    FUZZ_CHECK(note.nTextAt + note.nTextSize <= notes.texts.size());
  BillCheckInput input;
  input.pTextNotes = &notes;
  const BillCheck check = CheckBill(noted, input);
  for (const CheckFinding& finding : check.findings)
    FUZZ_CHECK(!finding.strMessage.empty());
  return 0;
}
