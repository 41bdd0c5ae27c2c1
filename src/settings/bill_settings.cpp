// SPDX-License-Identifier: MIT
#include "settings/bill_settings.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/crt.h"
#include "platform/profile.h"

namespace wyn {

namespace {

// Setting texts pass through a 132-character buffer.
constexpr size_t kSettingBuffer = 132;

// No value read from a line holds a line end: the default of a missing key.
constexpr const char* kMissing = "\n";

// Asks with kMissing as the default, so a reply of exactly "\n" means the key is absent:
// defaultText is used and *pFound is left alone, while a present key counts even when empty.
// Either text is then cut to one character less than the 132-character buffer, so a 200-character
// value keeps its first 131.
std::string ReadSetting(const CProfile& profile, const char* section, const char* key,
                        const std::string& defaultText, int* pFound = nullptr) {
  std::string value = profile.GetProfileString(section, key, kMissing);
  if (value == kMissing)
    value = defaultText;
  else if (pFound)
    ++*pFound;
  if (value.size() > kSettingBuffer - 1)
    value.resize(kSettingBuffer - 1);
  return value;
}

// atoi reads the text as 0 when no digit follows the blanks and the sign. An
// empty value is taken as meant to be 0.
// "[section] key = value what": a setting that was read as something else.
// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
// "[" + std::string in an optimised build.
std::string SettingProblem(std::string_view section, std::string_view key, std::string_view value,
                           std::string_view what) {
  std::string problem;
  problem.reserve(section.size() + key.size() + value.size() + what.size() + 8);
  problem += '[';
  problem += section;
  problem += "] ";
  problem += key;
  problem += " = ";
  problem += value;
  problem += ' ';
  problem += what;
  return problem;
}

// True for the text atoi reads as 0 although it is not blank: after leading spaces and tabs and at
// most one sign, no digit follows. "yes" and "-" give true, " -7" and "12abc" give false, and an
// empty or all-blank value gives false, so it raises no problem.
bool ReadsAsNoNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  if (i == text.size())
    return false;
  if (text[i] == '+' || text[i] == '-')
    ++i;
  return i == text.size() || text[i] < '0' || text[i] > '9';
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr)
    return {};
  return buffer;
}

// Exactly two ASCII digits: "07" passes, while "7", "071" and "0a" do not.
bool IsTwoDigits(const std::string& s) {
  return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

} // namespace

CTime EarliestZanIPStart() { return CTime::FromLocal(1995, 10, 6, 0, 0, 0); }

CBillSettings::CBillSettings()
    : m_strColorNames{"Background", "Axis", "X Label", "Y Label",
                      "Peak",       "Cheap", "ZANIP",  "Average"} {}

void CBillSettings::Load(const std::string& path) {
  CProfile profile;
  profile.LoadFile(path.empty() ? CProfile::DefaultPath("ZAN", "Billing") : path);
  Load(profile);
}

// Path is read three times: with the current directory as the default for the value, with an empty
// default so that m_bPathSet is set only for a Path that is present and not empty, and with
// kMissing so that it counts in m_nKeysFound even when empty.
void CBillSettings::Load(const CProfile& profile) {
  m_strProfilePath = profile.GetPath();

  // The default folder is the current directory, which may be longer than
  // any stored setting.
  const std::string cwd = CurrentDirectory();
  std::string path = profile.GetProfileString("File", "Path", cwd);
  m_bPathSet = !profile.GetProfileString("File", "Path", "").empty();
  // Only a Path that differs from the current directory is cut to 131 characters; the current
  // directory is kept whole.
  if (path != cwd && path.size() > kSettingBuffer - 1)
    path.resize(kSettingBuffer - 1);
  // The trailing '/' lets a month base be the folder followed directly by the month's name:
  // "bills" becomes "bills/".
  if (path.empty() || path.back() != '/')
    path += '/';
  m_strPath = path;

  m_nKeysFound = profile.GetProfileString("File", "Path", kMissing) != kMissing ? 1 : 0;
  m_problems.clear();
  // Keeps whatever AtoI reads and records a problem only when the text reads as no number, so
  // "12abc" gives 12 with no problem.
  const auto number = [&](const char* section, const char* key, const char* defaultText) {
    const std::string text = ReadSetting(profile, section, key, defaultText, &m_nKeysFound);
    const int value = AtoI(text);
    if (ReadsAsNoNumber(text))
      m_problems.push_back(SettingProblem(section, key, text, "is not a number; 0 is used"));
    return value;
  };
  // Walks the first three space-separated tokens, as ParseColor does, and records one problem for
  // the first token that reads as no number, naming the colour used: "255 red 0" is reported with
  // "255 0 0 is used". A colour with fewer tokens, such as "255", is not reported.
  const auto color = [&](const char* key, const char* defaultText) {
    const std::string text = ReadSetting(profile, "Graphs", key, defaultText, &m_nKeysFound);
    const COLORREF value = ParseColor(text);
    // ParseColor's tokens: a word that is no number gives its component 0.
    size_t i = 0;
    for (int n = 0; n < 3; ++n) {
      while (i < text.size() && text[i] == ' ')
        ++i;
      const size_t start = i;
      while (i < text.size() && text[i] != ' ')
        ++i;
      if (start < i && ReadsAsNoNumber(std::string_view(text).substr(start, i - start))) {
        m_problems.push_back(SettingProblem("Graphs", key, text,
                                            std::string("is not a colour of three numbers (R G B); ") +
                                                FormatC("%d %d %d", GetRValue(value), GetGValue(value),
                                                        GetBValue(value)) +
                                                " is used"));
        break;
      }
    }
    return value;
  };

  m_nReadme = number("File", "Readme", "0");

  m_clrBackground = color("BackgroundColor", "255 255 255");
  m_clrAxis = color("AxisColor", "0 0 0");
  m_clrXLabel = color("XLabelColor", "0 0 0");
  m_clrYLabel = color("YLabelColor", "0 0 0");
  m_clrPeak = color("PeakColor", "255 0 0");
  m_clrCheap = color("CheapColor", "0 0 255");
  m_clrZanIP = color("ZANIPColor", "0 255 0");
  m_clrAverage = color("AverageColor", "0 0 0");

  m_nMarkAverage = number("Graphs", "MarkAverage", "1");
  m_bAutoEnable = number("Auto", "Enable", "0");
  m_bAutoInform = number("Auto", "Inform", "1");
  m_bAutoCollect = number("Auto", "Collect", "0");

  // Fixed positions: dd?mm?yyyy, the separators are not looked at.
  const std::string last = ReadSetting(profile, "Auto", "Last", "01/01/1990", &m_nKeysFound);
  // A start past the end of the text gives 0 without calling substr; for the default "01/01/1990"
  // the fields are day 1, month 1 and year 1990, and the time is 06:00.
  const auto field = [&last](size_t pos, size_t n) {
    return pos < last.size() ? AtoI(std::string_view(last).substr(pos, n)) : 0;
  };
  // A CTimeError from FromLocal is not caught here, so Load stops and the ZANIP settings below are
  // not read.
  m_timeAutoLast = CTime::FromLocal(field(6, 4), field(3, 2), field(0, 2), 6, 0, 0);

  m_bZanIPEnable = number("ZANIP", "Enable", "0");
  m_bZanIPShowGetInfo = number("ZANIP", "Show Get Info", "1");
  const std::string start = ReadSetting(profile, "ZANIP", "Start Date", "06/10/95", &m_nKeysFound);
  // On failure ParseStartDate leaves m_timeZanIPStart unchanged, so the date used is the one it
  // already held; the message names it as dd/mm/yyyy, or "?" when it cannot be turned into local
  // time.
  if (!ParseStartDate(start.c_str(), &m_timeZanIPStart)) {
    std::string used = "?";
    try {
      const LocalTime lt = m_timeZanIPStart.GetLocalTime();
      used = FormatC("%02d/%02d/%04d", lt.nDay, lt.nMonth, lt.nYear);
    } catch (const CTimeError&) {
    }
    m_problems.push_back(SettingProblem("ZANIP", "Start Date", start,
                                        std::string("is not a date from 06/10/95 to 31/12/99 (dd/mm/yy); ") + used +
                                            " is used"));
  }
}

// Keeps the final slash: "/bills/Jul13.mbf" gives "/bills/", "/Jul13.mbf" gives "/", and
// "Jul13.mbf" gives "./".
std::string CBillSettings::BillFolderFor(const std::string& strBillPath) const {
  if (m_bPathSet)
    return m_strPath;
  const size_t slash = strBillPath.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : strBillPath.substr(0, slash + 1);
}

// Reads at most three space-separated tokens with AtoI and ignores any further ones: "0 128" gives
// RGB(0, 128, 0) and "255x 0 0" gives RGB(255, 0, 0).
COLORREF CBillSettings::ParseColor(std::string text) {
  // Tokens at single spaces; a colour with fewer than three numbers takes 0
  // for the missing components.
  int components[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (n < 3) {
    while (i < text.size() && text[i] == ' ')
      ++i;
    if (i == text.size())
      break;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ')
      ++i;
    components[n++] = AtoI(std::string_view(text).substr(start, i - start));
  }
  return RGB(components[0], components[1], components[2]);
}

// Splits at the first two separators; a null text reads as empty and fails. Day and month must be
// exactly two digits within 1-31 and 1-12, and the year must begin with two digits and read as 95
// to 99: "06/10/1995" fails because AtoI reads 1995.
bool CBillSettings::ParseStartDate(const char* text, CTime* pTime) {
  const std::string s = text ? text : "";
  const auto isSeparator = [](char c) { return c == '/' || c == '-' || c == '\\'; };
  size_t first = 0;
  while (first < s.size() && !isSeparator(s[first]))
    ++first;
  if (first == s.size())
    return false;
  size_t second = first + 1;
  while (second < s.size() && !isSeparator(s[second]))
    ++second;
  if (second == s.size())
    return false;

  const std::string day = s.substr(0, first);
  const std::string month = s.substr(first + 1, second - first - 1);
  const std::string year = s.substr(second + 1);
  if (!IsTwoDigits(day) || !IsTwoDigits(month))
    return false;
  const int nDay = AtoI(day), nMonth = AtoI(month);
  if (nDay < 1 || nDay > 31 || nMonth < 1 || nMonth > 12)
    return false;
  if (year.size() < 2 || !IsTwoDigits(year.substr(0, 2)))
    return false;
  const int nYear = AtoI(year);
  if (nYear < 95 || nYear > 99)
    return false;

  CTime date;
  try {
    // A date FromLocal refuses becomes false, and *pTime is not written.
    date = CTime::FromLocal(1900 + nYear, nMonth, nDay, 0, 0, 0);
  } catch (const CTimeError&) {
    return false;
  }
  // "05/10/95" passes every check above but lies before EarliestZanIPStart, so it is refused here.
  if (date < EarliestZanIPStart())
    return false;
  *pTime = date;
  return true;
}

} // namespace wyn
