// SPDX-License-Identifier: MIT
#include "cli/cli_common.h"

#include <exception>
#include <iostream>
#include <sys/stat.h>
#include <vector>

#include "document/open_messages.h"
#include "document/wynprint_doc.h"
#include "platform/profile.h"
#include "settings/bill_settings.h"
#include "view/report_warnings.h"

namespace wyn {

namespace {

// A file the person named must be there: only the default profile may be
// missing.
bool CheckNamedSettings(const std::string& strPath) {
  // A default profile that is there but cannot be read is not "missing":
  // the run goes on with every default, and SettingsWarnings says so.
  if (strPath.empty())
    return true;
  const std::string problem = InputFileProblem(strPath);
  if (problem.empty())
    return true;
  SayError(problem);
  return false;
}

// What of the settings was not read as written, said once a run however
// often a command loads them.
void WarnAboutSettings(const CBillSettings& settings) {
  static bool bWarned = false;
  if (bWarned)
    return;
  bWarned = true;
  for (const std::string& warning : SettingsWarnings(settings))
    SayWarning(warning);
}

void SaySettingsFailure(const std::string& strPath) {
  SayError(kFailedToCreateDocument);
  SayError(SettingsFailureMessage(strPath));
}

} // namespace

void KeepUntilExit(std::unique_ptr<CWynPrintDoc> doc) {
  // Held from a static pointer, so that a leak checker at exit still sees it
  // reachable.
  static auto* kept = new std::vector<std::unique_ptr<CWynPrintDoc>>();
  kept->push_back(std::move(doc));
}

void SayError(const std::string& strText) { std::cerr << "wynprint-cli: " << strText << "\n"; }

void SayWarning(const std::string& strText) {
  std::cerr << "wynprint-cli: warning: " << strText << "\n";
}

std::unique_ptr<CBillSettings> LoadSettingsOrSay(const std::string& strPath) {
  if (!CheckNamedSettings(strPath))
    return nullptr;
  auto settings = std::make_unique<CBillSettings>();
  try {
    settings->Load(strPath);
  } catch (const std::exception&) {
    SaySettingsFailure(strPath);
    return nullptr;
  }
  WarnAboutSettings(*settings);
  return settings;
}

std::unique_ptr<CWynPrintDoc> OpenDocumentOrSay(const std::string& strSettingsPath,
                                                const std::string& strBillPath) {
  if (!CheckNamedSettings(strSettingsPath))
    return nullptr;
  std::unique_ptr<CWynPrintDoc> doc;
  try {
    doc = std::make_unique<CWynPrintDoc>(strSettingsPath);
  } catch (const std::exception&) {
    SaySettingsFailure(strSettingsPath);
    return nullptr;
  }
  WarnAboutSettings(*doc->m_pSettings);
  if (!doc->OnOpenDocument(strBillPath)) {
    SayError(OpenFailureMessage(strBillPath, doc->GetOpenResult()));
    return nullptr;
  }
  for (const std::string& warning : OpenWarnings(strBillPath, doc->GetOpenResult()))
    SayWarning(warning);
  return doc;
}

void WarnAboutReport(const CWynPrintDoc& doc, int nKind, const std::string& strSettingsPath) {
  for (const std::string& warning : ReportWarnings(doc, nKind, strSettingsPath))
    SayWarning(warning);
}

} // namespace wyn
