// SPDX-License-Identifier: MIT
#include "bill/bill.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "../bench/big_bill.h"
#include "bill/text_notes.h"
#include "bill_snapshot.h"
#include "platform/file.h"
#include "settings/bill_settings.h"
#include "test_util.h"

namespace wyn {
namespace {

using test::TempDir;

// Loads text as the bill text file name (which gives the bill's month).
std::unique_ptr<CBill> Parse(const std::string& text, const std::string& name = "Jul13.mbf") {
  TempDir dir;
  const std::string path = dir.Path(name);
  test::WriteFile(path, text);
  auto bill = std::make_unique<CBill>();
  EXPECT_EQ(bill->LoadFile(path, loadText), 1);
  return bill;
}

CTime At(int y, int m, int d, int h, int mi) { return CTime::FromLocal(y, m, d, h, mi, 0); }

TEST(BillParser, WorkedExample) {
  CBill bill;
  ASSERT_EQ(bill.LoadFile(WYN_TEST_DATA "/worked_example_Jul13.mbf", loadText), 1);

  EXPECT_EQ(bill.m_timeMonth, At(2013, 7, 1, 0, 0));
  EXPECT_EQ(bill.GetForumsDownloaded(), "Thu Aug 01 06:00:00 2013");
  EXPECT_EQ(bill.GetAddressLine(0), "Mr J Smith");
  EXPECT_EQ(bill.GetAddressLine(1), "12 Acacia Avenue");
  EXPECT_EQ(bill.GetAddressLine(2), "");
  EXPECT_EQ(bill.GetNickname(), "jsmith123");

  struct Expected {
    int kind;
    int64_t span;
    float cost;
    const char* text;
    CTime time;
  };
  const Expected expected[] = {
      {kindPeak, 15 * 60, 0.75f, "dialup", At(2013, 7, 1, 10, 30)},
      {kindCheap, 30 * 60, 0.50f, "dialup", At(2013, 7, 6, 20, 5)},
      {kindPeak, 12 * 60, 0.60f, "forums", At(2013, 7, 2, 9, 0)},
      {kindInternet, 45 * 60, 1.20f, "modem", At(2013, 7, 3, 21, 10)},
      {kindItem, 0, 5.00f, "Monthly subscription charge", At(2013, 7, 1, 0, 0)},
  };
  ASSERT_EQ(bill.GetLineCount(), 5);
  for (int i = 0; i < 5; ++i) {
    const CBillLine& line = *bill.GetLine(i);
    EXPECT_EQ(line.m_nKind, expected[i].kind) << i;
    EXPECT_EQ(line.m_span.GetTotalSeconds(), expected[i].span) << i;
    EXPECT_EQ(line.m_fCost, expected[i].cost) << i;
    EXPECT_EQ(line.GetText(), expected[i].text) << i;
    EXPECT_EQ(line.m_time, expected[i].time) << i;
  }
  EXPECT_TRUE(bill.m_bHasInternetLines);
  EXPECT_FALSE(bill.m_bHasInternetTotal);
  EXPECT_EQ(bill.m_fUsageCharge, 1.85f);
  EXPECT_EQ(bill.m_fVattableCharges, 5.00f);
  EXPECT_EQ(bill.m_fNonVattableCharges, 0.0f);
  EXPECT_EQ(bill.m_fSurcharge, 13.15f);
  EXPECT_EQ(bill.m_fVat, 3.50f);
}

TEST(BillParser, CrLfLineEndsReadLikeLf) {
  std::string text = test::ReadFile(WYN_TEST_DATA "/worked_example_Jul13.mbf");
  std::string crlf;
  for (char c : text) {
    if (c == '\n')
      crlf += '\r';
    crlf += c;
  }
  const auto a = Parse(text);
  const auto b = Parse(crlf);
  EXPECT_EQ(b->GetForumsDownloaded(), a->GetForumsDownloaded());
  EXPECT_EQ(b->GetNickname(), a->GetNickname());
  ASSERT_EQ(b->GetLineCount(), a->GetLineCount());
  for (int i = 0; i < a->GetLineCount(); ++i) {
    EXPECT_EQ(b->GetLine(i)->m_time, a->GetLine(i)->m_time);
    EXPECT_EQ(b->GetLine(i)->m_fCost, a->GetLine(i)->m_fCost);
  }
  EXPECT_EQ(b->m_fVat, a->m_fVat);
}

TEST(BillParser, HeaderLines) {
  // "admin program" at the very start is not the date line.
  EXPECT_EQ(Parse("admin program Thu Aug 01 06:00:00 2013\n")->GetForumsDownloaded(), "");
  // Without a final LF the date loses its last character, as the rule drops
  // the line's last character whatever it is.
  EXPECT_EQ(Parse("x admin program Thu Aug 01 06:00:00 2013")->GetForumsDownloaded(),
            "Thu Aug 01 06:00:00 201");

  // Nicknames: nine characters from two after the first colon.
  EXPECT_EQ(Parse("ZAN Nickname: bob\n")->GetNickname(), "bob\n");
  EXPECT_EQ(Parse("Zan Nickname: abcdefghijkl\n")->GetNickname(), "abcdefghi");
  EXPECT_EQ(Parse("ZAN Nickname:\n")->GetNickname(), "");
}

TEST(BillParser, HeaderTextsAndLineEndsAreFoundAtEveryOffset) {
  // Lines are scanned in chunks of bytes: each text the header tests look
  // for, and each CR or NUL, must count wherever it falls, across a chunk's
  // end included.
  for (size_t n = 1; n < 70; ++n) {
    SCOPED_TRACE(n);
    const std::string pad(n, 'x');
    EXPECT_EQ(Parse(pad + " admin program Thu Aug 01 2013\n")->GetForumsDownloaded(),
              "Thu Aug 01 2013");
    EXPECT_EQ(Parse(pad + " ZAN Nickname: bob\n")->GetNickname(), "bob\n");
    EXPECT_EQ(Parse(pad + "  | right\n")->GetAddressLine(0), pad);
    EXPECT_EQ(Parse(std::string(n + 1, ' ') + "VAT    0.44\r\n")->m_fVat, 0.44f);
    EXPECT_EQ(Parse(std::string(n + 1, ' ') + "VAT    0.44" + std::string(1, '\0') + "   9.99\n")->m_fVat,
              0.44f);
    // Near misses: the pairs of bytes apart, no bar.
    const auto plain = Parse(pad + " a d N i Mon 01 Jul 13 10:30 15 dialup peak 0.75\n");
    EXPECT_EQ(plain->GetForumsDownloaded(), "");
    EXPECT_EQ(plain->GetAddressLine(0), "");
  }
}

TEST(BillParser, FieldsAreFoundAtEveryOffset) {
  // Lines are split in blocks of 64 bytes: a field's start and end, and a run
  // of delimiters, must count wherever they fall, across a block's end
  // included.
  for (size_t n = 0; n < 85; ++n) {
    SCOPED_TRACE(n);
    std::string gap;
    for (size_t i = 0; i <= n; ++i)
      gap += " \t:"[i % 3];
    const struct {
      std::string line;
      std::string text;
    } cases[] = {
        {std::string(n, ' ') + "Mon 01 Jul 13 10:30 15 dialup peak 0.75\n", "dialup"},
        {"Mon 01 Jul 13 10:30" + gap + "15 dialup peak 0.75\n", "dialup"},
        {"Mon 01 Jul 13 10:30 15 " + std::string(n + 1, 'x') + " peak 0.75\n",
         std::string(n + 1, 'x')},
    };
    for (const auto& c : cases) {
      const auto bill = Parse(c.line);
      ASSERT_EQ(bill->GetLineCount(), 1) << c.line;
      const CBillLine* line = bill->GetLine(0);
      EXPECT_EQ(line->m_time, At(2013, 7, 1, 10, 30));
      EXPECT_EQ(line->m_span.GetTotalSeconds(), 900);
      EXPECT_EQ(line->m_strText, c.text);
      EXPECT_EQ(line->m_nKind, kindPeak);
      EXPECT_EQ(line->m_fCost, 0.75f);
    }
  }
}

TEST(BillParser, AddresseeBlock) {
  const auto bill = Parse("Line One  | a\n"
                          "Line Two  | b\n"
                          "ZAN Nickname: nick\n"
                          "Left side | Right side text\n"
                          "x|Nickname other\n"
                          "4|d\n"
                          "5|e\n"
                          "Mon 01 Jul 13 10:30 15 dial|up peak 0.75\n");
  EXPECT_EQ(bill->GetAddressLine(0), "Line One");
  EXPECT_EQ(bill->GetAddressLine(1), "Line Two");
  // After the nickname line the right-hand text is stored, from the space
  // after the bar.
  EXPECT_EQ(bill->GetAddressLine(2), " Right side text\n");
  EXPECT_EQ(bill->GetAddressLine(3), "Nickname other\n");
  EXPECT_EQ(bill->GetNickname(), "other");
  EXPECT_EQ(bill->GetAddressLine(4), "d\n");
  // The sixth bar line is no addressee line: here it is a usage line.
  ASSERT_EQ(bill->GetLineCount(), 1);
  EXPECT_EQ(bill->GetLine(0)->m_nKind, kindPeak);
}

TEST(BillParser, ConferencingKindFollowsWeekendAndPeakHours) {
  const struct {
    const char* line;
    int kind; // 0: discarded
  } cases[] = {
      {"Sat 06 Jul 13 10:00 10 forums ZAN conferencing peak 0.60\n", kindCheap},
      {"Sun 07 Jul 13 10:00 10 forums ZAN conferencing peak 0.60\n", kindCheap},
      {"Mon 01 Jul 13 16:59 10 forums ZAN conferencing peak 0.60\n", kindPeak},
      {"Mon 01 Jul 13 17:00 10 forums ZAN conferencing peak 0.60\n", kindCheap},
      {"Mon 01 Jul 13 07:59 10 forums ZAN conferencing peak 0.60\n", kindCheap},
      {"Mon 01 Jul 13 08:00 10 forums ZAN conferencing peak 0.60\n", kindPeak},
      // The weekend test is case-sensitive; lower case falls to the hours.
      {"sat 06 Jul 13 10:00 10 forums ZAN conferencing peak 0.60\n", kindPeak},
      {"Mon 01 Jul 13 10:00 10 forums zan CONFERENCING peak 0.60\n", kindPeak},
      // s3 must start with a digit.
      {"Mon 01 Jul 13 10:00 10 forums ZAN conferencing peak x0.60\n", 0},
      {"Mon 01 Jul 13 10:00 10 forums ZAN conferencing\n", 0},
      {"Mon 01 Jul 13 10:00 10 forums ZAN other peak 0.60\n", 0},
      // Rates as written, in any letter case.
      {"Mon 01 Jul 13 10:00 10 dialup CHEAP 0.60\n", kindCheap},
      {"Mon 01 Jul 13 10:00 10 dialup Peak 0.60\n", kindPeak},
      {"Mon 01 Jul 13 10:00 10 dialup offpeak 0.60\n", 0},
  };
  for (const auto& c : cases) {
    const auto bill = Parse(c.line);
    if (c.kind == 0) {
      EXPECT_EQ(bill->GetLineCount(), 0) << c.line;
    } else {
      ASSERT_EQ(bill->GetLineCount(), 1) << c.line;
      EXPECT_EQ(bill->GetLine(0)->m_nKind, c.kind) << c.line;
      EXPECT_EQ(bill->GetLine(0)->m_fCost, 0.60f) << c.line;
      EXPECT_EQ(bill->GetLine(0)->m_span.GetTotalSeconds(), 600) << c.line;
    }
  }
}

TEST(BillParser, InternetLinesAndTotals) {
  const auto bill = Parse("Wed 03 Jul 13 21:10 45 modem ZAN internet 1.20\n"
                          "Wed 03 Jul 13 21:10 50 modem ZAN internet 9.99\n"
                          "Thu 04 Jul 13 08:00 10 modem ZAN internet 0.60\n"
                          "Fri 31 Jul 13 00:00 600 all ZAN internet total x 12.50\n");
  ASSERT_EQ(bill->GetLineCount(), 3);
  // The total goes first, wherever it stands; the duplicate start time is dropped.
  EXPECT_EQ(bill->GetLine(0)->m_nKind, kindInternetTotal);
  EXPECT_EQ(bill->GetLine(0)->m_fCost, 12.50f);
  EXPECT_EQ(bill->GetLine(0)->m_span.GetTotalSeconds(), 36000);
  EXPECT_EQ(bill->GetLine(1)->m_fCost, 1.20f);
  EXPECT_EQ(bill->GetLine(2)->m_fCost, 0.60f);
  EXPECT_TRUE(bill->m_bHasInternetTotal);
  EXPECT_TRUE(bill->m_bHasInternetLines);

  // A later total is also placed before the earlier one.
  const auto two = Parse("Mon 01 Jul 13 00:00 1 a ZAN internet total x 1.00\n"
                         "Tue 02 Jul 13 00:00 2 a ZAN internet total x 2.00\n");
  ASSERT_EQ(two->GetLineCount(), 2);
  EXPECT_EQ(two->GetLine(0)->m_fCost, 2.00f);
  EXPECT_EQ(two->GetLine(1)->m_fCost, 1.00f);
}

TEST(BillParser, SummaryAmountsReadTheLastSevenColumns) {
  const auto bill = Parse("  Usage Charge                        12345.67\n"
                          "  Connection surcharge                   2.50\n"
                          "  Non-Usage                              1.00\n"
                          "  non-vattable Charges                   3.25\n"
                          "  VAT                                    0.44\n"
                          "Usage Charge at column 0                 9.99\n"
                          "  usage charge                           8.88\n");
  EXPECT_EQ(bill->m_fUsageCharge, 2345.67f);
  EXPECT_EQ(bill->m_fSurcharge, 2.50f);
  EXPECT_EQ(bill->m_fVattableCharges, 1.00f);
  EXPECT_EQ(bill->m_fNonVattableCharges, 3.25f);
  EXPECT_EQ(bill->m_fVat, 0.44f);
}

TEST(BillParser, StopsAtTheFirstUsageLineOfAnotherMonth) {
  const auto bill = Parse("Mon 01 Jul 13 10:30 15 dialup peak 0.75\n"
                          "Mon 01 Jux 13 10:30 15 dialup peak 0.75\n"
                          "Tue 02 Jul 13 10:30 15 dialup peak 0.75\n"
                          "  VAT                                    0.44\n");
  EXPECT_EQ(bill->GetLineCount(), 1);
  EXPECT_EQ(bill->m_fVat, 0.0f);
  // The year is not compared.
  EXPECT_EQ(Parse("Mon 01 Jul 99 10:30 15 dialup peak 0.75\n")->GetLineCount(), 1);
}

TEST(BillParser, LinesThatFormNoTimeAreDroppedAndTheParseGoesOn) {
  const auto bill = Parse("Mon 32 Jul 13 10:30 15 dialup peak 0.75\n"
                          "Mon 01 Jul 13 24:00 15 dialup peak 0.75\n"
                          "Mon 01 Jul 13 10:60 15 dialup peak 0.75\n"
                          "Mon 01 Jul\n"
                          "Mon 00 Jul 13 00:00 Bad item                                   1.00 *\n"
                          "Mon 01 Jul 13 10:30 15 dialup cheap 0.25\n"
                          "Mon 01 Jul 13 10:31\n"
                          "   *\n");
  ASSERT_EQ(bill->GetLineCount(), 1);
  EXPECT_EQ(bill->GetLine(0)->m_fCost, 0.25f);
  // A usage line too short to name its month ends the bill like another
  // month's line would.
  EXPECT_EQ(Parse("Mon\nMon 01 Jul 13 10:30 15 dialup cheap 0.25\n")->GetLineCount(), 0);
}

TEST(BillParser, LineInTheRepeatedHourIsTheSameInstantWhateverLineCameBefore) {
  // The clocks went back on these Sundays; 01:30 came twice. The line is the
  // second, GMT, 01:30 (the later instant) after a summer-time line and
  // after a winter-time line, whichever bill is read first.
  const struct {
    const char* year;
    const char* day;
    int64_t instant;
  } cases[] = {
      {"95", "22", 814325400},
      {"13", "27", 1382837400},
      {"17", "29", 1509240600},
  };
  for (const auto& c : cases) {
    const std::string date = std::string(c.day) + " Oct " + c.year;
    const std::string repeated = "Sun " + date + " 01:30 10 dialup cheap 0.10\n";
    const std::string summer = "Sun " + date + " 00:30 10 dialup cheap 0.10\n";
    const std::string winter = "Sun " + date + " 02:30 10 dialup cheap 0.10\n";
    const std::string name = std::string("Oct") + c.year + ".mbf";
    for (const auto& order : {std::vector<std::string>{summer, winter},
                              std::vector<std::string>{winter, summer}}) {
      for (const std::string& before : order) {
        SCOPED_TRACE(before);
        const auto bill = Parse(before + repeated, name);
        ASSERT_EQ(bill->GetLineCount(), 2);
        EXPECT_EQ(bill->GetLine(1)->m_time.GetTime(), c.instant);
      }
    }
  }
}

TEST(BillParser, ItemisedCharges) {
  const auto bill = Parse(
      "Mon 01 Jul 13 00:00 Monthly subscription charge                        5.00 *\n"
      "Tue 02 Jul 13 09:15 Refund                                            -1.50 !\n"
      "Wed 03 Aug 13 09:15 Item of another month                             2.00 *");
  ASSERT_EQ(bill->GetLineCount(), 3);
  EXPECT_EQ(bill->GetLine(0)->GetText(), "Monthly subscription charge");
  EXPECT_EQ(bill->GetLine(1)->GetText(), "Refund");
  EXPECT_EQ(bill->GetLine(1)->m_fCost, -1.50f);
  EXPECT_EQ(bill->GetLine(1)->m_time, At(2013, 7, 2, 9, 15));
  // Items are not held to the bill's month, and the file's last line needs
  // no LF.
  EXPECT_EQ(bill->GetLine(2)->m_time, At(2013, 8, 3, 9, 15));
  EXPECT_EQ(bill->GetLine(2)->m_fCost, 2.00f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bill->GetLine(i)->m_nKind, kindItem);
    EXPECT_EQ(bill->GetLine(i)->m_span.GetTotalSeconds(), 0);
  }
}

// The parse fills one line at a time, and a dropped duplicate is left in it:
// nothing of the dropped line may show in the next (an item sets no span).
TEST(BillParser, ALineMadeInTheRoomOfADroppedDuplicateStartsBlank) {
  const std::string text =
      "Wed 03 Jul 13 21:10 45 modem ZAN internet 1.20\n"
      "Wed 03 Jul 13 21:10 50 a-connection-name-past-the-short-string ZAN internet 9.99\n"
      "Thu 04 Jul 13 09:15 Refund                                            -1.50 !\n"
      "Wed 03 Jul 13 21:10 55 modem ZAN internet 8.88\n"
      "Fri 05 Jul 13 10:00 7 dialup peak 0.35\n";
  for (const bool bNoting : {false, true}) {
    SCOPED_TRACE(bNoting ? "with notes" : "without notes");
    TempDir dir;
    const std::string path = dir.Path("Jul13.mbf");
    test::WriteFile(path, text);
    CBill bill;
    TextBillNotes notes;
    ASSERT_EQ(bill.LoadFile(path, loadText, nullptr, bNoting ? &notes : nullptr), 1);
    ASSERT_EQ(bill.GetLineCount(), 3);
    const CBillLine& item = *bill.GetLine(1);
    EXPECT_EQ(item.m_nKind, kindItem);
    EXPECT_EQ(item.GetText(), "Refund");
    EXPECT_EQ(item.m_span.GetTotalSeconds(), 0);
    EXPECT_EQ(item.m_fCost, -1.50f);
    EXPECT_EQ(item.m_time, At(2013, 7, 4, 9, 15));
    const CBillLine& usage = *bill.GetLine(2);
    EXPECT_EQ(usage.m_nKind, kindPeak);
    EXPECT_EQ(usage.GetText(), "dialup");
    EXPECT_EQ(usage.m_span.GetTotalSeconds(), 7 * 60);
    EXPECT_EQ(usage.m_fCost, 0.35f);
    EXPECT_EQ(bill.GetLine(0)->m_fCost, 1.20f);
  }
}

// A description that usage lines repeat is kept once; each line is still a
// value of its own, which outlives the bill it was copied from.
TEST(BillParser, UsageLinesShareTheDescriptionsTheyRepeat) {
  const std::string text = "Mon 01 Jul 13 10:30 15 dialup peak 0.75\n"
                           "Mon 01 Jul 13 11:30 15 modem peak 0.75\n"
                           "Mon 01 Jul 13 12:30 15 dialup cheap 0.25\n"
                           "Mon 01 Jul 13 13:30 15 dialupx cheap 0.25\n";
  CBillLine copy;
  {
    const auto bill = Parse(text);
    ASSERT_EQ(bill->GetLineCount(), 4);
    const std::string_view first = bill->GetLine(0)->m_strText;
    EXPECT_EQ(std::string_view(bill->GetLine(2)->m_strText).data(), first.data());
    EXPECT_NE(std::string_view(bill->GetLine(1)->m_strText).data(), first.data());
    EXPECT_EQ(bill->GetLine(3)->GetText(), "dialupx");
    copy = *bill->GetLine(2);
    bill->GetLine(0)->SetText("changed");
    EXPECT_EQ(bill->GetLine(2)->GetText(), "dialup");
  }
  EXPECT_EQ(copy.GetText(), "dialup");
  EXPECT_EQ(copy.m_fCost, 0.25f);
}

TEST(BillParser, LongLinesAreReadIn131CharacterPieces) {
  // The second piece of a long line is a line of its own: here a summary
  // amount that the first piece's text cannot hide.
  const std::string first(131, 'x');
  const auto bill = Parse(first + "  VAT                                    0.44\n");
  EXPECT_EQ(bill->m_fVat, 0.44f);

  // A 200-character line is a piece of 131 characters, whose amount is its
  // last eight characters though it has no LF, and a piece of 69 and the LF.
  const std::string head = "  VAT " + std::string(131 - 6 - 8, ' ') + "    1.11";
  const std::string tail = "  Usage Charge" + std::string(69 - 14 - 7, ' ') + "   3.21";
  ASSERT_EQ(head.size() + tail.size(), 200u);
  const auto bill200 = Parse(head + tail + "\n");
  EXPECT_EQ(bill200->m_fVat, 1.11f);
  EXPECT_EQ(bill200->m_fUsageCharge, 3.21f);
}

TEST(BillParser, OddBytesNeverStopTheParse) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"blank lines", "\n\n   \n\t\n"},
      {"NUL bytes", std::string("Mon 01 Jul 13 10:30 15 dialup\0peak 0.75\n", 41) +
                        std::string("\0\0\0\n", 4)},
      {"Windows-1252", "\xA3\xA3\xA3 \x80\x81\x9D | caf\xE9\n"},
      {"lone CR", "Mon 01 Jul 13 10:30 15 dialup peak 0.75\rTue\r\n"},
      {"only delimiters", "::::\t\t  ::\n"},
      {"huge numbers", "Mon 99999999999999 Jul 99999999999 10:30 99999999999 a peak 1e999\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bill = Parse(c.text);
    EXPECT_LE(bill->GetLineCount(), 1);
  }
  // Text up to a NUL is the line: here the rate is cut off.
  EXPECT_EQ(Parse(std::string("Mon 01 Jul 13 10:30 15 dialup\0peak 0.75\n", 41))->GetLineCount(),
            0);
  EXPECT_EQ(Parse("\xA3 | x\n")->GetAddressLine(0), "");
  EXPECT_EQ(Parse("ab\xA3 | x\n")->GetAddressLine(0), "ab");
}

// A July 2013 bill parsed from memory.
std::string ParsedSnapshot(std::string_view text) {
  CBill bill;
  bill.m_timeMonth = At(2013, 7, 1, 0, 0);
  CTextReader reader(text);
  bill.ParseBillText(reader);
  return test::BillSnapshot(bill);
}

// Bills whose reading depends on what came before: the addressee rules, the
// nickname, the stop rule, duplicate internet lines, the internet total that
// goes first, amounts that a later line overwrites, and the piece rules.
const std::pair<const char*, std::string> kOddBills[] = {
    {"header and addressees",
     "Forums bill produced by the admin program Thu Aug 01 06:00:00 2013\n"
     "Line One  | a\nLine Two  | b\nZAN Nickname: nick\nLeft side | Right side text\n"
     "x|Nickname other\n4|d\n5|e\nMon 01 Jul 13 10:30 15 dial|up peak 0.75\n"
     "Tue 02 Jul 13 10:30 15 dialup cheap 0.25\nx admin program later date\n"},
    {"stop rule",
     "Mon 01 Jul 13 10:30 15 dialup peak 0.75\nTue 02 Jul 13 11:00 5 dialup cheap 0.10\n"
     "  VAT                                     3.50\n"
     "Thu 01 Aug 13 00:05 5 dialup cheap 0.05\nWed 03 Jul 13 09:00 1 dialup peak 0.01\n"
     "  VAT                                     9.99\n"},
    {"unknown month stops",
     "Mon 01 Jul 13 10:30 15 dialup peak 0.75\nMon 01 Jux 13 10:30 15 dialup peak 0.75\n"
     "Tue 02 Jul 13 10:30 15 dialup peak 0.75\n"},
    {"internet duplicates and totals",
     "Wed 03 Jul 13 21:10 45 modem ZAN internet 1.20\nMon 01 Jul 13 00:00 1 a ZAN internet total x 1.00\n"
     "Wed 03 Jul 13 21:10 50 modem ZAN internet 9.99\nWed 03 Jul 13 21:10 5 dialup cheap 0.10\n"
     "Thu 04 Jul 13 08:00 10 modem ZAN internet 0.60\nTue 02 Jul 13 00:00 2 a ZAN internet total x 2.00\n"
     "Thu 04 Jul 13 08:00 10 modem ZAN internet 0.70\nFri 05 Jul 13 08:00 1 x ZAN internet abc\n"},
    {"internet lines with a bar, read in file order",
     "A  | 1\nB  | 2\nC  | 3\nD  | 4\nE  | 5\nMon 01 Jul 13 10:30 15 dialup peak 0.75\n"
     "Mon 01 Jul 13 10:30 15 mo|dem ZAN internet 0.75\nTue 02 Jul 13 10:30 15 mo|dem ZAN internet 0.75\n"
     "Tue 02 Jul 13 10:30 15 modem ZAN internet 0.80\nWed 03 Jul 13 10:30 15 modem ZAN internet 0.90\n"
     "Wed 03 Jul 13 10:30 15 mo|dem ZAN internet 0.95\nWed 03 Jul 13 10:30 15 dialup cheap 0.10\n"},
    {"short lines, more than the room reserved for them",
     "Mon 01 Jul 13 10:30 1 a peak 1\nMon 01 Jul 13 10:31 1 a ZAN internet 2\n"
     "Mon 01 Jul 13 10:30 1 a ZAN internet 3\nMon 01 Jul 13 10:31 1 a ZAN internet 4\n"
     "A | b\nMon 01 Jul 13 10:32 1 a cheap 5\nMon 01 Jul 13 10:33 1 a ZAN internet 6\n"
     "Mon 01 Jul 13 10:32 1 a ZAN internet 7\nMon 01 Jul 13 10:34 1 a peak 8\n"},
    {"amounts overwritten",
     "  Usage Charge                            1.85\n  Surcharge                              13.15\n"
     "Mon 01 Jul 13 00:00 Monthly subscription charge                        5.00 *\n"
     "  Connection charges                      2.00\n  Non-Usage                               1.00\n"
     "  Other vattable charges                  5.00\n"},
    {"pieces, line ends and odd bytes",
     "Mon 01 Jul 13 10:30 15 dialup peak 0.75\r\n" + std::string(200, 'x') + "\n" +
         std::string(129, ' ') + "Mon 01 Jul 13 10:31 1 dialup peak 0.5\r\r\n" +
         std::string("Tue 02 Jul 13 10:30 1\0 dialup peak 0.75\n", 41) +
         "Wed 31 Jul 13 25:00 1 dialup peak 0.75\nThu 32 Jul 13 10:00 1 dialup peak 0.75\n"
         "Fri 05 Jul 13 10:00 1 dialup peak\nSat 06 Jul 13\n\n\nMon 08 Jul 13 10:30 15 dialup peak 0.75"},
};

TEST(BillParser, LargeBillFileGivesTheBillOfItsText) {
  // A file of many reader buffers, with the odd bills in the middle and the
  // stop rule in either half.
  const std::string lines = bench::MakeBigBillText(20000);
  const auto head = [](const std::string& t, size_t n) { return t.substr(0, t.find('\n', n) + 1); };
  const size_t half = head(lines, lines.size() / 2).size();
  std::string text = lines.substr(0, half);
  for (const auto& [name, odd] : kOddBills)
    if (std::string_view(name) != "stop rule" && std::string_view(name) != "unknown month stops")
      text += odd + "\n";
  text += lines.substr(half);
  ASSERT_GT(text.size(), size_t{1} << 20);
  const std::string august = "Thu 01 Aug 13 00:05 5 dialup cheap 0.05\n";
  const std::string stopInFirstHalf = head(text, text.size() / 3) + august + text;
  const std::string stopInSecondHalf = text + august + head(text, text.size() / 3);

  for (const std::string& bytes : {text, stopInFirstHalf, stopInSecondHalf}) {
    TempDir dir;
    const std::string path = dir.Path("Jul13.mbf");
    test::WriteFile(path, bytes);
    CBill bill;
    ASSERT_EQ(bill.LoadFile(path, loadText), 1);
    EXPECT_GT(bill.GetLineCount(), 5000);
    EXPECT_EQ(test::BillSnapshot(bill), ParsedSnapshot(bytes));
  }
}

// The parse that notes what it meets for the bill check also counts lines,
// and makes the same bill.
TEST(BillParser, ParseWithNotesGivesTheSameBill) {
  std::vector<std::pair<std::string, std::string>> bills(std::begin(kOddBills), std::end(kOddBills));
  const std::string big = bench::MakeBigBillText(20000);
  bills.emplace_back("large, stopped in the middle",
                     big.substr(0, big.find('\n', big.size() / 2) + 1) +
                         "Thu 01 Aug 13 00:05 5 dialup cheap 0.05\n" + big);
  for (const auto& [name, text] : bills) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string path = dir.Path("Jul13.mbf");
    test::WriteFile(path, text);
    CBill bill;
    TextBillNotes notes;
    ASSERT_EQ(bill.LoadFile(path, loadText, nullptr, &notes), 1);
    EXPECT_EQ(test::BillSnapshot(bill), ParsedSnapshot(text));
    EXPECT_GT(notes.nLines, 0);
  }
}

} // namespace
} // namespace wyn
