// SPDX-License-Identifier: MIT
#include "platform/csv.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_util.h"

namespace wyn {
namespace {

using Fields = std::vector<std::string>;

// Record pairs the expected starting line with the expected fields of one parsed record, so each
// case can list its records as braced literals.
struct Record {
  size_t nLine;
  Fields fields;
};

// Each case gives the raw text and every record expected from it; an empty list means no record at
// all, as for the empty text.
TEST(Csv, SplitsRecordsAndFields) {
  const struct {
    const char* name;
    std::string text;
    std::vector<Record> records;
  } cases[] = {
      {"empty", "", {}},
      {"one field", "a", {{1, {"a"}}}},
      {"no final line end", "a,b\nc,d", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
      {"CR LF", "a,b\r\nc\r\n", {{1, {"a", "b"}}, {2, {"c"}}}},
      {"lone CR is text", "a\rb,c\n", {{1, {"a\rb", "c"}}}},
      {"empty fields", ",,\n,", {{1, {"", "", ""}}, {2, {"", ""}}}},
      {"empty lines hold no record", "\n\na\n\r\n\nb\n", {{3, {"a"}}, {6, {"b"}}}},
      {"byte order mark", "\xEF\xBB\xBFtime,span\n", {{1, {"time", "span"}}}},
      {"only the first mark", "\xEF\xBB\xBF\xEF\xBB\xBF", {{1, {"\xEF\xBB\xBF"}}}},
      {"quoted comma", "\"a,b\",c\n", {{1, {"a,b", "c"}}}},
      {"doubled quote", "\"say \"\"hi\"\"\"\n", {{1, {"say \"hi\""}}}},
      {"quoted empty", "\"\",\"\"\n", {{1, {"", ""}}}},
      {"quoted line ends", "\"two\nlines\",x\n\"a\r\nb\"\nnext\n",
       {{1, {"two\nlines", "x"}}, {3, {"a\r\nb"}}, {5, {"next"}}}},
      {"quoted then CR LF", "\"a\"\r\nb", {{1, {"a"}}, {2, {"b"}}}},
      {"spaces are kept", " a , b \n", {{1, {" a ", " b "}}}},
  };
  // All cases run in one test, so SCOPED_TRACE tags each failure with the case name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CsvRecord> got = ParseCsv(c.text, "t.csv");
    // This is an ASSERT rather than an EXPECT because the loop below indexes c.records by got's
    // size and would read past the expected list if the counts differed.
    ASSERT_EQ(got.size(), c.records.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].nLine, c.records[i].nLine) << "record " << i;
      EXPECT_EQ(got[i].fields, c.records[i].fields) << "record " << i;
    }
  }
}

// Each error joins the file name, the line and the reason as name:line: reason. For "unterminated"
// the line is 2, where the opening quote sits, not the last line read.
TEST(Csv, MalformedQuotesAreRefusedWithTheirLine) {
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"unterminated", "a\n\"open\nmore\n", "t.csv:2: unterminated quoted field"},
      {"unterminated at the end", "\"", "t.csv:1: unterminated quoted field"},
      {"text after the quote", "a\n\"x\"\"\ny\"z\n", "t.csv:3: text after the closing quote of a field"},
      {"CR after the quote", "\"x\"\ra\n", "t.csv:1: text after the closing quote of a field"},
      {"stray quote", "a\nb,c\"d\n", "t.csv:2: a quote inside a field that does not start with one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing must throw, and reaching ADD_FAILURE means the text was accepted. An exception of
    // another type escapes the catch and fails the test as uncaught.
    try {
      ParseCsv(c.text, "t.csv");
      ADD_FAILURE() << "no error";
    } catch (const CCsvError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

// The CR LF inside the quotes stays in the field, while the one after the closing quote ends the
// record, so only one record comes back.
TEST(Csv, ReadsFilesAndSaysWhyNot) {
  test::TempDir dir;
  test::WriteFile(dir.Path("t.csv"), "a,\"b\r\nc\"\r\n");
  const std::vector<CsvRecord> records = ReadCsvFile(dir.Path("t.csv"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fields, (Fields{"a", "b\r\nc"}));

  test::WriteFile(dir.Path("bad.csv"), "\"");
  try {
    ReadCsvFile(dir.Path("bad.csv"));
    ADD_FAILURE() << "no error";
  } catch (const CCsvError& e) {
    EXPECT_EQ(std::string(e.what()), dir.Path("bad.csv") + ":1: unterminated quoted field");
  }
  // A missing file is reported through the same CCsvError, with no line number and with the
  // system's reason after "cannot be opened".
  try {
    ReadCsvFile(dir.Path("none.csv"));
    ADD_FAILURE() << "no error";
  } catch (const CCsvError& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.Path("none.csv") + ": cannot be opened: No such file or directory");
  }
}

} // namespace
} // namespace wyn
