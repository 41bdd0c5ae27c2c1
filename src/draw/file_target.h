// SPDX-License-Identifier: MIT
// What every print target that writes files shares, whatever draws the
// pages: the formats, the names of page files, the document information of
// a PDF, and the set of page files that take their names together.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw/print_target.h"
#include "platform/file.h"

namespace wyn {

enum class PageFormat { pdf, png, svg };

// The creator every PDF the program writes names.
constexpr const char* kPdfCreator = "WYN Print 2.1";

// What a PDF says about itself besides its pages. Texts are UTF-8.
struct PdfDocumentInfo {
  std::string strTitle;           // empty: the job's name
  std::string strAttachmentName;  // empty: no embedded file
  std::string strAttachment;      // the embedded file's bytes
  std::string strAttachmentType;  // its MIME type, may be empty
};

// The format a file name's extension (.pdf, .png, .svg, any case) names;
// false for any other.
bool PageFormatFromPath(const std::string& strPath, PageFormat* pFormat);

// Path of page nPage of a job written one file per page: the extension of
// strPath is kept and "-N" put before it (out.png gives out-1.png, out-2.png).
std::string PagePath(const std::string& strPath, unsigned nPage);

// A print target that writes a job's pages to files: one PDF document, or
// one file per page (see PagePath).
class CFileTarget : public PrintTarget {
public:
  // Title and embedded file of the PDF the next job writes (PDF only; a
  // page drawing may take the title alone).
  virtual void SetDocumentInfo(PdfDocumentInfo info) = 0;
  // The files the last job wrote, in page order.
  virtual const std::vector<std::string>& GetFilesWritten() const = 0;
  // Why the device refused or failed, for the last job: "PATH: REASON".
  virtual const std::string& GetError() const = 0;
};

// The pages of a PNG or SVG job, each complete in a temporary file beside
// the target until the job ends; they are named and renamed together, and a
// job of one page is exactly the file named. Errors throw std::system_error
// as CAtomicFile does.
class CPageFiles {
public:
  // Starts a job for the pattern strPath (see PagePath): a first temporary
  // file shows that the folder takes the pages. Throws when it does not.
  void Start(const std::string& strPath);
  // Writes page nPage (1, 2, ... in order) whole.
  void WritePage(unsigned nPage, const void* data, size_t size);
  // Renames the nPages written pages into place, every one complete before
  // the first is renamed, and returns their paths in page order. On failure
  // *pFailed names the file that failed.
  std::vector<std::string> Commit(unsigned nPages, std::string* pFailed);
  // Drops the temporary files.
  void Clear() { m_files.clear(); }

private:
  std::string m_strPath;
  std::vector<std::unique_ptr<CAtomicFile>> m_files;
};

} // namespace wyn
