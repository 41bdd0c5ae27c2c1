// SPDX-License-Identifier: MIT
#include "cli/pdf_helper_protocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace wyn {

namespace {

// More than any document or bill this program makes: a length beyond it
// is not one.
constexpr std::uint64_t kMaxLength = std::uint64_t{1} << 32;

// The one status byte in front of every answer; ReceivePdfAttachAnswer throws on any other byte.
constexpr char kAnswerOk = 'y';
constexpr char kAnswerFailed = 'n';

void SendAll(int fd, const char* pData, size_t nSize) {
  // send may take fewer bytes than asked, so it loops until all are out; EINTR only retries.
  while (nSize > 0) {
    // MSG_NOSIGNAL: a peer that has ended is an error here, not SIGPIPE.
    const ssize_t nSent = send(fd, pData, nSize, MSG_NOSIGNAL);
    if (nSent < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error(std::string("cannot write to the PDF part: ") + std::strerror(errno));
    }
    pData += nSent;
    nSize -= static_cast<size_t>(nSent);
  }
}

// Fills the buffer; false when the peer ended before its first byte.
bool ReceiveAll(int fd, char* pData, size_t nSize, bool bEndAllowed) {
  const size_t nWanted = nSize;
  while (nSize > 0) {
    const ssize_t nRead = recv(fd, pData, nSize, 0);
    if (nRead < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error(std::string("cannot read from the PDF part: ") + std::strerror(errno));
    }
    // A zero read is the peer's end. It is a clean end only when bEndAllowed is set and no byte of
    // this buffer has come; an end partway through throws.
    if (nRead == 0) {
      if (bEndAllowed && nSize == nWanted)
        return false;
      throw std::runtime_error("the PDF part ended before its message did");
    }
    pData += nRead;
    nSize -= static_cast<size_t>(nRead);
  }
  return true;
}

// Eight bytes, least significant first: a 300-byte text goes as 2C 01 00 00 00 00 00 00, then its
// bytes.
void SendString(int fd, const std::string& text) {
  unsigned char length[8];
  std::uint64_t n = text.size();
  for (unsigned char& byte : length) {
    byte = static_cast<unsigned char>(n & 0xff);
    n >>= 8;
  }
  SendAll(fd, reinterpret_cast<const char*>(length), sizeof length);
  SendAll(fd, text.data(), text.size());
}

bool ReceiveString(int fd, std::string* pText, bool bEndAllowed = false) {
  unsigned char length[8];
  if (!ReceiveAll(fd, reinterpret_cast<char*>(length), sizeof length, bEndAllowed))
    return false;
  std::uint64_t n = 0;
  // Read from the last byte down, so byte 0 ends as the lowest eight bits, as SendString put them.
  for (int i = 7; i >= 0; --i)
    n = (n << 8) | length[i];
  // Checked before the resize, so a damaged length cannot ask for a huge buffer; exactly 2^32
  // still passes.
  if (n > kMaxLength)
    throw std::runtime_error("the PDF part sent a message that is not one");
  pText->resize(static_cast<size_t>(n));
  // The body may never end early: bEndAllowed covers only the first byte of the length.
  ReceiveAll(fd, pText->data(), pText->size(), false);
  return true;
}

} // namespace

void SendPdfAttachRequest(int fd, const PdfAttachRequest& request) {
  // The order of these seven strings is the protocol: ReceivePdfAttachRequest reads them in the
  // same order.
  for (const std::string* pText : {&request.pdf, &request.second.pdf, &request.second.order, &request.name,
                                   &request.bytes, &request.type, &request.deflated})
    SendString(fd, *pText);
}

bool ReceivePdfAttachRequest(int fd, PdfAttachRequest* pRequest) {
  // Only the first string may meet a clean end, meaning no more requests; an end inside any later
  // string throws.
  if (!ReceiveString(fd, &pRequest->pdf, true))
    return false;
  for (std::string* pText : {&pRequest->second.pdf, &pRequest->second.order, &pRequest->name, &pRequest->bytes,
                             &pRequest->type, &pRequest->deflated})
    ReceiveString(fd, pText);
  return true;
}

void SendPdfAttachAnswer(int fd, bool bOk, const std::string& text) {
  const char status = bOk ? kAnswerOk : kAnswerFailed;
  SendAll(fd, &status, 1);
  SendString(fd, text);
}

std::string ReceivePdfAttachAnswer(int fd) {
  char status = 0;
  // A helper that ended before the status byte gives false here, which becomes its own error.
  if (!ReceiveAll(fd, &status, 1, true))
    throw std::runtime_error("the PDF part ended without an answer");
  if (status != kAnswerOk && status != kAnswerFailed)
    throw std::runtime_error("the PDF part gave an answer that is not one");
  std::string text;
  ReceiveString(fd, &text);
  // A failed answer's text is the helper's reason, thrown so the caller gets it as an exception.
  if (status == kAnswerFailed)
    throw std::runtime_error(text);
  return text;
}

} // namespace wyn
