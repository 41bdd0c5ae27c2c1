// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <cmath>

#include "bill/tariff.h"
#include "settings/bill_settings.h"

namespace wyn {

bool CBill::ComputesCharges() const {
  return m_pSettings->m_bZanIPEnable != 0 && !m_bHasInternetTotal;
}

void CBill::ComputeTotals(BillTotals& t) const {
  int64_t cheap = 0, peak = 0, internet = 0;
  for (const CBillLine& line : *m_pLines) {
    const int64_t span = line.m_span.GetTotalSeconds();
    switch (line.m_nKind) {
    case kindCheap:
      cheap += span;
      break;
    case kindPeak:
      peak += span;
      break;
    case kindInternet:
      if (!m_bHasInternetTotal)
        internet += InternetSeconds(span);
      break;
    case kindInternetTotal:
      internet += span;
      break;
    default:
      break;
    }
  }
  t.nCheapMinutes = static_cast<int>(cheap / 60);
  t.nPeakMinutes = static_cast<int>(peak / 60);
  t.nInternetMinutes = static_cast<int>(internet / 60);
  t.fVattableCharges = m_fVattableCharges;
  t.fNonVattableCharges = m_fNonVattableCharges;

  if (ComputesCharges()) {
    ComputeMinimumAndVat(t);
    return;
  }
  t.fConnectionCharges = m_fUsageCharge;
  t.fSurcharge = m_fSurcharge;
  t.fSubtotal = (m_fUsageCharge + m_fVattableCharges) + m_fSurcharge;
  t.fVat = m_fVat;
  t.fTotal = (t.fSubtotal + t.fVat) + t.fNonVattableCharges;
}

void CBill::ComputeMinimumAndVat(BillTotals& t) const {
  t.fConnectionCharges = m_fUsageCharge;
  t.fSurcharge = m_fSurcharge;

  LocalTime bill, start;
  try {
    bill = m_timeMonth.GetLocalTime();
    start = m_pSettings->m_timeZanIPStart.GetLocalTime();
  } catch (const CTimeError&) {
    bill = start = LocalTime{};
  }

  if (bill.nYear > start.nYear || (bill.nYear == start.nYear && bill.nMonth >= start.nMonth)) {
    float minimum = kMonthlyMinimum;
    if (bill.nMonth == start.nMonth && bill.nYear == start.nYear) {
      // The first month of the internet account is pro-rated by its days.
      const int nDays = GetDaysInMonth();
      minimum = static_cast<float>(nDays - start.nDay + 1) * kMonthlyMinimum /
                static_cast<float>(nDays);
    }
    t.fConnectionCharges = m_fInternetCharges + t.fConnectionCharges;
    // The text bill's surcharge tops up its own usage alone; once the
    // archive's connections are added it no longer applies, and charges
    // that reach the minimum need no top-up at all.
    t.fSurcharge = minimum > t.fConnectionCharges ? minimum - t.fConnectionCharges : 0.0f;
  }

  t.fSubtotal = (m_fVattableCharges + t.fConnectionCharges) + t.fSurcharge;

  // A VAT that is a whole number of half pennies is rounded down by half a
  // penny, so that printing it to two places never rounds it up.
  t.fVat = t.fSubtotal * kVatRate;
  const float x = t.fVat * 200.0f;
  const float whole = std::trunc(x);
  if (x - whole == 0.0f && t.fVat != 0.0f)
    t.fVat = t.fVat - 0.005f;

  t.fTotal = (t.fVat + t.fSubtotal) + t.fNonVattableCharges;
}

} // namespace wyn
