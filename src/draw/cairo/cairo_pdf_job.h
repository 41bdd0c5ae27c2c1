// SPDX-License-Identifier: MIT
// The pages of a job drawn into one PDF document through cairo and held in
// memory: what a PDF file and a print job share. The document is written
// on a thread of its own while the next page is laid out.
#pragma once

#include <memory>
#include <string>

#include "draw/cairo/cairo_dc.h"
#include "draw/paper.h"

namespace wyn {

class CCairoPdfJob {
public:
  CCairoPdfJob();
  ~CCairoPdfJob();
  CCairoPdfJob(const CCairoPdfJob&) = delete;
  CCairoPdfJob& operator=(const CCairoPdfJob&) = delete;

  // Starts a document whose pages are sheet (in the job's orientation),
  // drawn from its top left margin; title (UTF-8) and the creator go into
  // its information, with the date of now. Drops a document still open.
  void Start(const SheetLayout& sheet, const std::string& title);
  // The surface a page is drawn on, between StartPage and EndPage.
  CDC* GetDC();
  void StartPage();
  void EndPage();
  // Pages ended since Start.
  unsigned PageCount() const { return m_nPages; }
  // Ends the document: its bytes into *pPdf, or false with cairo's words in
  // *pError. A document of no page is made all the same.
  bool Finish(std::string* pPdf, std::string* pError);
  // Forgets the document.
  void Drop();

private:
  class Writer;

  SheetLayout m_sheet;
  CCairoDC m_dc;
  std::unique_ptr<Writer> m_pWriter;
  unsigned m_nPages = 0;
};

} // namespace wyn
