// SPDX-License-Identifier: MIT
#include "settings/bill_settings.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#include "platform/crt.h"
#include "platform/profile.h"

namespace wyn {

namespace {

// Setting texts pass through a 132-character buffer.
constexpr size_t kSettingBuffer = 132;

std::string ReadSetting(const CProfile& profile, const char* section, const char* key,
                        const std::string& defaultText) {
  std::string value = profile.GetProfileString(section, key, defaultText);
  if (value.size() > kSettingBuffer - 1)
    value.resize(kSettingBuffer - 1);
  return value;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr)
    return {};
  return buffer;
}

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

void CBillSettings::Load(const CProfile& profile) {
  m_strProfilePath = profile.GetPath();

  // The default folder is the current directory, which may be longer than
  // any stored setting.
  const std::string cwd = CurrentDirectory();
  std::string path = profile.GetProfileString("File", "Path", cwd);
  m_bPathSet = !profile.GetProfileString("File", "Path", "").empty();
  if (path != cwd && path.size() > kSettingBuffer - 1)
    path.resize(kSettingBuffer - 1);
  if (path.empty() || path.back() != '/')
    path += '/';
  m_strPath = path;

  m_nReadme = AtoI(ReadSetting(profile, "File", "Readme", "0"));

  m_clrBackground = ParseColor(ReadSetting(profile, "Graphs", "BackgroundColor", "255 255 255"));
  m_clrAxis = ParseColor(ReadSetting(profile, "Graphs", "AxisColor", "0 0 0"));
  m_clrXLabel = ParseColor(ReadSetting(profile, "Graphs", "XLabelColor", "0 0 0"));
  m_clrYLabel = ParseColor(ReadSetting(profile, "Graphs", "YLabelColor", "0 0 0"));
  m_clrPeak = ParseColor(ReadSetting(profile, "Graphs", "PeakColor", "255 0 0"));
  m_clrCheap = ParseColor(ReadSetting(profile, "Graphs", "CheapColor", "0 0 255"));
  m_clrZanIP = ParseColor(ReadSetting(profile, "Graphs", "ZANIPColor", "0 255 0"));
  m_clrAverage = ParseColor(ReadSetting(profile, "Graphs", "AverageColor", "0 0 0"));

  m_nMarkAverage = AtoI(ReadSetting(profile, "Graphs", "MarkAverage", "1"));
  m_bAutoEnable = AtoI(ReadSetting(profile, "Auto", "Enable", "0"));
  m_bAutoInform = AtoI(ReadSetting(profile, "Auto", "Inform", "1"));
  m_bAutoCollect = AtoI(ReadSetting(profile, "Auto", "Collect", "0"));

  // Fixed positions: dd?mm?yyyy, the separators are not looked at.
  const std::string last = ReadSetting(profile, "Auto", "Last", "01/01/1990");
  const auto field = [&last](size_t pos, size_t n) {
    return pos < last.size() ? AtoI(std::string_view(last).substr(pos, n)) : 0;
  };
  m_timeAutoLast = CTime::FromLocal(field(6, 4), field(3, 2), field(0, 2), 6, 0, 0);

  m_bZanIPEnable = AtoI(ReadSetting(profile, "ZANIP", "Enable", "0"));
  m_bZanIPShowGetInfo = AtoI(ReadSetting(profile, "ZANIP", "Show Get Info", "1"));
  const std::string start = ReadSetting(profile, "ZANIP", "Start Date", "06/10/95");
  ParseStartDate(start.c_str(), &m_timeZanIPStart);
}

std::string CBillSettings::BillFolderFor(const std::string& strBillPath) const {
  if (m_bPathSet)
    return m_strPath;
  const size_t slash = strBillPath.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : strBillPath.substr(0, slash + 1);
}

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
    date = CTime::FromLocal(1900 + nYear, nMonth, nDay, 0, 0, 0);
  } catch (const CTimeError&) {
    return false;
  }
  if (date < EarliestZanIPStart())
    return false;
  *pTime = date;
  return true;
}

} // namespace wyn
