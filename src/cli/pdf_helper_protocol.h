// SPDX-License-Identifier: MIT
// What wynprint-cli and its PDF helper (wynprint-cli-pdf) say to each other
// over the socket between them. qpdf and the libraries it brings take
// longer to load than a month's graph takes to draw, and loaded into the
// drawing process they would slow its other threads; the helper process
// loads them on the other core while the pages are drawn.
//
// A request is AttachFileToPdf's arguments, an answer the rewritten
// document or why it could not be made. Each string goes as its length
// (8 bytes, least significant first) and its bytes.
#pragma once

#include <string>

#include "draw/cairo/cairo_file_target.h"

namespace wyn {

struct PdfAttachRequest {
  std::string pdf;
  PdfSecondPart second;
  std::string name;
  std::string bytes;
  std::string type;
  std::string deflated;
};

// Both throw std::runtime_error when the socket fails or the peer ends.
void SendPdfAttachRequest(int fd, const PdfAttachRequest& request);
// False when the peer has ended before a new request (it has no more).
bool ReceivePdfAttachRequest(int fd, PdfAttachRequest* pRequest);

// The answer: bOk with the document, or not with the reason.
void SendPdfAttachAnswer(int fd, bool bOk, const std::string& text);
// The document; throws std::runtime_error with the helper's reason, or
// when the answer is cut short or not one.
std::string ReceivePdfAttachAnswer(int fd);

} // namespace wyn
