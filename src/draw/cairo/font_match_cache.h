// SPDX-License-Identifier: MIT
// The font files fontconfig matched to the reports' faces, kept in a file
// between runs. Reading fontconfig's configuration (dozens of XML files)
// takes longer than drawing a page of a report; a run whose faces are all
// in the cache never reads it.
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

  // The lines that tell the state of fontconfig's configuration and font
  // folders, as the file holds them (for tests).
  static std::vector<std::string> ConfigurationState();

private:
  struct Entry {
    std::string strKey;
    MatchedFont font;
    std::string strFileState; // the font file's state when it matched
  };
  void Load();
  void Save() const;

  std::mutex m_mutex;
  std::string m_strPath;
  bool m_bLoaded = false;
  std::vector<std::string> m_state; // of the entries; empty: none is valid
  std::vector<Entry> m_entries;
};

// $XDG_CACHE_HOME/wynprint/font-matches, or ~/.cache/wynprint/font-matches;
// empty when neither folder is known.
std::string DefaultFontMatchCachePath();

} // namespace wyn
