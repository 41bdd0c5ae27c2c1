// SPDX-License-Identifier: MIT
// A month's bill text and archive, opened as the program opens them, then
// all five reports printed on the recording surface: the graph sums and the
// paging are where a damaged bill can still go wrong.
//
// Input: one flag byte (bit 0: the subscriber has the internet service),
// the text's length as two bytes (little-endian, cut to what remains), the
// bill text, then the archive. Both are written as Jul13.mbf and Jul13.iuf
// into a folder that the settings name as the bill folder, so the year graph
// reads them too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "document/wynprint_doc.h"
#include "draw/print_target.h"
#include "draw/recording_dc.h"
#include "fuzz_check.h"
#include "view/report_kinds.h"
#include "view/wynprint_view.h"

using namespace wyn;

namespace {

const std::string& Folder() { return FuzzFolder("reports"); }

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

// Every fill of every page lies on its page.
void CheckFillsOnThePage(const std::string& trace) {
  int nWidth = 0, nHeight = 0;
  for (const TraceRecord& r : ParseTrace(trace)) {
    if (r.kind == TraceRecord::Kind::page) {
      nWidth = r.nWidth;
      nHeight = r.nHeight;
    } else if (r.kind == TraceRecord::Kind::fill) {
      FUZZ_CHECK(r.rect.left >= 0 && r.rect.right <= nWidth);
      FUZZ_CHECK(r.rect.top <= 0 && r.rect.bottom >= -nHeight);
    }
  }
}

} // namespace

FUZZ_FIXED_TIME_ZONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3)
    return 0;
  const bool bInternet = data[0] & 1;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const size_t nTextLength = std::min<size_t>(data[1] | data[2] << 8, rest.size());

  const std::string& folder = Folder();
  WriteBytes(folder + "/Jul13.mbf", rest.substr(0, nTextLength));
  WriteBytes(folder + "/Jul13.iuf", rest.substr(nTextLength));
  WriteBytes(folder + "/billing.ini", "[File]\nPath=" + folder + "\n[ZANIP]\nEnable=" +
                                          (bInternet ? "1" : "0") + "\n");

  CWynPrintDoc doc(folder + "/billing.ini");
  if (!doc.OnOpenDocument(folder + "/Jul13.mbf"))
    return 0;
  for (const ReportKindInfo& kind : ReportKinds()) {
    CWynPrintView view(&doc);
    CRecordingPrintTarget target;
    const PrintJobResult result = view.PrintReport(kind.nKind, target);
    FUZZ_CHECK(result.outcome == PrintOutcome::completed);
    FUZZ_CHECK(target.GetEvents().back() == "endjob");
    if (kind.bPaged) {
      FUZZ_CHECK(result.nPages <= kMaxConnectionsPages);
      FUZZ_CHECK(result.bRangeExhausted == (result.nLinesLeftOver > 0));
      FUZZ_CHECK(result.nLinesLeftOver >= 0 && result.nLinesLeftOver <= doc.m_pBill->GetLineCount());
    } else {
      FUZZ_CHECK(result.nPages == 1);
    }
    CheckFillsOnThePage(target.GetTrace());
  }
  return 0;
}
