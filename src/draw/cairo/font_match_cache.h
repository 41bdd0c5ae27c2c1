// SPDX-License-Identifier: MIT
// The font files fontconfig matched to the reports' faces, and the families
// a toolkit took for faces the system lacks, kept in a file between runs.
// Reading fontconfig's configuration (dozens of XML files) takes longer
// than drawing a page of a report; a run whose faces are all in the cache
// never reads it. A toolkit searches every installed font for a face the
// system lacks, in every run, unless it is asked for the family it took.
//
// A match stands only while everything it came from is as it was: the
// environment fontconfig reads, each configuration file and folder it read
// or would read, each font folder, and the matched font file itself (their
// presence, size, inode, modification and change times). Anything else,
// and a file that cannot be read or is not exactly as written, is no cache:
// fontconfig matches afresh and the file is written anew. The file is
// outside input; nothing in it is trusted before it is checked.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wyn {

struct MatchedFont {
  std::string strFile;
  int nIndex = 0; // the face in the file
  bool operator==(const MatchedFont&) const = default;
};

class CFontMatchCache {
public:
  // strPath is the cache file; empty keeps nothing between runs.
  explicit CFontMatchCache(std::string strPath);

  // The font matched to strKey while nothing the match came from has
  // changed. The file is read and checked on the first call.
  std::optional<MatchedFont> Find(const std::string& strKey);
  // Adds a match fontconfig has just made (so its configuration is loaded)
  // and writes the file; a file that cannot be written is left as it is.
  void Remember(const std::string& strKey, const MatchedFont& font);

  // The family a toolkit took in place of a face the system lacks (strKey
  // names the face as the toolkit was asked for it), while nothing
  // fontconfig reads has changed since it was kept. Which family stands in
  // follows from fontconfig's configuration and the installed fonts alone,
  // so no font file is checked for it.
  std::optional<std::string> FindFamily(const std::string& strKey);
  // Keeps such families (key, family), replacing any kept under the same
  // keys, with one write of the file as Remember. Fontconfig's configuration
  // must be loaded.
  void RememberFamilies(const std::vector<std::pair<std::string, std::string>>& families);
  // Every family kept (key, family), under the same conditions as
  // FindFamily; the file is read and checked on the first call.
  std::vector<std::pair<std::string, std::string>> Families();

  // The lines that tell the state of fontconfig's configuration and font
  // folders, as the file holds them (for tests).
  static std::vector<std::string> ConfigurationState();

private:
  struct Entry {
    std::string strKey;
    MatchedFont font;
    std::string strFileState; // the font file's state when it matched
    std::string strFamily;    // not empty: a family entry, without font
  };
  void Load();
  // Before a change: the entries kept stay only while the state they were
  // kept in is the state now.
  void RenewState();
  void Save() const;

  std::mutex m_mutex;
  std::string m_strPath;
  bool m_bLoaded = false;
  std::vector<std::string> m_state; // of the entries; empty: none is valid
  std::vector<Entry> m_entries;
};

// $XDG_CACHE_HOME/wynprint/NAME, or ~/.cache/wynprint/NAME; empty when
// neither folder is known. Each program keeps a file of its own, as the
// program's name is part of what a match follows from.
std::string DefaultFontMatchCachePath(std::string_view strName = "font-matches");

} // namespace wyn
