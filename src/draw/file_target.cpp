// SPDX-License-Identifier: MIT
#include "draw/file_target.h"

#include <system_error>

#include "platform/crt.h"

namespace wyn {

// Only the last four characters count, so "OUT.PDF" is a PDF, while a path shorter than four
// characters or an extension such as ".jpeg" gives false.
bool PageFormatFromPath(const std::string& strPath, PageFormat* pFormat) {
  const std::string ext = strPath.size() >= 4 ? strPath.substr(strPath.size() - 4) : std::string();
  if (EqualsNoCase(ext, ".pdf"))
    *pFormat = PageFormat::pdf;
  else if (EqualsNoCase(ext, ".png"))
    *pFormat = PageFormat::png;
  else if (EqualsNoCase(ext, ".svg"))
    *pFormat = PageFormat::svg;
  else
    return false;
  return true;
}

// A dot counts only after the last slash: "dir.v2/out" gives "dir.v2/out-3" and "out.png" gives
// "out-3.png".
std::string PagePath(const std::string& strPath, unsigned nPage) {
  const size_t slash = strPath.find_last_of('/');
  const size_t dot = strPath.find_last_of('.');
  const bool bHasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = bHasExtension ? strPath.substr(0, dot) : strPath;
  const std::string ext = bHasExtension ? strPath.substr(dot) : std::string();
  return stem + "-" + std::to_string(nPage) + ext;
}

void CPageFiles::Start(const std::string& strPath) {
  m_strPath = strPath;
  m_files.clear();
  m_files.push_back(std::make_unique<CAtomicFile>(PagePath(m_strPath, 1)));
}

// Pages are 1-based; files missing below nPage are created in order, so writing page 3 after page
// 1 also makes page 2's file.
void CPageFiles::WritePage(unsigned nPage, const void* data, size_t size) {
  // The first page's file was made when the job started.
  while (m_files.size() < nPage)
    m_files.push_back(std::make_unique<CAtomicFile>(PagePath(m_strPath, static_cast<unsigned>(m_files.size()) + 1)));
  m_files[nPage - 1]->Write(data, size);
}

std::vector<std::string> CPageFiles::Commit(unsigned nPages, std::string* pFailed) {
  // The temporary file of a job that ended before its first page goes.
  if (nPages < m_files.size())
    m_files.resize(nPages);
  // A job of one page drops the "-1" and is renamed onto strPath itself.
  if (m_files.size() == 1)
    m_files[0]->SetPath(m_strPath);
  std::vector<std::string> written;
  // Every file is finished before any is renamed, so a failure while finishing leaves no page in
  // place; *pFailed is set before each step so an exception names the file it came from.
  for (const auto& pFile : m_files) {
    *pFailed = pFile->GetPath();
    pFile->Finish();
  }
  for (const auto& pFile : m_files) {
    *pFailed = pFile->GetPath();
    pFile->Commit(true);
    written.push_back(pFile->GetPath());
  }
  pFailed->clear();
  m_files.clear();
  return written;
}

CFileTarget::CFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi)
    : m_strPath(std::move(strPath)), m_format(format), m_sheet(CentredLayout(paper)), m_nDpi(nDpi) {}

PageExtent CFileTarget::PrintableArea(int nOrientation) const {
  return InOrientation(m_sheet, nOrientation).Printable();
}

std::string CFileTarget::DocumentTitle() const {
  return m_info.strTitle.empty() ? m_strJobName : m_info.strTitle;
}

// The count of pages started decides how many files are kept; a std::system_error becomes "PATH:
// REASON" in m_strError.
bool CFileTarget::CommitPageFiles() {
  std::string strFailed;
  try {
    m_files = m_pageFiles.Commit(m_nPagesStarted, &strFailed);
  } catch (const std::system_error& e) {
    m_strError = strFailed + ": " + e.code().message();
    return false;
  }
  return true;
}

} // namespace wyn
