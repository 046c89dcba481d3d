// The one-pass reading of numeric fields in the layout the engine writes, against the general
// decoder: where the quick one answers, both give the same number; what it does not know it
// leaves to the general one, and the typed getters read it as before.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "data/dbf_record.h"

namespace irv::data {
namespace {

// Right-aligned in `width`, as a field holds it.
std::string field(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

TEST(NumericDecode, QuickAndGeneralAgreeOnOddFieldContents) {
  struct Case {
    std::string bytes;
    int decimals;
    bool quick;  // the one-pass reading answers
  };
  const Case cases[] = {
      // what the engine writes
      {field("1234.56", 16), 2, true},
      {field("-1234.56", 16), 2, true},
      {field("0.00", 16), 2, true},
      {field("-0.00", 16), 2, true},
      {field("999999999999.99", 16), 2, true},
      {field("-99999999999.99", 16), 2, true},
      {field("42", 6), 0, true},
      {field("-7", 6), 0, true},
      {field("10.125", 10), 3, true},
      {std::string(16, ' '), 2, true},
      {"0000000001234.56", 2, true},                        // leading zeros, no blanks
      // what other writers or damage leave: the general decoder decides
      {field("+5.00", 16), 2, false},
      {field(".50", 16), 2, false},                         // no whole digit
      {field("-.50", 16), 2, false},
      {field(".", 16), 2, false},                           // a lone point
      {field("-", 16), 2, false},                           // a lone sign
      {std::string(16, '*'), 2, false},                     // '*' fill of a number too wide
      {field("1234.5", 16), 2, false},                      // fewer decimals than the field's
      {field("1234.567", 16), 2, false},                    // more decimals than the field's
      {"1234.56         ", 2, false},                       // left-aligned
      {field("1234", 16), 2, false},                        // no point in a field with decimals
      {field("12.34", 6), 0, false},                        // a point in a field without decimals
      {field("12 34.56", 16), 2, false},                    // a blank inside
      {field("1,50", 16), 2, false},                        // a comma
      {field("--1.00", 16), 2, false},
      {field("1e5.00", 16), 2, false},
      {std::string(11, '\0') + "12.50", 2, false},          // NULs before it
      {std::string(16, '\0'), 2, false},
      {"1234567890123456789.00", 2, false},                 // 21 digits: more than a number holds
      {field("123456789012345678", 20), 0, true},           // 18 digits: as many as a number holds
      {field("1234567890123456789", 20), 0, false},         // 19 digits: no number at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.bytes + "' decimals " + std::to_string(c.decimals));
    std::int64_t units = -1;
    const bool quick = decode_numeric_fixed(c.bytes, c.decimals, units);
    EXPECT_EQ(quick, c.quick);
    const std::optional<Decimal> general = decode_numeric(c.bytes, c.decimals);
    if (quick) {
      ASSERT_TRUE(general.has_value());
      EXPECT_EQ(units, general->units());
      EXPECT_EQ(c.decimals, general->scale());
    }
    // The getters' reading is the general decoder's, whichever path gave it.
    const Decimal want = general ? *general : Decimal(0, c.decimals);
    EXPECT_EQ(decimal_of_bytes(c.bytes, c.decimals), want);
    EXPECT_EQ(integer_of_bytes(c.bytes, c.decimals), want.rescaled(0).units());
    if (c.decimals == 2) {
      EXPECT_EQ(money_of_bytes(c.bytes, 2).grosze(), want.units());
    }
  }
  // A field holding a whole number of 18 digits has no room for grosze: no money.
  EXPECT_EQ(money_of_bytes(field("123456789012345678", 20), 0), Money());
  // Fewer decimals than the field's are read at the field's scale; more are rounded to grosze.
  EXPECT_EQ(money_of_bytes(field("1234.5", 16), 2), Money::from_grosze(123450));
  EXPECT_EQ(money_of_bytes(field("0.005", 16), 3), Money::from_grosze(1));
  EXPECT_EQ(money_of_bytes(std::string(16, '*'), 2), Money());
}

// Every number the engine writes is read by the quick path, and as the general decoder reads it.
TEST(NumericDecode, EveryEncodedNumberTakesTheQuickPath) {
  std::mt19937_64 rng(7);
  const std::pair<int, int> shapes[] = {{16, 2}, {7, 2}, {6, 0}, {10, 3}, {2, 0}, {20, 4}};
  for (const auto& [width, decimals] : shapes) {
    std::int64_t limit = 1;
    for (int k = 0; k < width - 2; ++k) limit *= 10;  // room for a sign and the point
    for (int i = 0; i < 2000; ++i) {
      const std::int64_t units = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limit)) *
                                 ((i % 3 == 0) ? -1 : 1) / ((i % 5 == 0) ? 1000 : 1);
      std::string bytes;
      if (!encode_numeric(Decimal(units, decimals), width, decimals, bytes).ok()) continue;
      std::int64_t got = 0;
      ASSERT_TRUE(decode_numeric_fixed(bytes, decimals, got)) << "'" << bytes << "'";
      EXPECT_EQ(got, units) << "'" << bytes << "'";
      EXPECT_EQ(decode_numeric(bytes, decimals)->units(), units);
    }
  }
}

}  // namespace
}  // namespace irv::data
