// SPDX-License-Identifier: MIT
#include "document/wynprint_doc.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

using test::TempDir;

// Each test gets a fresh temporary folder and a CWynPrintDoc built from a billing.ini in it that
// has Enable=1 under [ZANIP].
class Document : public testing::Test {
protected:
  void SetUp() override {
    test::WriteFile(m_dir.Path("billing.ini"), "[ZANIP]\nEnable=1\n");
    // The ini is written before the document is built because the constructor reads the settings;
    // BadLastDateStopsTheDocument shows that a bad ini makes construction throw.
    m_doc = std::make_unique<CWynPrintDoc>(m_dir.Path("billing.ini"));
  }
  // Writes text to name in the test folder and returns the full path, ready for OnOpenDocument.
  std::string Bill(const std::string& name, const std::string& text) {
    const std::string path = m_dir.Path(name);
    test::WriteFile(path, text);
    return path;
  }

  TempDir m_dir;
  std::unique_ptr<CWynPrintDoc> m_doc;
};

TEST_F(Document, OpensTheTextBillByEitherName) {
  const std::string mbf =
      Bill("jul13.mbf", test::ReadFile(WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  // Only jul13.mbf exists, yet the .iuf and .xyz names open it too: the open drops the extension
  // and probes the base under .mbf. The month, July 2013, comes from the name.
  for (const std::string& path : {mbf, m_dir.Path("jul13.iuf"), m_dir.Path("jul13.xyz")}) {
    ASSERT_TRUE(m_doc->OnOpenDocument(path)) << path;
    ASSERT_NE(m_doc->m_pBill, nullptr);
    EXPECT_EQ(m_doc->m_pBill->m_timeMonth, CTime::FromLocal(2013, 7, 1, 0, 0, 0));
    EXPECT_EQ(m_doc->m_pBill->GetLineCount(), 5);
    // The bill points at the document's own settings object rather than holding a separate one.
    EXPECT_EQ(m_doc->m_pBill->m_pSettings, m_doc->m_pSettings.get());
    // textLoaded is set and archiveLoaded stays empty, because no archive file was there to load.
    EXPECT_TRUE(m_doc->GetOpenResult().textLoaded.value_or(false));
    EXPECT_FALSE(m_doc->GetOpenResult().archiveLoaded.has_value());
  }
  // The title follows the last path passed to the open, not the file that was actually read.
  EXPECT_EQ(m_doc->GetTitle(), "jul13.xyz");
}

TEST_F(Document, NeitherFileIsAFailedOpen) {
  // Neither Jul13.mbf nor Jul13.iuf exists, so the open fails and leaves no bill; an empty name or
  // a name without an extension fails the same way.
  EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.Path("Jul13.mbf")));
  EXPECT_EQ(m_doc->m_pBill, nullptr);
  EXPECT_FALSE(m_doc->OnOpenDocument(""));
  EXPECT_FALSE(m_doc->OnOpenDocument("abc"));
  // A folder of the right name is no bill either.
  std::filesystem::create_directory(m_dir.Path("Aug13.mbf"));
  EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.Path("Aug13.mbf")));
}

// For each case a fresh folder holds a text bill and an archive of the kinds the case gives; only
// a regular text bill lets the open succeed.
TEST_F(Document, FilesThatAreNotRegularAreNotPresent) {
  // A FIFO that nobody writes to, a folder or a device under a bill's name
  // is no file: the open neither waits on it nor reads it.
  namespace fs = std::filesystem;
  const std::string text = test::ReadFile(WYN_TEST_DATA "/worked_example_Jul13.mbf");
  enum class Kind { none, regular, fifo, folder, device };
  const struct {
    const char* name;
    Kind text, archive;
    bool bOpens;
  } cases[] = {
      {"FIFO text bill alone", Kind::fifo, Kind::none, false},
      {"FIFO text bill, device archive", Kind::fifo, Kind::device, false},
      {"folder text bill, FIFO archive", Kind::folder, Kind::fifo, false},
      {"text bill beside a FIFO archive", Kind::regular, Kind::fifo, true},
      {"text bill beside a device archive", Kind::regular, Kind::device, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string fifo;
    // The text bill goes under .mbf and the archive under .iuf. A FIFO's path is kept in fifo and
    // handed to RunWithoutWaitingOnFifo; it stays empty when the case makes none.
    for (const auto& [kind, name] : {std::pair{c.text, "Jul13.mbf"}, std::pair{c.archive, "Jul13.iuf"}}) {
      const std::string path = dir.Path(name);
      if (kind == Kind::regular)
        test::WriteFile(path, text);
      else if (kind == Kind::fifo)
        test::MakeFifo(fifo = path);
      else if (kind == Kind::folder)
        fs::create_directory(path);
      else if (kind == Kind::device)
        fs::create_symlink("/dev/zero", path);
    }
    // The open runs through RunWithoutWaitingOnFifo, since opening an unwritten FIFO for reading
    // would block.
    const bool bOpened = test::RunWithoutWaitingOnFifo(
        fifo, [&] { return m_doc->OnOpenDocument(dir.Path("Jul13.mbf")); });
    EXPECT_EQ(bOpened, c.bOpens);
    const OpenResult& result = m_doc->GetOpenResult();
    // Only a regular file counts as present. No case makes a regular .iuf, so the archive is never
    // present.
    EXPECT_EQ(result.bTextPresent, c.text == Kind::regular);
    EXPECT_FALSE(result.bArchivePresent);
    if (c.bOpens) {
      EXPECT_EQ(m_doc->m_pBill->GetLineCount(), 5);
      EXPECT_FALSE(result.archiveLoaded.has_value());
    }
  }
}

TEST_F(Document, ExtensionOfOtherLengthShiftsTheBase) {
  // jul13.mb gives the base "jul1": the probed names are jul1.mbf and jul1.iuf.
  // Their last nine characters, "/jul1.mbf", name no month, so the open
  // fails all the same.
  Bill("jul1.mbf", "  VAT                                    0.44\n");
  // The failure comes from the name, not from a missing file: jul1.mbf exists and is the one
  // probed.
  EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.Path("jul13.mb")));
  EXPECT_EQ(m_doc->GetOpenResult().strTextPath, m_dir.Path("jul1.mbf"));
  EXPECT_EQ(m_doc->GetOpenResult().strArchivePath, m_dir.Path("jul1.iuf"));
  // bBadName marks an open that failed on the name rather than on absent files.
  EXPECT_TRUE(m_doc->GetOpenResult().bBadName);
}

TEST_F(Document, NameWithoutAMonthIsAFailedOpen) {
  Bill("bill-13.mbf", "  VAT                                    0.44\n");
  EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.Path("bill-13.mbf")));
  EXPECT_TRUE(m_doc->GetOpenResult().bBadName);
  EXPECT_EQ(m_doc->m_pBill, nullptr);
}

// From these cases, 70 to 99 give 19xx and 00 to 49 give 20xx, and the month name may be in any
// case. What follows the month is read leniently: jan0x and JANUA give 2000, and Dec-1 gives 1999.
TEST_F(Document, YearsFromTheFileName) {
  const struct {
    const char* name;
    int year;
  } cases[] = {{"Jan95.mbf", 1995}, {"Jan49.mbf", 2049}, {"Feb70.mbf", 1970},
               {"jan0x.mbf", 2000}, {"JANUA.mbf", 2000}, {"Dec-1.mbf", 1999}};
  for (const auto& c : cases) {
    // A bill holding only a line end still opens, so the name alone decides these cases.
    Bill(c.name, "\n");
    ASSERT_TRUE(m_doc->OnOpenDocument(m_dir.Path(c.name))) << c.name;
    // The bill month is midnight local time on the first day of the month.
    const LocalTime lt = m_doc->m_pBill->m_timeMonth.GetLocalTime();
    EXPECT_EQ(lt.nYear, c.year) << c.name;
    EXPECT_EQ(lt.nDay, 1) << c.name;
    EXPECT_EQ(lt.nHour, 0) << c.name;
  }
  // 1950 to 1969, and January 1970 in a zone ahead of UTC, lie before the
  // earliest time the program represents: no bill month, a failed open.
  for (const char* name : {"Jan50.mbf", "Dec69.mbf", "Jan70.mbf"}) {
    Bill(name, "\n");
    EXPECT_FALSE(m_doc->OnOpenDocument(m_dir.Path(name))) << name;
    EXPECT_TRUE(m_doc->GetOpenResult().bBadName) << name;
  }
}

// OnNewDocument drops the bill opened before it and sets the title back to Untitled.
TEST_F(Document, NewDocumentHasNoBill) {
  Bill("Jul13.mbf", "\n");
  ASSERT_TRUE(m_doc->OnOpenDocument(m_dir.Path("Jul13.mbf")));
  EXPECT_TRUE(m_doc->OnNewDocument());
  EXPECT_EQ(m_doc->m_pBill, nullptr);
  EXPECT_EQ(m_doc->GetTitle(), "Untitled");
}

// An empty Last= under [Auto] is no valid date. The constructor lets the CTimeError through
// instead of building a document.
TEST(DocumentSettings, BadLastDateStopsTheDocument) {
  TempDir dir;
  test::WriteFile(dir.Path("billing.ini"), "[Auto]\nLast=\n");
  EXPECT_THROW(CWynPrintDoc doc(dir.Path("billing.ini")), CTimeError);
}

} // namespace
} // namespace wyn
