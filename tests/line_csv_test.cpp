// SPDX-License-Identifier: MIT
#include "bill/line_csv.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/csv.h"

namespace wyn {
namespace {

// Each record's nLine counts file lines, so the first record after the header is 2.
TEST(LineCsv, ReadsTheColumnsOfEachLine) {
  const std::vector<CsvBillLine> lines = ReadBillLineCsv(WYN_TEST_DATA "/archive_lines.csv");
  // The rows reach the edges of each column: a negative span and cost, kind 65535, time -5, span
  // 2147483647 and a text holding a quoted line end.
  const struct {
    size_t nLine;
    int64_t time;
    int64_t span;
    int nKind;
    float fCost;
    std::string text;
  } want[] = {
      {2, 1372885800, 2700, 5, 1.2f, "modem"},
      {3, 1372924800, 630, 5, 0.6f, ""},
      {4, 1372852800, -60, 65535, -0.25f, "say \"hi\", caf\xE9 \xA3 \x80 ?"},
      {5, -5, 2147483647, 0, 0.0f, "two\nlines"},
  };
  // An ASSERT, so that a short result stops the test before the loop reads past the end of either.
  ASSERT_EQ(lines.size(), std::size(want));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].nLine, want[i].nLine);
    EXPECT_EQ(lines[i].line.m_time.GetTime(), want[i].time);
    EXPECT_EQ(lines[i].line.m_span.GetTotalSeconds(), want[i].span);
    EXPECT_EQ(lines[i].line.m_nKind, want[i].nKind);
    // Compared exactly: the cost must parse to the same float the literal gives, such as 1.2f.
    EXPECT_EQ(lines[i].line.m_fCost, want[i].fCost);
    EXPECT_EQ(lines[i].line.m_strText, want[i].text);
  }
}

// Accepted are signed whole seconds and local times written exactly as "YYYY-MM-DD hh:mm:ss".
// Spaces, a T, missing seconds, hour 24, dates that do not exist and a time the clock skips are
// all refused.
TEST(LineCsv, TimeIsSecondsOrAnExistingLocalTime) {
  const struct {
    const char* text;
    bool bGood;
    int64_t time;
  } cases[] = {
      {"0", true, 0},
      {"+5", true, 5},
      {"-5", true, -5},
      {"2013-07-03 22:10:00", true, 1372885800},
      // The hour that comes twice in autumn reads as its second coming, in
      // winter time.
      {"2013-10-27 01:30:00", true, 1382837400},
      {"2013-03-31 01:30:00", false, 0}, // skipped by the clock change
      {"2013-04-31 10:00:00", false, 0},
      {"2013-02-29 10:00:00", false, 0},
      {"2013-07-03 24:00:00", false, 0},
      {"2013-07-03T22:10:00", false, 0},
      {"2013-07-03 22:10", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CTime time;
    // The time is checked only for accepted texts; what a refused parse leaves in it is not part
    // of the rule.
    EXPECT_EQ(ParseCsvTime(c.text, time), c.bGood);
    if (c.bGood) {
      EXPECT_EQ(time.GetTime(), c.time);
    }
  }
}

TEST(LineCsv, BadRecordsAreRefusedWithTheirLine) {
  const struct {
    const char* name;
    std::string csv;
    std::string error;
  } cases[] = {
      {"header with a byte order mark is fine", "\xEF\xBB\xBFtime,span,kind,cost,text\n", ""},
      {"no header", "", "t.csv:1: the first line must be the header time,span,kind,cost,text"},
      {"header in capitals", "TIME,SPAN,KIND,COST,TEXT\n",
       "t.csv:1: the first line must be the header time,span,kind,cost,text"},
      {"field count after a quoted line end", "time,span,kind,cost,text\n0,1,5,0,\"a\nb\"\n1,2\n",
       "t.csv:4: expected 5 fields, found 2"},
      {"negative kind", "time,span,kind,cost,text\n0,1,-1,0,x\n",
       "t.csv:2: kind \"-1\" is not a whole number from 0 to 65535"},
      {"span with spaces", "time,span,kind,cost,text\n0, 1,5,0,x\n",
       "t.csv:2: span \" 1\" is not a whole number of seconds"},
      {"cost", "time,span,kind,cost,text\n0,1,5,,x\n", "t.csv:2: cost \"\" is not a number"},
      // Beyond single precision, or no number at all: the invoice's total
      // would be none either.
      {"cost too large", "time,span,kind,cost,text\n0,1,5,1e39,x\n",
       "t.csv:2: cost \"1e39\" is not a number"},
      {"cost nan", "time,span,kind,cost,text\n0,1,5,0,x\n0,1,5,nan,x\n",
       "t.csv:3: cost \"nan\" is not a finite number"},
      {"cost inf", "time,span,kind,cost,text\n0,1,5,inf,x\n", "t.csv:2: cost \"inf\" is not a finite number"},
      {"cost -infinity", "time,span,kind,cost,text\n0,1,5,-infinity,x\n",
       "t.csv:2: cost \"-infinity\" is not a finite number"},
      {"largest finite cost", "time,span,kind,cost,text\n0,1,5,3.4e38,x\n", ""},
      {"text", "time,span,kind,cost,text\n0,1,5,0,\xA3\n", "t.csv:2: text is not valid UTF-8"},
  };
  // A case passes when parsing does not throw and no error is expected, or when it throws a
  // CCsvError whose message matches in full.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Reaching the next line means no error was thrown, so a case that expects one fails there.
      ParseBillLineCsv(c.csv, "t.csv");
      EXPECT_EQ(c.error, "");
    } catch (const CCsvError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

} // namespace
} // namespace wyn
