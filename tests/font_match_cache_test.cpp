// SPDX-License-Identifier: MIT
#include "draw/cairo/font_match_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "test_util.h"

namespace wyn {
namespace {

namespace fs = std::filesystem;

// The file fontconfig gives for a family, as the drawing surface asks.
std::string FontconfigFile(const char* family) {
  FcPattern* pPattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
  FcDefaultSubstitute(pPattern);
  FcResult result = FcResultNoMatch;
  FcPattern* pMatch = FcFontMatch(nullptr, pPattern, &result);
  FcPatternDestroy(pPattern);
  std::string file;
  FcChar8* szFile = nullptr;
  if (pMatch && FcPatternGetString(pMatch, FC_FILE, 0, &szFile) == FcResultMatch)
    file = reinterpret_cast<const char*>(szFile);
  if (pMatch)
    FcPatternDestroy(pMatch);
  return file;
}

class FontMatchCache : public testing::Test {
protected:
  void SetUp() override {
    m_strCache = m_dir.Path("cache/wynprint/font-matches");
    // A font file of the test's own, so that it can be changed.
    m_strFont = m_dir.Path("Font.ttf");
    const std::string system = FontconfigFile("Liberation Sans");
    ASSERT_FALSE(system.empty());
    fs::copy_file(system, m_strFont);
    CFontMatchCache cache(m_strCache);
    EXPECT_FALSE(cache.Find("Arial").has_value()); // no file yet
    cache.Remember("Arial", {m_strFont, 0});
    cache.Remember("Courier New\x1f" "400/49", {m_strFont, 2});
    ASSERT_TRUE(fs::exists(m_strCache));
  }
  std::optional<MatchedFont> FindAfresh(const std::string& key) { return CFontMatchCache(m_strCache).Find(key); }
  // Writes the cache text as it would be after a change of a font or
  // configuration folder: a digit of the first folder's state changed.
  void ChangeAFolderState(const std::string& text) {
    const size_t path = text.find("\npath ");
    ASSERT_NE(path, std::string::npos);
    const size_t digit = text.find_first_of("0123456789abcdef", path + 6);
    std::string changed = text;
    changed[digit] = changed[digit] == '1' ? '2' : '1';
    test::WriteFile(m_strCache, changed);
  }

  test::TempDir m_dir;
  std::string m_strCache;
  std::string m_strFont;
};

TEST_F(FontMatchCache, KeepsMatchesForTheNextRun) {
  EXPECT_EQ(FindAfresh("Arial"), (MatchedFont{m_strFont, 0}));
  EXPECT_EQ(FindAfresh("Courier New\x1f" "400/49"), (MatchedFont{m_strFont, 2}));
  EXPECT_FALSE(FindAfresh("Times New Roman").has_value());
  // A match made again replaces the one kept.
  CFontMatchCache(m_strCache).Remember("Arial", {m_strFont, 1});
  EXPECT_EQ(FindAfresh("Arial"), (MatchedFont{m_strFont, 1}));
  EXPECT_EQ(FindAfresh("Courier New\x1f" "400/49"), (MatchedFont{m_strFont, 2}));
  // Without a file nothing is kept.
  CFontMatchCache none("");
  none.Remember("Arial", {m_strFont, 0});
  EXPECT_FALSE(none.Find("Arial").has_value());
}

TEST_F(FontMatchCache, AChangedFontOrEnvironmentIsNoMatch) {
  // The font file written anew.
  {
    std::ofstream(m_strFont, std::ios::app) << "x";
  }
  EXPECT_FALSE(FindAfresh("Arial").has_value());

  // Matched again, then the font gone.
  CFontMatchCache(m_strCache).Remember("Arial", {m_strFont, 0});
  ASSERT_TRUE(FindAfresh("Arial").has_value());
  fs::rename(m_strFont, m_strFont + ".gone");
  EXPECT_FALSE(FindAfresh("Arial").has_value());
  fs::rename(m_strFont + ".gone", m_strFont);
  EXPECT_FALSE(FindAfresh("Arial").has_value()); // another change time

  // What fontconfig reads from the environment.
  CFontMatchCache(m_strCache).Remember("Arial", {m_strFont, 0});
  ASSERT_TRUE(FindAfresh("Arial").has_value());
  const char* szLang = std::getenv("FC_LANG");
  const std::string lang = szLang ? szLang : "";
  setenv("FC_LANG", "cy", 1);
  EXPECT_FALSE(FindAfresh("Arial").has_value());
  if (szLang)
    setenv("FC_LANG", lang.c_str(), 1);
  else
    unsetenv("FC_LANG");
  EXPECT_TRUE(FindAfresh("Arial").has_value());
}

TEST_F(FontMatchCache, AChangedConfigurationFolderIsNoMatch) {
  // The state names every configuration file and font folder; a folder
  // that changes (a font or a configuration file added) ends the matches.
  const std::vector<std::string> state = CFontMatchCache::ConfigurationState();
  bool bFontFolder = false;
  for (const std::string& line : state)
    bFontFolder = bFontFolder || line.find("/fonts") != std::string::npos;
  EXPECT_TRUE(bFontFolder);
  ChangeAFolderState(test::ReadFile(m_strCache));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(FindAfresh("Arial").has_value());
}

TEST_F(FontMatchCache, ABrokenFileIsNoCache) {
  const std::string text = test::ReadFile(m_strCache);
  ASSERT_TRUE(FindAfresh("Arial").has_value());
  const size_t match = text.find("\nmatch Arial ");
  ASSERT_NE(match, std::string::npos);
  const std::string before = text.substr(0, match + 1);
  const std::string line = text.substr(match + 1, text.find('\n', match + 1) - match);
  const struct {
    const char* szName;
    std::string text;
  } cases[] = {
      {"Empty", ""},
      {"OtherHeader", "wynprint font matches 2" + text.substr(text.find('\n'))},
      {"CutInALine", text.substr(0, text.size() - 3)},
      {"CutAfterTheState", before},
      {"UnknownLine", before + "colour red\n" + line},
      {"EmptyLine", before + "\n" + line},
      {"RelativeFile", before + line.substr(0, line.rfind(' ') + 1) + "Font.ttf\n"},
      {"NegativeIndex", before + "match Arial -1" + line.substr(13)},
      {"IndexNotANumber", before + "match Arial x" + line.substr(13)},
      {"BadEscape", before + "match Arial\\x4 " + line.substr(12)},
      {"ControlInAField", before + "match Ari\tal " + line.substr(12)},
      {"MatchBeforeTheState", text.substr(0, text.find('\n') + 1) + line + text.substr(text.find('\n') + 1)},
      {"TooLong", text + std::string(2 << 20, '#')},
      {"Binary", std::string("\0\xff\n", 3)},
  };
  for (const auto& c : cases) {
    test::WriteFile(m_strCache, c.text);
    EXPECT_FALSE(FindAfresh("Arial").has_value()) << c.szName;
    // The next match writes the file anew, whole.
    CFontMatchCache(m_strCache).Remember("Arial", {m_strFont, 0});
    EXPECT_EQ(FindAfresh("Arial"), (MatchedFont{m_strFont, 0})) << c.szName;
  }
}

TEST_F(FontMatchCache, KeepsFamiliesBesideMatches) {
  // Families a toolkit took for missing faces sit beside the matches, each
  // kind under its own keys.
  CFontMatchCache(m_strCache).RememberFamilies({{"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"}});
  EXPECT_EQ(CFontMatchCache(m_strCache).FindFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(FindAfresh("Arial"), (MatchedFont{m_strFont, 0}));
  EXPECT_FALSE(CFontMatchCache(m_strCache).FindFamily("Courier New\x1f" "400/49").has_value());
  EXPECT_EQ(CFontMatchCache(m_strCache).Families(),
            (std::vector<std::pair<std::string, std::string>>{{"Arial", "Liberation Sans"},
                                                              {"Courier New", "Liberation Mono"}}));
  // Kept again, a family replaces the one kept; a match made meanwhile
  // leaves the families.
  CFontMatchCache(m_strCache).RememberFamilies({{"Arial", "Arimo"}, {"Times New Roman", "Liberation Serif"}});
  CFontMatchCache(m_strCache).Remember("Arial", {m_strFont, 1});
  EXPECT_EQ(CFontMatchCache(m_strCache).Families(),
            (std::vector<std::pair<std::string, std::string>>{{"Courier New", "Liberation Mono"},
                                                              {"Arial", "Arimo"},
                                                              {"Times New Roman", "Liberation Serif"}}));
  EXPECT_EQ(FindAfresh("Arial"), (MatchedFont{m_strFont, 1}));

  // Families follow from the configuration, which ends them when it
  // changes, as it ends the matches.
  const std::string text = test::ReadFile(m_strCache);
  ChangeAFolderState(text);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(CFontMatchCache(m_strCache).Families().empty());

  // A family line that is not whole makes no cache.
  const size_t family = text.find("\nfamily Arial ");
  ASSERT_NE(family, std::string::npos);
  const std::string before = text.substr(0, family + 1);
  for (const std::string& line : {std::string("family Arial\n"), std::string("family Arial \n"),
                                  std::string("family Arial Arimo extra\n"), std::string("family Arial Ari\tmo\n")}) {
    test::WriteFile(m_strCache, before + line);
    EXPECT_TRUE(CFontMatchCache(m_strCache).Families().empty()) << line;
    EXPECT_FALSE(FindAfresh("Courier New\x1f" "400/49").has_value()) << line;
  }
  // Without a file, or with no family, nothing is kept.
  CFontMatchCache none("");
  none.RememberFamilies({{"Arial", "Arimo"}});
  EXPECT_TRUE(none.Families().empty());
  test::WriteFile(m_strCache, "");
  CFontMatchCache(m_strCache).RememberFamilies({{"Arial", ""}});
  EXPECT_TRUE(test::ReadFile(m_strCache).empty());
}

TEST(FontMatchCacheFile, RenderKeepsAndChecksItsMatches) {
  // The tool keeps the faces it matched under XDG_CACHE_HOME; a second run
  // takes them from there, a damaged file is matched afresh and rewritten.
  test::TempDir dir;
  const std::string run = "cd " WYN_SOURCE_DIR " && XDG_CACHE_HOME=" + test::ShellQuote(dir.Path("cache")) +
                          " " WYN_CLI " --settings examples/billing.ini render examples/Jul13.mbf --report invoice -o " +
                          test::ShellQuote(dir.Path("out.pdf")) + " && pdffonts " + test::ShellQuote(dir.Path("out.pdf"));
  const auto first = test::RunCommand(run);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string cache = dir.Path("cache/wynprint/font-matches");
  const std::string kept = test::ReadFile(cache);
  EXPECT_NE(kept.find("\nmatch Courier\\x20New"), std::string::npos) << kept;
  const auto second = test::RunCommand(run);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, first.out); // the same fonts, embedded alike
  EXPECT_EQ(test::ReadFile(cache), kept);
  test::WriteFile(cache, kept.substr(0, kept.size() / 2));
  const auto third = test::RunCommand(run);
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(third.out, first.out);
  EXPECT_EQ(test::ReadFile(cache), kept);
}

} // namespace
} // namespace wyn
