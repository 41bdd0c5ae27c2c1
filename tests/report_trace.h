// SPDX-License-Identifier: MIT
// Helpers of the report tests: a document with a hand-made bill, one page
// drawn on a recording surface, and look-ups in its trace.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bill/bill.h"
#include "document/wynprint_doc.h"
#include "test_util.h"
#include "view/print_info.h"
#include "draw/recording_dc.h"

namespace wyn::test {

using Trace = std::vector<TraceRecord>;

inline Trace Records(const Trace& trace, TraceRecord::Kind kind) {
  Trace out;
  for (const TraceRecord& r : trace)
    if (r.kind == kind)
      out.push_back(r);
  return out;
}
inline Trace Texts(const Trace& trace) { return Records(trace, TraceRecord::Kind::text); }
inline Trace Lines(const Trace& trace) { return Records(trace, TraceRecord::Kind::line); }
inline Trace Fills(const Trace& trace) { return Records(trace, TraceRecord::Kind::fill); }

// The text records whose text is exactly text (UTF-8).
inline Trace TextsEqual(const Trace& trace, std::string_view text) {
  Trace out;
  for (const TraceRecord& r : trace)
    if (r.kind == TraceRecord::Kind::text && r.strText == text)
      out.push_back(r);
  return out;
}

// The one text record with this text; fails the test when there is not
// exactly one.
inline TraceRecord OneText(const Trace& trace, std::string_view text) {
  const Trace found = TextsEqual(trace, text);
  EXPECT_EQ(found.size(), 1u) << "text \"" << text << "\"";
  return found.empty() ? TraceRecord{} : found.front();
}

inline bool HasLine(const Trace& trace, int x1, int y1, int x2, int y2) {
  for (const TraceRecord& r : trace)
    if (r.kind == TraceRecord::Kind::line && r.x1 == x1 && r.y1 == y1 && r.x2 == x2 &&
        r.y2 == y2)
      return true;
  return false;
}

// A document with settings from a profile text and a bill of the month
// starting at year-month-01, without lines.
class ReportDocument {
public:
  explicit ReportDocument(int nYear, int nMonth, const std::string& strProfile = "") {
    WriteFile(m_dir.Path("billing.ini"), strProfile);
    m_pDoc = std::make_unique<CWynPrintDoc>(m_dir.Path("billing.ini"));
    m_pDoc->m_pBill = std::make_unique<CBill>();
    m_pDoc->m_pBill->m_pSettings = m_pDoc->m_pSettings.get();
    m_pDoc->m_pBill->m_timeMonth = CTime::FromLocal(nYear, nMonth, 1, 0, 0, 0);
  }

  CBill& Bill() { return *m_pDoc->m_pBill; }
  CBillSettings& Settings() { return *m_pDoc->m_pSettings; }
  CWynPrintDoc& Doc() { return *m_pDoc; }
  const TempDir& Dir() const { return m_dir; }

  // The line stays where the reference says until the next line is added.
  CBillLine& AddLine(int nKind, CTime time, int64_t spanSeconds, float fCost,
                     std::string_view text = {}) {
    CBillLine& line = Bill().m_pLines->emplace_back();
    line.m_nKind = nKind;
    line.m_time = time;
    line.m_span = CTimeSpan(spanSeconds);
    line.m_fCost = fCost;
    line.m_strText = text;
    return line;
  }

private:
  TempDir m_dir;
  std::unique_ptr<CWynPrintDoc> m_pDoc;
};

inline CPrintInfo PageInfo(int nWidth, int nHeight, int nLeft = 0) {
  CPrintInfo info;
  info.m_rectDraw = CRect{nLeft, 0, nWidth, -nHeight};
  return info;
}

} // namespace wyn::test
