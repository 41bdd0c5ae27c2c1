// SPDX-License-Identifier: MIT
// The per-user application profile: an INI file of [Section] headers and
// key=value lines. Section and key names match without regard to case.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace wyn {

class CProfile {
public:
  // Path of the profile file for a registry key and profile name:
  // $XDG_CONFIG_HOME/KEY/NAME.ini, NAME in lower case ($HOME/.config when
  // XDG_CONFIG_HOME is unset or not absolute).
  static std::string DefaultPath(std::string_view registryKey, std::string_view profileName);

  // Reads the file; a missing or unreadable file, or one that is not a
  // regular file (a FIFO, a device, a directory), gives an empty profile.
  // Never writes.
  void LoadFile(const std::string& path);
  // Reads INI text directly.
  void LoadText(std::string_view text);

  // The value of key in section, or defaultText when the profile lacks it.
  std::string GetProfileString(std::string_view section, std::string_view key,
                               std::string_view defaultText) const;

  const std::string& GetPath() const { return m_path; }

private:
  static std::string Fold(std::string_view name);

  std::string m_path;
  // Keyed by lower-cased "section\nkey"; the first occurrence of a key wins.
  std::map<std::string, std::string, std::less<>> m_values;
};

} // namespace wyn
