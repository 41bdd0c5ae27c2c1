// SPDX-License-Identifier: MIT
// What every print target that writes files shares, whatever draws the
// pages: the formats, the names of page files, the document information of
// a PDF, and the set of page files that take their names together.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/paper.h"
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
  // When set, gives the embedded file's bytes in place of strAttachment,
  // asked for once, as late as the writer can: they may be made while the
  // pages are drawn. May throw std::runtime_error, which fails the job.
  std::function<std::string()> attachmentSource;

  // The embedded file's bytes, from whichever of the two holds them.
  std::string AttachmentBytes() const { return attachmentSource ? attachmentSource() : strAttachment; }

  // Further embedded files, after the one above, in this order (a document
  // of several parts carrying one file for each).
  struct Attachment {
    std::string strName;
    std::string strBytes;
    std::string strType; // may be empty
  };
  std::vector<Attachment> moreAttachments;
};

// The format a file name's extension (.pdf, .png, .svg, any case) names;
// false for any other.
bool PageFormatFromPath(const std::string& strPath, PageFormat* pFormat);

// Path of page nPage of a job written one file per page: the extension of
// strPath is kept and "-N" put before it (out.png gives out-1.png, out-2.png).
std::string PagePath(const std::string& strPath, unsigned nPage);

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

// A print target that writes a job's pages to files: one PDF document, or
// one file per page (see PagePath). It holds what every back end's file
// target shares; a back end draws the pages.
class CFileTarget : public PrintTarget {
public:
  // strPath is the PDF file, or the pattern of the page files (see
  // PagePath). nDpi is the resolution of PNG pages.
  CFileTarget(std::string strPath, PageFormat format, PaperSize paper, int nDpi);

  bool HasPrinter() const override { return true; }
  void SetOrientation(int nOrientation) override { m_nOrientation = nOrientation; }
  int GetOrientation() const override { return m_nOrientation; }
  PageExtent PrintableArea(int nOrientation) const override;
  bool CreateDC() override { return true; }

  // The sheet and its margins from the next job on, in place of the
  // paper's centred printable area (a print dialog's choice).
  void SetSheetLayout(const SheetLayout& sheet) { m_sheet = sheet; }

  // Title and embedded file of the PDF the next job writes (PDF only; a
  // page drawing may take the title alone).
  void SetDocumentInfo(PdfDocumentInfo info) { m_info = std::move(info); }
  // The files the last job wrote, in page order.
  const std::vector<std::string>& GetFilesWritten() const { return m_files; }
  // Why the device refused or failed, for the last job: "PATH: REASON".
  const std::string& GetError() const { return m_strError; }

protected:
  // The sheet and its margins in the job's orientation.
  SheetLayout Sheet() const { return InOrientation(m_sheet, m_nOrientation); }
  // The document's title: the one set, else the job's name.
  std::string DocumentTitle() const;
  // Names and renames the pages of a page-file job into place (m_files);
  // false with m_strError set when that fails.
  bool CommitPageFiles();

  std::string m_strPath;
  PageFormat m_format;
  SheetLayout m_sheet;
  int m_nDpi;
  int m_nOrientation = DMORIENT_PORTRAIT;
  std::string m_strJobName;
  PdfDocumentInfo m_info;
  unsigned m_nPagesStarted = 0;
  std::vector<std::string> m_files;
  std::string m_strError;
  CPageFiles m_pageFiles;
};

} // namespace wyn
