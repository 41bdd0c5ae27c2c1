// SPDX-License-Identifier: MIT
// Small helpers shared by the tests: temporary folders, files, commands.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/crt.h"

namespace wyn::test {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wyn-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& Get() const { return m_path; }

private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CommandResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a shell command, capturing standard output and standard error.
inline CommandResult RunCommand(const std::string& command) {
  TempDir dir;
  const std::string errPath = dir.Path("stderr");
  CommandResult result;
  FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r");
  if (!pipe)
    return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(errPath);
  return result;
}

// Makes a FIFO at path that no process writes to.
inline void MakeFifo(const std::string& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// Runs action, which reads from the writer-less FIFO fifoPath among others,
// and returns its result. Should the action still wait after a few seconds
// (an open or a read waiting for a writer), the test fails, and the FIFO is
// opened and closed for writing once so that the waiting call returns and
// the test ends instead of hanging.
template <class Action> auto RunWithoutWaitingOnFifo(const std::string& fifoPath, Action action) {
  auto result = std::async(std::launch::async, action);
  for (int i = 0; result.wait_for(std::chrono::seconds(5)) == std::future_status::timeout; ++i) {
    if (i == 0)
      ADD_FAILURE() << "waited on the FIFO " << fifoPath;
    const int fd = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
      ::close(fd);
  }
  return result.get();
}

// Quotes text for the shell.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// For a reader of three-letter names (names[1] to names[nLast], as the
// weekday and month tables hold them): every text made from a name, in
// lower or upper case, with one of its three bytes set to each of the 256
// values, given to check(text, nExpected, where) with the index of the name
// it equals when case is ignored, or -1. Each byte is compared on its own,
// so these texts cover every text. Stops at a fatal failure.
template <typename Names, typename Check>
void ForEachOneByteChange(const Names& names, int nLast, Check check) {
  for (int nName = 1; nName <= nLast; ++nName) {
    for (const bool bUpper : {false, true}) {
      std::string name = names[static_cast<size_t>(nName)];
      if (bUpper)
        for (char& c : name)
          c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
      for (size_t i = 0; i < 3; ++i) {
        for (int b = 0; b < 256; ++b) {
          std::string text = name;
          text[i] = static_cast<char>(b);
          int nExpected = -1;
          for (int n = 1; n <= nLast; ++n)
            if (EqualsNoCase(text, names[static_cast<size_t>(n)]))
              nExpected = n;
          check(text, nExpected, name + " byte " + std::to_string(i) + " = " + std::to_string(b));
          if (::testing::Test::HasFatalFailure())
            return;
        }
      }
    }
  }
}

} // namespace wyn::test
