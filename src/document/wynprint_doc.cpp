// SPDX-License-Identifier: MIT
#include "document/wynprint_doc.h"

#include "platform/file.h"

namespace wyn {

namespace {

// Sets bTextRecognised: true as soon as the text load left a line, a download date, a nickname, a
// non-zero charge or a non-empty address line in the bill, so a bill holding only zeros and empty
// strings counts as nothing recognised.
bool TextGaveAnything(const CBill& bill) {
  if (bill.GetLineCount() > 0 || !bill.m_strForumsDownloaded.empty() || !bill.m_strNickname.empty())
    return true;
  for (const float f : {bill.m_fVattableCharges, bill.m_fNonVattableCharges, bill.m_fUsageCharge,
                        bill.m_fInternetCharges, bill.m_fSurcharge, bill.m_fVat})
    if (f != 0.0f)
      return true;
  for (const std::string& line : bill.m_strAddress)
    if (!line.empty())
      return true;
  return false;
}

} // namespace

std::unique_ptr<CBill> OpenBillPair(const std::string& path, const CBillSettings& settings,
                                    OpenResult& result, TextBillNotes* pTextNotes) {
  // Every field is reset first, so that nothing from an earlier open is left in the caller's
  // result when this one stops early.
  result = OpenResult{};
  // Either file of the pair may be named: "dir/x.iuf" and "dir/x.mbf" both give base "dir/x". A
  // path shorter than four characters gives an empty base, so the names probed are just ".mbf" and
  // ".iuf".
  const std::string base = path.size() < 4 ? std::string() : path.substr(0, path.size() - 4);
  result.strTextPath = base + ".mbf";
  result.strArchivePath = base + ".iuf";
  result.bTextPresent = ProbeReadable(result.strTextPath);
  result.bArchivePresent = ProbeReadable(result.strArchivePath);
  if (!result.bTextPresent && !result.bArchivePresent)
    return nullptr;

  auto bill = std::make_unique<CBill>();
  // The bill points at the settings rather than holding them, so the settings must outlive the
  // bill.
  bill->m_pSettings = &settings;
  try {
    if (result.bTextPresent) {
      result.textLoaded = bill->LoadFile(result.strTextPath, loadText, nullptr, pTextNotes) != 0;
      result.bTextRecognised = TextGaveAnything(*bill);
    }
    if (result.bArchivePresent)
      result.archiveLoaded =
          bill->LoadFile(result.strArchivePath, loadArchive, &result.archiveCause) != 0;
  } catch (const CTimeError&) {
    // The name ends in no month abbreviation and year: no bill can be formed.
    result.bBadName = true;
    return nullptr;
  }
  result.bOpened = true;
  return bill;
}

CWynPrintDoc::CWynPrintDoc(const std::string& settingsPath)
    : m_pSettings(std::make_unique<CBillSettings>()) {
  m_pSettings->Load(settingsPath);
}

CWynPrintDoc::~CWynPrintDoc() { DeleteContents(); }

bool CWynPrintDoc::OnOpenDocument(const std::string& path) {
  auto bill = OpenBillPair(path, *m_pSettings, m_openResult);
  if (!bill)
    return false;
  // The old bill is dropped only once the new one has opened, so a failed open keeps the month
  // shown before, though m_openResult already describes the failed attempt.
  DeleteContents();
  m_pBill = std::move(bill);
  m_strPathName = path;
  // Without a Path in the settings the month files are those beside the
  // bill, wherever the program was started from.
  m_pSettings->UseBillFolderOf(path);
  return true;
}

bool CWynPrintDoc::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  m_openResult = OpenResult{};
  return true;
}

void CWynPrintDoc::DeleteContents() { m_pBill.reset(); }

std::string CWynPrintDoc::GetTitle() const {
  if (m_strPathName.empty())
    return "Untitled";
  // Only '/' separates folders: "a/b/x.mbf" gives "x.mbf", and a path without one is its own
  // title.
  const size_t slash = m_strPathName.find_last_of('/');
  return slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1);
}

} // namespace wyn
