// SPDX-License-Identifier: MIT
#include "cli/standard_output.h"

#include <cerrno>
#include <iostream>
#include <unistd.h>

namespace wyn {

namespace {

class CFdOutputBuffer final : public std::streambuf {
public:
  CFdOutputBuffer() { setp(m_buffer, m_buffer + sizeof m_buffer); }

  int GetError() const { return m_nError; }

protected:
  int_type overflow(int_type ch) override {
    if (!Drain())
      return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }

  int sync() override { return Drain() ? 0 : -1; }

private:
  // Hands the buffer to the system. After a failure the rest is dropped:
  // what follows a lost piece is of no use, and the error is kept.
  bool Drain() {
    const char* p = pbase();
    const char* end = pptr();
    while (m_nError == 0 && p < end) {
      const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<size_t>(end - p));
      if (n > 0)
        p += n;
      else if (n < 0 && errno != EINTR)
        m_nError = errno;
      else if (n == 0)
        m_nError = EIO;
    }
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return m_nError == 0;
  }

  char m_buffer[65536];
  int m_nError = 0;
};

// Never destroyed: std::cout is flushed at exit, after every static object
// of ours is gone.
CFdOutputBuffer* g_pOutput = nullptr;

} // namespace

void TakeOverStandardOutput() {
  if (!g_pOutput)
    g_pOutput = new CFdOutputBuffer;
  std::cout.rdbuf(g_pOutput);
}

int FlushStandardOutput() {
  std::cout.flush();
  if (!g_pOutput)
    return std::cout ? 0 : EIO;
  return g_pOutput->GetError();
}

} // namespace wyn
