// SPDX-License-Identifier: MIT
// The document: turns the one path the program was started with into the
// month's bill, and owns the settings every bill shares.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "bill/bill.h"
#include "platform/archive.h"
#include "settings/bill_settings.h"

namespace wyn {

// What opening a month's pair of files found.
struct OpenResult {
  bool bOpened = false;        // at least one of the two files was present
  bool bBadName = false;       // the name gives no month (bOpened is false)
  bool bTextPresent = false;
  bool bArchivePresent = false;
  std::optional<bool> textLoaded;    // result of LoadFile, absent when not present
  std::optional<bool> archiveLoaded;
  // The text bill gave at least one line, amount, address line, nickname or
  // download date; false when it was not read or gave nothing.
  bool bTextRecognised = false;
  ArchiveCause archiveCause = ArchiveCause::none;
  std::string strTextPath;    // base + ".mbf"
  std::string strArchivePath; // base + ".iuf"
};

// Opens base + ".mbf" and base + ".iuf" (base = path less its last four
// characters) into a new bill sharing settings: text first, then the archive.
// Returns the bill, or null when neither file is present or the file name
// gives no month. pTextNotes, when given, takes the text parser's notes
// (CBill::ParseBillText).
std::unique_ptr<CBill> OpenBillPair(const std::string& path, const CBillSettings& settings,
                                    OpenResult& result, TextBillNotes* pTextNotes = nullptr);

class CWynPrintDoc {
public:
  // Loads the settings from settingsPath (the default profile when empty).
  // Throws when they cannot be loaded; the program then cannot start.
  explicit CWynPrintDoc(const std::string& settingsPath = {});
  ~CWynPrintDoc();

  // true when at least one of the month's two files was opened. Then, unless
  // the settings give a Path, their bill folder becomes the folder of path.
  bool OnOpenDocument(const std::string& path);
  // Empty document without a bill.
  bool OnNewDocument();
  void DeleteContents();

  const OpenResult& GetOpenResult() const { return m_openResult; }
  const std::string& GetPathName() const { return m_strPathName; }
  // File name of the path: the document's title.
  std::string GetTitle() const;

  std::unique_ptr<CBill> m_pBill;
  std::unique_ptr<CBillSettings> m_pSettings;

private:
  OpenResult m_openResult;
  std::string m_strPathName;
};

} // namespace wyn
