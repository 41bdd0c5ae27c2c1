// SPDX-License-Identifier: MIT
#include "draw/cairo/font_match_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include <fontconfig/fontconfig.h>

namespace wyn {

namespace {

constexpr std::string_view kHeader = "wynprint font matches 1";
// A cache is a few dozen lines; anything much larger is not one.
constexpr std::streamsize kMaxFileBytes = 1 << 20;

// What fontconfig reads from the environment, and the program's name, which
// its rules may test.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
                                        "FC_LANG",         "LC_ALL",          "LC_CTYPE",
                                        "LANG",            "LANGUAGE",        "HOME",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};

// Fields are separated by spaces: a space, a backslash and the controls in
// a field are written \xHH.
std::string Escape(std::string_view text) {
  // Each control byte, space, DEL or backslash becomes \x and two lowercase hex digits, so "Noto
  // Sans" is written "Noto\x20Sans". No field then holds a space, and Fields can split lines on
  // single spaces.
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// Only lowercase digits are accepted, as Escape writes them. A field spelled "\x5C" is therefore
// refused, and Load drops any file not exactly as written.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The field Escape wrote; nothing for anything else.
std::optional<std::string> Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    // A raw space or control byte cannot come from Escape, so the field is refused.
    if (byte <= 0x20 || byte == 0x7F)
      return std::nullopt;
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // An escape needs four bytes: the backslash, 'x' and two digits. The i += 3 below, with the
    // loop's ++i, steps past all four.
    if (field.size() - i < 4 || field[i + 1] != 'x')
      return std::nullopt;
    const int high = HexDigit(field[i + 2]);
    const int low = HexDigit(field[i + 3]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

// Splits at every single space and keeps empty fields, so "a  b" gives "a", "", "b". An empty line
// gives one empty field, so fields[0] always exists. The <= lets a trailing space yield a final
// empty field.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t space = line.find(' ', start);
    const size_t end = space == std::string_view::npos ? line.size() : space;
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// A file's or folder's state: "-" when it is not there (or cannot be
// looked at), else its device, inode, size and modification and change
// times. Any change to it, or its replacement, changes the text.
std::string StateOf(const std::string& path) {
  // Load compares this text as a whole with what the file holds. A change to any of these numbers,
  // or a path that comes or goes ("-"), drops the line.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    return "-";
  char text[160];
  std::snprintf(text, sizeof text, "%llx:%llx:%llx:%lld.%09ld:%lld.%09ld",
                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                static_cast<unsigned long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
  return text;
}

// The lines are "env NAME =VALUE", or "env NAME !" when the variable is unset. A variable set to
// empty thus differs from an unset one. Load requires these lines first, in exactly this order.
std::vector<std::string> EnvironmentLines() {
  std::vector<std::string> lines;
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    std::string line = "env ";
    line += name;
    if (value) {
      line += " =";
      line += Escape(value);
    } else {
      line += " !";
    }
    lines.push_back(std::move(line));
  }
  lines.push_back("program " + Escape(program_invocation_short_name));
  lines.push_back("fontconfig " + std::to_string(FcGetVersion()));
  return lines;
}

// This gives three fields: kind, state and escaped path. Load takes a "path" line only with
// exactly three fields.
std::string PathLine(const std::string& path) { return "path " + StateOf(path) + " " + Escape(path); }

// Takes the list and frees it with FcStrListDone; a null list adds nothing.
void AddStrings(FcStrList* pList, std::vector<std::string>& paths) {
  if (!pList)
    return;
  while (FcChar8* szPath = FcStrListNext(pList))
    paths.emplace_back(reinterpret_cast<const char*>(szPath));
  FcStrListDone(pList);
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives ".".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder a user's fontconfig files are in, when it can be known.
std::string UserConfigFolder() {
  // Only absolute values are used; an empty result means the folder cannot be known, and
  // ConfigurationState then adds none of its paths.
  const char* szXdg = std::getenv("XDG_CONFIG_HOME");
  if (szXdg && szXdg[0] == '/')
    return std::string(szXdg) + "/fontconfig";
  const char* szHome = std::getenv("HOME");
  if (szHome && szHome[0] == '/')
    return std::string(szHome) + "/.config/fontconfig";
  return {};
}

} // namespace

CFontMatchCache::CFontMatchCache(std::string strPath) : m_strPath(std::move(strPath)) {}

// Paths that do not exist are still listed: their state "-" changes when they appear. Sorting and
// removing duplicates makes the lines independent of fontconfig's order and lists each path once.
std::vector<std::string> CFontMatchCache::ConfigurationState() {
  std::vector<std::string> paths;
  FcConfig* pConfig = FcConfigGetCurrent();
  std::vector<std::string> files;
  AddStrings(FcConfigGetConfigFiles(pConfig), files);
  for (const std::string& file : files) {
    paths.push_back(file);
    // A file added beside them changes the folder.
    paths.push_back(ParentOf(file));
  }
  // Font folders, those configured (there or not) and those found below.
  AddStrings(FcConfigGetConfigDirs(pConfig), paths);
  AddStrings(FcConfigGetFontDirs(pConfig), paths);
  // The user's own configuration, read when it is there: its coming counts.
  const std::string user = UserConfigFolder();
  if (!user.empty())
    for (const char* name : {"", "/conf.d", "/fonts.conf"})
      paths.push_back(user + name);
  if (const char* szHome = std::getenv("HOME"); szHome && szHome[0] == '/')
    for (const char* name : {"/.fonts.conf", "/.fonts.conf.d"})
      paths.push_back(szHome + std::string(name));
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

  std::vector<std::string> lines = EnvironmentLines();
  // A path holding a newline would split its line in the file, so it is left out.
  for (const std::string& path : paths)
    if (path.find('\n') == std::string::npos)
      lines.push_back(PathLine(path));
  return lines;
}

// m_bLoaded is set before any check, so a rejected file is not read again in this run. Every early
// return leaves m_state and m_entries empty.
void CFontMatchCache::Load() {
  m_bLoaded = true;
  if (m_strPath.empty())
    return;
  std::ifstream in(m_strPath, std::ios::binary);
  if (!in)
    return;
  // Read in pieces up to the cap: the file is a few kilobytes, and room
  // for the cap at once would cost more than the rest of the look-up.
  std::string text;
  char buffer[8192];
  // The || handles the last, short read: read() fails at end of file, but gcount() still counts
  // the bytes it got.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxFileBytes)
      return;
  }
  if (in.bad())
    return;

  std::vector<std::string> state;
  std::vector<Entry> entries;
  const std::vector<std::string> environment = EnvironmentLines();
  size_t nEnvironment = 0;
  std::istringstream lines(text);
  std::string line;
  // A file without the exact header line is no cache.
  if (!std::getline(lines, line) || line != kHeader)
    return;
  while (std::getline(lines, line)) {
    const std::vector<std::string_view> fields = Fields(line);
    const std::string_view kind = fields[0];
    if (kind == "env" || kind == "program" || kind == "fontconfig") {
      // The environment lines, all of them, in their order, first.
      if (nEnvironment >= environment.size() || line != environment[nEnvironment] || !entries.empty())
        return;
      ++nEnvironment;
      state.push_back(line);
    } else if (kind == "path" && fields.size() == 3) {
      const std::optional<std::string> path = Unescape(fields[2]);
      // A path line counts only after the complete environment. The path's state now must equal
      // the state recorded.
      if (nEnvironment != environment.size() || !entries.empty() || !path || StateOf(*path) != fields[1])
        return;
      state.push_back(line);
    } else if (kind == "family" && fields.size() == 3) {
      Entry entry;
      const std::optional<std::string> key = Unescape(fields[1]);
      const std::optional<std::string> family = Unescape(fields[2]);
      // A family entry is told from a match entry by its non-empty family, so an empty family is
      // refused here.
      if (!key || !family || family->empty() || nEnvironment != environment.size())
        return;
      entry.strKey = *key;
      entry.strFamily = *family;
      entries.push_back(std::move(entry));
    } else if (kind == "match" && fields.size() == 5) {
      Entry entry;
      const std::optional<std::string> key = Unescape(fields[1]);
      const std::optional<std::string> file = Unescape(fields[4]);
      // The index must fill the whole field and not be negative; "3x" or "-1" rejects the file.
      const auto [end, ec] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), entry.font.nIndex);
      // The font file must exist now ("-" is refused) and be in the state it was in when it
      // matched.
      if (!key || !file || file->empty() || (*file)[0] != '/' || ec != std::errc() ||
          end != fields[2].data() + fields[2].size() || entry.font.nIndex < 0 || StateOf(*file) != fields[3] ||
          fields[3] == "-" || nEnvironment != environment.size())
        return;
      entry.strKey = *key;
      entry.font.strFile = *file;
      entry.strFileState = std::string(fields[3]);
      entries.push_back(std::move(entry));
    } else {
      return;
    }
  }
  // A file cut short ends without its line end.
  if (text.empty() || text.back() != '\n' || entries.empty())
    return;
  m_state = std::move(state);
  m_entries = std::move(entries);
}

// Returns the first match entry under the key; family entries are skipped.
std::optional<MatchedFont> CFontMatchCache::Find(const std::string& strKey) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bLoaded)
    Load();
  for (const Entry& entry : m_entries)
    if (entry.strFamily.empty() && entry.strKey == strKey)
      return entry.font;
  return std::nullopt;
}

std::optional<std::string> CFontMatchCache::FindFamily(const std::string& strKey) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bLoaded)
    Load();
  for (const Entry& entry : m_entries)
    if (!entry.strFamily.empty() && entry.strKey == strKey)
      return entry.strFamily;
  return std::nullopt;
}

// The pairs come in file order, followed by those added in this run.
std::vector<std::pair<std::string, std::string>> CFontMatchCache::Families() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_bLoaded)
    Load();
  std::vector<std::pair<std::string, std::string>> families;
  for (const Entry& entry : m_entries)
    if (!entry.strFamily.empty())
      families.emplace_back(entry.strKey, entry.strFamily);
  return families;
}

// Callers hold m_mutex. ConfigurationState asks fontconfig's current configuration, which is why
// Remember and RememberFamilies need it loaded. A different state drops every entry, matches and
// families alike.
void CFontMatchCache::RenewState() {
  if (!m_bLoaded)
    Load();
  std::vector<std::string> state = ConfigurationState();
  if (state != m_state) {
    m_state = std::move(state);
    m_entries.clear();
  }
}

// Families that are empty are skipped. A key already kept is replaced, not duplicated. The file is
// written only when something remains.
void CFontMatchCache::RememberFamilies(const std::vector<std::pair<std::string, std::string>>& families) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_strPath.empty() || families.empty())
    return;
  RenewState();
  for (const auto& [key, family] : families) {
    if (family.empty())
      continue;
    std::erase_if(m_entries, [&](const Entry& entry) { return !entry.strFamily.empty() && entry.strKey == key; });
    Entry entry;
    entry.strKey = key;
    entry.strFamily = family;
    m_entries.push_back(std::move(entry));
  }
  if (!m_entries.empty())
    Save();
}

// Only an absolute file with a non-negative index is kept.
void CFontMatchCache::Remember(const std::string& strKey, const MatchedFont& font) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (m_strPath.empty() || font.strFile.empty() || font.strFile[0] != '/' || font.nIndex < 0)
    return;
  // The matches kept stay while they hold.
  RenewState();
  std::erase_if(m_entries, [&](const Entry& entry) { return entry.strFamily.empty() && entry.strKey == strKey; });
  // The fields are key, font, the file's state now, and an empty family, which marks a match
  // entry.
  Entry entry{strKey, font, StateOf(font.strFile), {}};
  // When the file cannot be looked at, the earlier match under the key is already gone from
  // memory, yet the file is not rewritten.
  if (entry.strFileState == "-")
    return;
  m_entries.push_back(std::move(entry));
  Save();
}

// The header comes first, then the state lines, then the entries, in the order Load requires.
void CFontMatchCache::Save() const {
  std::string text(kHeader);
  text += '\n';
  for (const std::string& line : m_state)
    text += line + '\n';
  for (const Entry& entry : m_entries) {
    if (!entry.strFamily.empty())
      text += "family " + Escape(entry.strKey) + " " + Escape(entry.strFamily) + "\n";
    else
      text += "match " + Escape(entry.strKey) + " " + std::to_string(entry.font.nIndex) + " " + entry.strFileState +
              " " + Escape(entry.font.strFile) + "\n";
  }

  // Into a file of its own beside the cache, then renamed over it: a run
  // reading the cache meanwhile sees the old file or the new one whole.
  const std::string folder = ParentOf(m_strPath);
  // Creates the two folders above the cache, for example ~/.cache and then ~/.cache/wynprint.
  // Failures, such as a folder that already exists, are not checked; fopen then decides.
  const std::string parent = ParentOf(folder);
  ::mkdir(parent.c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
  // The process id keeps two runs from writing the same temporary file.
  const std::string temporary = m_strPath + ".new-" + std::to_string(::getpid());
  FILE* pFile = std::fopen(temporary.c_str(), "wb");
  if (!pFile)
    return;
  const bool bWritten = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
  // When the write, close or rename fails, the temporary file is removed and the old cache stays
  // as it was.
  if (std::fclose(pFile) != 0 || !bWritten || std::rename(temporary.c_str(), m_strPath.c_str()) != 0)
    std::remove(temporary.c_str());
}

// With HOME=/home/u and no XDG_CACHE_HOME, the default name gives
// /home/u/.cache/wynprint/font-matches.
std::string DefaultFontMatchCachePath(std::string_view strName) {
  // Relative values are to be ignored, as the base directory rules say.
  const char* szXdg = std::getenv("XDG_CACHE_HOME");
  if (szXdg && szXdg[0] == '/')
    return std::string(szXdg) + "/wynprint/" + std::string(strName);
  const char* szHome = std::getenv("HOME");
  if (szHome && szHome[0] == '/')
    return std::string(szHome) + "/.cache/wynprint/" + std::string(strName);
  return {};
}

} // namespace wyn
