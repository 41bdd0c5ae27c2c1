// SPDX-License-Identifier: MIT
#include "bill/tariff.h"

#include <charconv>
#include <string_view>

#include <gtest/gtest.h>

namespace wyn {
namespace {

// The invoice prints the rate in words beside the amount computed with it;
// a new rate must change both.
TEST(Tariff, VatLabelStatesTheRate) {
  const std::string_view label = kVatLabel;
  ASSERT_EQ(label.substr(0, 6), "VAT @ ");
  ASSERT_EQ(label.substr(label.size() - 2), "%:");
  const std::string_view number = label.substr(6, label.size() - 8);
  float percent = 0.0f;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), percent);
  ASSERT_EQ(ec, std::errc()) << number;
  ASSERT_EQ(end, number.data() + number.size()) << number;
  EXPECT_EQ(percent / 100.0f, kVatRate) << number;
}

} // namespace
} // namespace wyn
