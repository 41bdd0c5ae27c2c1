// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <filesystem>
#include <system_error>

namespace wyn {

namespace fs = std::filesystem;

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string TrimCommandLine(const std::string& tail) {
  const size_t start = tail.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : tail.substr(start);
}

namespace {

// Follows a chain of symbolic links at the last component of path. The folders
// above it are left as they are, so only the file itself is replaced, as a
// desktop shortcut is.
fs::path FollowLink(const fs::path& path) {
  std::error_code ec;
  fs::path current = path;
  // The kernel's own limit on nested links; a loop ends here too.
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(current, ec)))
      break;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec)
      return path;
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  if (fs::is_symlink(fs::symlink_status(current, ec)) || !fs::exists(current, ec))
    return path;
  return current;
}

} // namespace

std::string DocumentPathFromTail(const std::string& tail, const std::string& currentDir) {
  std::string text = tail;
  if (!text.empty() && text.front() == '"')
    text.erase(0, 1);
  const size_t lastQuote = text.rfind('"');
  if (lastQuote != std::string::npos)
    text.erase(lastQuote);

  fs::path path(text);
  if (!path.is_absolute())
    path = fs::path(currentDir) / path;
  path = path.lexically_normal();
  return FollowLink(path).string();
}

} // namespace wyn
