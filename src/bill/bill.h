// SPDX-License-Identifier: MIT
// The bill of one month: its lines, the amounts of its text file, and the
// calendar-based totals the reports print.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bill/shared_text.h"
#include "platform/archive.h" // ArchiveCause
#include "platform/time.h"

namespace wyn {

class CBillSettings;
class CReadFile;
class CTextReader;
struct TextBillNotes;

enum LineKind : int {
  kindCheap = 1,
  kindPeak = 2,
  kindItem = 4,
  kindInternet = 5,
  kindInternetTotal = 6,
};

// A line of the bill, held by value: 32 bytes, as a bill may have a million.
class CBillLine final {
public:
  // Reads the five fields from a loading archive, or writes them to a storing
  // one. Throws CArchiveException on a damaged archive or an unwritable span.
  void Serialize(CArchive& ar);

  std::string GetText() const { return m_strText.Str(); }
  void SetText(std::string_view text) { m_strText = text; }

  CTime m_time;
  CTimeSpan m_span;
  SharedText m_strText; // Windows-1252
  int m_nKind = 0;
  float m_fCost = 0.0f;
};

// An internet connection's span in seconds, a started minute counting whole
// (a remainder of either sign adds one minute, as the tariff's rule has it).
constexpr int64_t InternetSeconds(int64_t span) {
  int64_t q = span / 60;
  if (span - 60 * q != 0)
    ++q;
  return 60 * q;
}

using LineArray = std::vector<CBillLine>;

// Minute and money totals of one month, filled by CBill::ComputeTotals.
struct BillTotals {
  int nCheapMinutes = 0;
  int nPeakMinutes = 0;
  int nInternetMinutes = 0;
  float fVattableCharges = 0.0f;
  float fNonVattableCharges = 0.0f;
  float fConnectionCharges = 0.0f;
  float fSurcharge = 0.0f;
  float fSubtotal = 0.0f;
  float fVat = 0.0f;
  float fTotal = 0.0f;
};

// Minutes of the lines that started on one day of the month.
struct DayMinutes {
  int nCheap = 0;
  int nPeak = 0;
  int nInternet = 0;
};

// Load selector bits of CBill::LoadFile.
enum LoadWhat : int { loadText = 1, loadArchive = 2 };

class CBill {
public:
  CBill();
  ~CBill();
  CBill(const CBill&) = delete;
  CBill& operator=(const CBill&) = delete;

  // Loads one file and first sets m_timeMonth from the last nine characters
  // of strPath (month abbreviation, two-digit year, extension). Returns
  // non-zero on success, 0 when the file cannot be opened or read. Throws
  // CTimeError when the name gives no month. When an archive is damaged the
  // cause is stored in *pArchiveCause (if given); the bill then keeps none of
  // the archive's lines. With pTextNotes, the text bill is read as
  // ParseBillText reads it with notes.
  int LoadFile(const std::string& strPath, int nWhat, ArchiveCause* pArchiveCause = nullptr,
               TextBillNotes* pTextNotes = nullptr);

  // Reads the text bill; m_timeMonth must be set. Throws std::bad_alloc
  // when memory runs out and std::system_error on a read error (what was
  // read until then stays). With pNotes (which should be fresh), the parse
  // also tells it what it met beside the bill's contents; the bill comes out
  // the same.
  void ParseBillText(CTextReader& file, TextBillNotes* pNotes = nullptr);

  // Moves every line of lines into the bill at the position the binary
  // search on start time gives; lines is left empty.
  void MergeLines(std::vector<std::unique_ptr<CBillLine>>& lines);

  // m_pSettings must be set.
  void ComputeTotals(BillTotals& t) const;
  // The invoice computes the surcharge and the VAT itself (a subscriber of
  // the internet service whose text bill has no internet total) rather than
  // printing the text bill's amounts.
  bool ComputesCharges() const;
  void ComputeMinimumAndVat(BillTotals& t) const;

  int GetDaysInMonth() const;
  std::string GetMonthYearText() const;
  int GetCheapMinutes(int nDay) const;
  int GetPeakMinutes(int nDay) const;
  int GetInternetMinutes(int nDay) const;
  float GetInternetCharges() const;
  // GetCheapMinutes, GetPeakMinutes and GetInternetMinutes of every day
  // 1..31 (index 0 unused) in one walk over the lines.
  std::array<DayMinutes, 32> GetAllDayMinutes() const;

  int GetLineCount() const { return static_cast<int>(m_pLines->size()); }
  // Throws std::out_of_range outside 0 .. count-1. The pointer stays valid
  // until lines are added.
  CBillLine* GetLine(int nIndex) const;
  // Every line in order, for walking them.
  std::span<const CBillLine> Lines() const { return *m_pLines; }
  std::string GetAddressLine(int nIndex) const;
  std::string GetNickname() const { return m_strNickname; }
  std::string GetForumsDownloaded() const { return m_strForumsDownloaded; }
  std::string GetInternetDownloaded() const { return m_strInternetDownloaded; }

  // 1..7 for "Sun".."Sat" compared whole without regard to case, else -1.
  static int DayOfWeekIndex(std::string_view text);
  // Without leading and trailing space characters (only ' ').
  static std::string TrimSpaces(const std::string& text);
  // Appends line unless a line with the same start time is there already
  // (then line is dropped and the result is true).
  bool AddLineIfNewTime(CBillLine&& line);

  std::unique_ptr<LineArray> m_pLines;
  const CBillSettings* m_pSettings = nullptr;
  CTime m_timeMonth;
  float m_fVattableCharges = 0.0f;
  float m_fNonVattableCharges = 0.0f;
  float m_fUsageCharge = 0.0f;
  float m_fInternetCharges = 0.0f;
  float m_fSurcharge = 0.0f;
  float m_fVat = 0.0f;
  std::string m_strForumsDownloaded;
  std::string m_strInternetDownloaded;
  std::array<std::string, 5> m_strAddress;
  std::string m_strNickname;
  bool m_bHasInternetTotal = false;
  bool m_bHasInternetLines = false;

private:
  class TimeIndex;
  template <bool kNoting> class PieceParser;
  // Runs parse(), a parse of a text of about nBytes, with room for its lines
  // reserved; however it ends, drops the duplicate index and puts the lines
  // for the front before the others.
  template <class Fn> void RunParse(uint64_t nBytes, Fn&& parse);
  // Puts a line the text parser made where its kind says: an internet total
  // at the front (once the parse ends: see RunParse), an internet line
  // unless its start time is there already, any other at the end.
  void AddParsedLine(CBillLine&& line);
  // Whether a line of the bill starts at time; makes the duplicate index of
  // the lines so far on first use.
  bool HasLineStartingAt(CTime time);
  void ReadNoting(CTextReader& file, TextBillNotes& notes);
  // Reads the whole archive into the bill; false (with the cause) when it is
  // damaged, and then no line of it stays.
  bool LoadArchive(CReadFile& file, ArchiveCause* pCause);
  void AppendLine(CBillLine&& line);
  void PrependLine(CBillLine&& line);
  template <class Fn> int SumDayMinutes(int nDay, Fn&& secondsOf) const;

  // Start times of the lines, kept only while the text bill is parsed so that
  // the duplicate test of internet lines does not walk the whole array.
  std::unique_ptr<TimeIndex> m_pTimeIndex;
  // Lines the text parser puts at the front, in the order read, kept aside
  // while it parses (the front of a vector is no place to insert lines one
  // at a time) and put before the others, last read first, when it ends.
  std::vector<CBillLine> m_frontLines;
};

} // namespace wyn
