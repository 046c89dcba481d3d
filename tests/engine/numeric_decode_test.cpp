// The one-pass reading of numeric fields in the layout the engine writes, against the general
// decoder: where the quick one answers, both give the same number; what it does not know it
// leaves to the general one, and the typed getters read it as before.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "engine/dbf_record.h"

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
      {"0000000001234.56", 2, true},  // leading zeros, no blanks
      // what other writers or damage leave: the general decoder decides
      {field("+5.00", 16), 2, false},
      {field(".50", 16), 2, false},  // no whole digit
      {field("-.50", 16), 2, false},
      {field(".", 16), 2, false},         // a lone point
      {field("-", 16), 2, false},         // a lone sign
      {std::string(16, '*'), 2, false},   // '*' fill of a number too wide
      {field("1234.5", 16), 2, false},    // fewer decimals than the field's
      {field("1234.567", 16), 2, false},  // more decimals than the field's
      {"1234.56         ", 2, false},     // left-aligned
      {field("1234", 16), 2, false},      // no point in a field with decimals
      {field("12.34", 6), 0, false},      // a point in a field without decimals
      {field("12 34.56", 16), 2, false},  // a blank inside
      {field("1,50", 16), 2, false},      // a comma
      {field("--1.00", 16), 2, false},
      {field("1e5.00", 16), 2, false},
      {std::string(11, '\0') + "12.50", 2, false},  // NULs before it
      {std::string(16, '\0'), 2, false},
      {"1234567890123456789.00", 2, false},          // 21 digits: more than a number holds
      {field("123456789012345678", 20), 0, true},    // 18 digits: as many as a number holds
      {field("1234567890123456789", 20), 0, false},  // 19 digits: no number at all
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

// The former writing of a number, kept as the reference the direct formatting must match: the
// value rescaled, its plain text, blanks before it.
Status reference_encode(const Decimal& v, int width, int decimals, std::string& out) {
  std::string t = v.rescaled(decimals).to_string();
  if (static_cast<int>(t.size()) > width)
    return Status::Error(Cond::too_wide, "zapis liczby " + t,
                         "wartość nie mieści się w polu o szerokości " + std::to_string(width));
  out.assign(static_cast<std::size_t>(width) - t.size(), ' ');
  out += t;
  return Status::Ok();
}

// Both forms of the encoder give the reference's bytes, or its refusal with the same texts, and
// the form that writes in place leaves the bytes alone when it refuses.
void expect_as_reference(const Decimal& v, int width, int decimals) {
  SCOPED_TRACE(std::to_string(v.units()) + " scale " + std::to_string(v.scale()) + " into " + std::to_string(width) +
               "," + std::to_string(decimals));
  std::string want;
  const Status ref = reference_encode(v, width, decimals, want);
  std::string got = "unchanged";
  const Status s = encode_numeric(v, width, decimals, got);
  EXPECT_EQ(s.cond(), ref.cond());
  EXPECT_EQ(s.context(), ref.context());
  EXPECT_EQ(s.detail(), ref.detail());
  if (ref.ok()) {
    EXPECT_EQ(got, want);
  }
  std::string place(static_cast<std::size_t>(width) + 2, '#');
  const Status sp = encode_numeric(v, width, decimals, place.data() + 1);
  EXPECT_EQ(sp.cond(), ref.cond());
  EXPECT_EQ(sp.context(), ref.context());
  EXPECT_EQ(sp.detail(), ref.detail());
  EXPECT_EQ(place, ref.ok() ? "#" + want + "#" : std::string(place.size(), '#'));
}

TEST(NumericEncode, DirectFormattingMatchesTheFormerText) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const Decimal values[] = {
      Decimal(0, 0),
      Decimal(0, 2),
      Decimal(0, 7),
      Decimal(1, 0),
      Decimal(-1, 0),
      Decimal(5, 1),
      Decimal(-5, 1),
      Decimal(4, 1),
      Decimal(-4, 1),  // half-away rounding to a whole number
      Decimal(-4, 3),
      Decimal(-49, 3),
      Decimal(-5, 3),  // -0.004 and -0.049 round to no sign
      Decimal(2675, 3),
      Decimal(-2675, 3),
      Decimal(2674999, 6),
      Decimal(123456, 2),
      Decimal(-123456, 2),
      Decimal(99995, 3),
      Decimal(-99995, 3),
      Decimal(100, 2),
      Decimal(7, 0),
      Decimal(-7, 0),
      Decimal(123456789012345678, 0),
      Decimal(-123456789012345678, 0),  // 18 digits
      Decimal(1234567890123456789, 0),
      Decimal(-1234567890123456789, 0),  // 19 digits
      Decimal(999999999999999999, 2),
      Decimal(1234567890123456789, 5),
      Decimal(kMax, 0),
      Decimal(kMin, 0),
      Decimal(kMax, 2),
      Decimal(kMin, 2),
      Decimal(kMax, 18),
      Decimal(kMin, 18),
      Decimal(kMin + 1, 0),
      Decimal(kMax, 3),
      Decimal(kMin, 3),
      Decimal(5, 18),
      Decimal(-5, 18),
      Decimal(15, 20),
      Decimal(-25, 25),
      Decimal(1, 40),
      Decimal(12345, 15),
      Decimal(9, 16),
      Decimal(1, -2),
      Decimal(-3, -1),
      Decimal(92233720368547758, 0),  // grows past 64 bits at 3 decimals
      Decimal(-92233720368547758, 0),
  };
  const int decimals[] = {0, 1, 2, 3, 4, 5, 15, 18, 19, 20, 25};
  for (const Decimal& v : values) {
    for (int d : decimals) {
      std::string text;
      (void)reference_encode(v, 64, d, text);
      const int len = static_cast<int>(
          text.find_first_not_of(' ') == std::string::npos ? 0 : text.size() - text.find_first_not_of(' '));
      // Too narrow by one, exactly wide, wider, and the widths tables use.
      for (int w : {len - 1, len, len + 1, len + 4, 1, 6, 16, 20}) {
        if (w >= 1) expect_as_reference(v, w, d);
      }
    }
  }
  // A spread of values at the scales the tables hold, and rescaled both ways.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const int digits = static_cast<int>(rng() % 19);
    std::int64_t limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    std::int64_t units = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limit));
    if (rng() % 2) units = -units;
    const int scale = static_cast<int>(rng() % 8);
    const int d = static_cast<int>(rng() % 6);
    const int w = 1 + static_cast<int>(rng() % 20);
    expect_as_reference(Decimal(units, scale), w, d);
  }
}

// A refused number leaves the record as it was; a written one fills exactly its field.
TEST(NumericEncode, RecordSetWritesInPlace) {
  auto layout = std::make_shared<RecordLayout>(std::vector<FieldDef>{
      {"a", FieldType::character, 3, 0}, {"n", FieldType::numeric, 7, 2}, {"b", FieldType::character, 3, 0}});
  Record r(layout);
  ASSERT_TRUE(r.set(0, std::string("xyz")).ok());
  ASSERT_TRUE(r.set(2, std::string("uvw")).ok());
  ASSERT_TRUE(r.set(1, Decimal(-2675, 3)).ok());
  EXPECT_EQ(r.bytes(), " xyz  -2.68uvw");
  const Status s = r.set(1, Decimal(99995, 3));  // 100.00 needs 6 of the 7, fits
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(r.bytes(), " xyz 100.00uvw");
  const Status wide = r.set(1, Money::from_grosze(100000000));
  EXPECT_EQ(wide.cond(), Cond::too_wide);
  EXPECT_EQ(wide.context(), "zapis pola n");
  EXPECT_EQ(wide.detail(), "wartość nie mieści się w polu o szerokości 7");
  EXPECT_EQ(r.bytes(), " xyz 100.00uvw");
  // Raw bytes taken from the record itself.
  ASSERT_TRUE(r.set_raw(2, r.raw(0)).ok());
  EXPECT_EQ(r.bytes(), " xyz 100.00xyz");
  ASSERT_TRUE(r.set_raw(0, "ab").ok());
  EXPECT_EQ(r.bytes(), " ab  100.00xyz");
}

}  // namespace
}  // namespace irv::data
