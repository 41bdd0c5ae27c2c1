// SPDX-License-Identifier: MIT
#include "document/bill_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "test_util.h"

namespace wyn {
namespace {

// BillJsonText writes the text itself; it must stay what the document
// gives when dumped, which the PDF attachment and `dump` both carry.
std::string DumpedText(const std::string& path, const CWynPrintDoc& doc) {
  return BillJson(path, doc.GetOpenResult(), *doc.m_pBill).dump(2) + "\n";
}

TEST(BillJsonText, IsTheDumpOfEverySample) {
  namespace fs = std::filesystem;
  int nBills = 0;
  for (const char* folder : {WYN_SOURCE_DIR "/examples", WYN_TEST_DATA}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".mbf")
        continue;
      CWynPrintDoc doc(WYN_SOURCE_DIR "/examples/billing.ini");
      const std::string path = entry.path().string();
      ASSERT_TRUE(doc.OnOpenDocument(path)) << path;
      EXPECT_EQ(BillJsonText(path, doc.GetOpenResult(), *doc.m_pBill), DumpedText(path, doc)) << path;
      ++nBills;
    }
  }
  EXPECT_GE(nBills, 13);
}

TEST(BillJsonText, TextsAndAmountsOfEveryKind) {
  test::TempDir dir;
  const std::string path = dir.Path("Jul13.mbf");
  test::WriteFile(path, test::ReadFile(WYN_TEST_DATA "/worked_example_Jul13.mbf"));
  CWynPrintDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  CBill& bill = *doc.m_pBill;
  ASSERT_GE(bill.GetLineCount(), 3);

  // Every byte of the code page, the escaped ones among them, in a text of
  // each kind; empty texts and an address of empty lines besides.
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte)
    everyByte += static_cast<char>(byte);
  bill.m_strNickname = everyByte;
  bill.m_strAddress = {"\"quoted\" \\ back", "", "tab\tnew\nline\r", "\x7f\x81\x9d\xa3", ""};
  bill.m_strForumsDownloaded = "";
  (*bill.m_pLines)[0].m_strText = everyByte;
  (*bill.m_pLines)[1].m_strText = "";
  EXPECT_EQ(BillJsonText(path, doc.GetOpenResult(), bill), DumpedText(path, doc));

  // Amounts of each form: zero of either sign, integers, fractions near
  // the ends of the fixed form, ones that take an exponent, not finite.
  const float amounts[] = {0.0f, -0.0f, 1.0f, -3.0f, 0.1f, 2.675f, 1e-4f, 1.5e-4f, 9.9999e-5f,
                           123456789.0f, 999999999.0f, 1e9f, 1.5e10f, -2.5e-7f,
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  for (const float amount : amounts) {
    bill.m_fVat = amount;
    (*bill.m_pLines)[2].m_fCost = amount;
    EXPECT_EQ(BillJsonText(path, doc.GetOpenResult(), bill), DumpedText(path, doc)) << amount;
  }

  // No lines at all: an empty array.
  bill.m_pLines->clear();
  EXPECT_EQ(BillJsonText(path, doc.GetOpenResult(), bill), DumpedText(path, doc));
}

TEST(BillJsonText, MoneyIsTheDumpOfMoneyJson) {
  // Random bit patterns cover every exponent; small amounts in pence the
  // bills' own range.
  std::mt19937 random(20131201);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    ASSERT_EQ(MoneyJsonText(value), MoneyJson(value).dump()) << bits;
  }
  for (int pence = -100000; pence <= 100000; pence += 7) {
    const float value = static_cast<float>(pence) / 100.0f;
    ASSERT_EQ(MoneyJsonText(value), MoneyJson(value).dump()) << pence;
  }
}

} // namespace
} // namespace wyn
