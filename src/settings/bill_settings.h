// SPDX-License-Identifier: MIT
// The user's settings, read once from the profile "ZAN"/"Billing" and never
// written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/time.h"

namespace wyn {

class CProfile;

// The earliest start date of the internet service: 6 October 1995, 00:00
// local time.
CTime EarliestZanIPStart();

class CBillSettings {
public:
  CBillSettings();

  // Reads every setting from profile. Throws CTimeError when the Auto/Last
  // date is invalid, as the program cannot start with it.
  void Load(const CProfile& profile);

  // Reads $XDG_CONFIG_HOME/ZAN/billing.ini (see CProfile::DefaultPath), or
  // path when not empty.
  void Load(const std::string& path = {});

  // The bill folder for a bill at strBillPath: m_strPath when the settings
  // give a Path, else the folder strBillPath names ("./" when it names
  // none), ending with '/'.
  std::string BillFolderFor(const std::string& strBillPath) const;
  // Makes m_strPath BillFolderFor(strBillPath), so that the months of the
  // year are looked for beside the bill unless the settings say where.
  void UseBillFolderOf(const std::string& strBillPath) { m_strPath = BillFolderFor(strBillPath); }

  static COLORREF ParseColor(std::string text);
  // Accepts dd/mm/yy with '/', '-' or '\\' separators and a year from 95 to
  // 99; stores the date through pTime and returns true, else leaves it.
  static bool ParseStartDate(const char* text, CTime* pTime);

  // The bill folder, where the year graph reads the months; ends with '/'.
  // Path of section [File] when the settings give one (relative to the
  // current folder); otherwise the current folder until a bill is opened,
  // and then the folder of that bill (see UseBillFolderOf).
  std::string m_strPath;
  // The settings give a Path that is not empty.
  bool m_bPathSet = false;
  int m_nReadme = 0;
  COLORREF m_clrBackground = 0;
  COLORREF m_clrAxis = 0;
  COLORREF m_clrXLabel = 0;
  COLORREF m_clrYLabel = 0;
  COLORREF m_clrPeak = 0;
  COLORREF m_clrCheap = 0;
  COLORREF m_clrZanIP = 0;
  COLORREF m_clrAverage = 0;
  std::array<std::string, 8> m_strColorNames;
  int m_nMarkAverage = 0;
  int m_bAutoEnable = 0;
  int m_bAutoInform = 0;
  int m_bAutoCollect = 0;
  CTime m_timeAutoLast;
  int m_bZanIPEnable = 0;
  int m_bZanIPShowGetInfo = 0;
  CTime m_timeZanIPStart;

  // The profile file the settings came from.
  std::string m_strProfilePath;
  // How many of the keys read were in the profile: 0 for a file that holds
  // no setting (missing, unreadable or no settings file at all).
  int m_nKeysFound = 0;
  // Each value Load read as a zero or kept a default for because it is not a
  // number, a colour or a date, in the words of a warning: "[ZANIP] Enable =
  // yes please is not a number; 0 is used". The values used stay as read.
  std::vector<std::string> m_problems;
};

} // namespace wyn
