// SPDX-License-Identifier: MIT
// What wynprint-cli and its PDF helper say to each other over their socket:
// everything sent arrives as it was, and an answer cut short or garbled is
// an error, never a document.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "cli/pdf_helper_protocol.h"

namespace {

using wyn::PdfAttachRequest;

// A connected pair of sockets, closed at the end.
class CSockets {
public:
  // CSockets gives each test a connected AF_UNIX stream pair: messages are sent on end A and read
  // on end B. Closing A gives B its end of stream, which marks where a sent sequence or a raw byte
  // stream stops. Length builds the eight-byte length field, lowest byte first. The raw cases join
  // it to status bytes and text to build streams that are cut short or malformed.
  CSockets() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_fd), 0); }
  ~CSockets() {
    // CloseA leaves -1 behind, so an end a test has already closed is not closed again here.
    CloseA();
    if (m_fd[1] >= 0)
      close(m_fd[1]);
  }
  int A() const { return m_fd[0]; }
  int B() const { return m_fd[1]; }
  void CloseA() {
    if (m_fd[0] >= 0)
      close(m_fd[0]);
    m_fd[0] = -1;
  }
  // Raw bytes from A, then A's end: what a helper that went wrong sends.
  void SendRawAndClose(const std::string& bytes) {
    ASSERT_EQ(send(A(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    CloseA();
  }

private:
  int m_fd[2] = {-1, -1};
};

// For example Length(10) is one byte of 10 followed by seven zero bytes; each shift drops the byte
// just written.
std::string Length(unsigned long long n) {
  std::string bytes;
  for (int i = 0; i < 8; ++i, n >>= 8)
    bytes += static_cast<char>(n & 0xff);
  return bytes;
}

TEST(PdfHelperProtocol, RequestsArriveAsSentUntilTheSenderEnds) {
  CSockets sockets;
  // The explicit length keeps the bytes after the embedded NUL, which the literal alone would cut
  // off.
  const std::string binary("%PDF-1.5\n\0\xff\x80 stream", 20);
  const PdfAttachRequest requests[] = {
      {binary, {"second\0part", "0110"}, "Jul13.json", "{\"lines\":[]}", "application/json", "x\x9c\x03\0"},
      {"%PDF", {}, "", "", "", ""}, // empty fields, no second part
  };
  for (const PdfAttachRequest& sent : requests)
    wyn::SendPdfAttachRequest(sockets.A(), sent);
  // All requests are sent before any is read, and closing A lets the receiver tell a clean end
  // between requests, which gives false, from a request cut short, which throws.
  sockets.CloseA();
  for (const PdfAttachRequest& sent : requests) {
    PdfAttachRequest got;
    ASSERT_TRUE(wyn::ReceivePdfAttachRequest(sockets.B(), &got));
    EXPECT_EQ(got.pdf, sent.pdf);
    EXPECT_EQ(got.second.pdf, sent.second.pdf);
    EXPECT_EQ(got.second.order, sent.second.order);
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.bytes, sent.bytes);
    EXPECT_EQ(got.type, sent.type);
    EXPECT_EQ(got.deflated, sent.deflated);
  }
  PdfAttachRequest none;
  EXPECT_FALSE(wyn::ReceivePdfAttachRequest(sockets.B(), &none));
}

TEST(PdfHelperProtocol, ARequestCutShortIsAnError) {
  CSockets sockets;
  // A whole first field of four bytes, then a length of 10 with only three bytes after it before
  // the end.
  sockets.SendRawAndClose(Length(4) + "%PDF" + Length(10) + "abc");
  PdfAttachRequest got;
  EXPECT_THROW(wyn::ReceivePdfAttachRequest(sockets.B(), &got), std::runtime_error);
}

TEST(PdfHelperProtocol, AnswersGiveTheDocumentOrTheHelpersReason) {
  CSockets sockets;
  const std::string document("%PDF-1.5\n\0 rewritten", 20);
  wyn::SendPdfAttachAnswer(sockets.A(), true, document);
  wyn::SendPdfAttachAnswer(sockets.A(), false, "the document has no pages");
  EXPECT_EQ(wyn::ReceivePdfAttachAnswer(sockets.B()), document);
  try {
    wyn::ReceivePdfAttachAnswer(sockets.B());
    ADD_FAILURE() << "a failed answer gave a document";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the document has no pages");
  }
}

TEST(PdfHelperProtocol, AnAnswerCutShortOrGarbledIsAnError) {
  // Each case is a whole stream that ends after its bytes: a first byte other than a status, only
  // three of the eight length bytes, fewer bytes than the length promises, or a length of 2^40
  // with nothing after it, which is reported as not an answer rather than as cut short.
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"nothing", "", "ended without an answer"},
      {"not a status", "%PDF-1.5", "not one"},
      {"length cut short", "y" + Length(5).substr(0, 3), "ended before its message did"},
      {"document cut short", "y" + Length(10) + "%PDF", "ended before its message did"},
      {"length beyond any document", "y" + Length(1ULL << 40), "not one"},
      {"reason cut short", "n" + Length(30) + "the doc", "ended before its message did"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSockets sockets;
    sockets.SendRawAndClose(c.bytes);
    try {
      wyn::ReceivePdfAttachAnswer(sockets.B());
      ADD_FAILURE() << "gave a document";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

TEST(PdfHelperProtocol, SendingToAnEndedPeerIsAnErrorNotASignal) {
  CSockets sockets;
  // Writing to a stream whose peer has shut down raises SIGPIPE by default, which would end the
  // test process; the sender must report it as an exception instead.
  shutdown(sockets.B(), SHUT_RDWR); // the helper has ended
  PdfAttachRequest request{std::string(1 << 20, 'x'), {}, "n", "b", "t", ""};
  EXPECT_THROW(wyn::SendPdfAttachRequest(sockets.A(), request), std::runtime_error);
}

} // namespace
