// SPDX-License-Identifier: MIT
#include "platform/profile.h"

#include <cstdlib>

#include "platform/file.h"

namespace wyn {

namespace {

// Strips spaces, tabs, CR and LF at both ends; an all-blank view becomes empty.
std::string_view Trim(std::string_view s) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

} // namespace

std::string CProfile::DefaultPath(std::string_view registryKey, std::string_view profileName) {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME is used; with HOME unset as well, the base is "/.config".
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  std::string name = Fold(profileName);
  return base + "/" + std::string(registryKey) + "/" + name + ".ini";
}

// Lowers ASCII letters only, byte by byte; other bytes, UTF-8 sequences among them, stay as they
// are.
std::string CProfile::Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void CProfile::LoadFile(const std::string& path) {
  m_path = path;
  // Cleared before the read, so an unreadable file leaves an empty profile rather than the
  // previous file's values.
  m_values.clear();
  std::string text;
  if (!ReadRegularFile(path, text))
    return;
  LoadText(text);
}

void CProfile::LoadText(std::string_view text) {
  std::string section;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    // Drops the line and its newline; the last line may lack one.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#')
      continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without ']' takes the rest of the line as its name: "[Main" names section "main".
      section = Fold(Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1)));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      continue;
    std::string_view value = Trim(line.substr(eq + 1));
    // As in Windows profile files, one pair of double quotes around a value
    // protects its leading and trailing blanks.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // No line holds '\n', so it cleanly separates section from key; emplace leaves an existing
    // entry alone, and keys before any header go under the empty section.
    m_values.emplace(section + '\n' + Fold(Trim(line.substr(0, eq))), std::string(value));
  }
}

std::string CProfile::GetProfileString(std::string_view section, std::string_view key,
                                       std::string_view defaultText) const {
  // Folds both names as LoadText did, so "[Main] Key" is found as ("MAIN", "key").
  const auto it = m_values.find(Fold(section) + '\n' + Fold(key));
  return it == m_values.end() ? std::string(defaultText) : it->second;
}

} // namespace wyn
