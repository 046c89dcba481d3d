// Money, Decimal, Date, DateTime, the Windows-1250 conversion and the text of a status.
#include <gtest/gtest.h>

#include <limits>

#include "common/codepage.h"
#include "common/date.h"
#include "common/money.h"
#include "common/status.h"

namespace irv {
namespace {

TEST(MoneyTest, ParsesWhatAccountantsType) {
  struct Case {
    const char* text;
    // No value means that the text must be refused. That differs from the empty text, which is
    // accepted as 0.
    std::optional<std::int64_t> grosze;
  };
  // Blanks are skipped and a single decimal digit counts tens of grosze: "1 234,5" gives 1234 *
  // 100 + 50 = 123450. The 19-digit number would fit 64 bits as whole złoty, but not after the
  // multiplication by 100, so it is refused.
  const Case cases[] = {
      {"1234,56", 123456},
      {"1234.56", 123456},
      {"1 234,5", 123450},
      {"-7", -700},
      {"", 0},
      {"  0,05 ", 5},
      {"+3", 300},
      // malformed
      {"12,345", std::nullopt},
      {"1,2,3", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"12a", std::nullopt},
      {"1234567890123456789", std::nullopt},
  };
  for (const auto& c : cases) {
    auto m = Money::parse(c.text);
    // Presence is asserted first, so that below a parsed value implies an expected one and
    // *c.grosze can be read.
    ASSERT_EQ(m.has_value(), c.grosze.has_value()) << c.text;
    if (m) {
      EXPECT_EQ(m->grosze(), *c.grosze) << c.text;
    }
  }
}

TEST(MoneyTest, FormatsWithThousandsAndSign) {
  EXPECT_EQ(Money::from_grosze(123456789).to_grouped(), "1,234,567.89");
  // The whole part of -5 grosze is 0 and carries no sign of its own, so the minus must come from
  // the full amount.
  EXPECT_EQ(Money::from_grosze(-5).to_string(), "-0.05");
  EXPECT_EQ(Money::from_grosze(100000).to_text_zl(), "1,000.00 zł");
  EXPECT_EQ(Money::from_grosze(99).to_grouped(), "0.99");
  EXPECT_EQ(Money::from_grosze(-100000).to_grouped(), "-1,000.00");
}

TEST(MoneyTest, RoundsHalfAwayFromZero) {
  // 10 000.00 at 10 % a year, one month: 83.333... -> 83.33
  EXPECT_EQ(Money::from_zl(10000).mul_rate_div(Decimal(1000, 2), 1200).grosze(), 8333);
  // 0.05 / 2 = 0.025 -> 0.03 and -0.025 -> -0.03
  EXPECT_EQ(Money::from_grosze(5).mul_div(1, 2).grosze(), 3);
  EXPECT_EQ(Money::from_grosze(-5).mul_div(1, 2).grosze(), -3);
  // 12.345 lies exactly halfway and goes to 12.35; the negative one below goes to -12.35, so the
  // sign does not change the size of the result.
  EXPECT_EQ(Decimal(12345, 3).rescaled(2), Decimal(1235, 2));
  EXPECT_EQ(Decimal(-12345, 3).rescaled(2), Decimal(-1235, 2));
  EXPECT_EQ(Decimal(5, 0).rescaled(2).units(), 500);
}

TEST(DateTest, ParsesAndPrintsYearMonthDay) {
  auto d = Date::parse("2024.03.14");
  ASSERT_TRUE(d && !d->empty());
  EXPECT_EQ(d->to_text(), "2024.03.14");
  EXPECT_EQ(d->to_dbf(), "20240314");
  EXPECT_EQ(Date::parse("20240314"), d);
  // A blank date is a valid parse with an empty result, while the malformed texts below give no
  // value at all. Callers can tell "no date" from "wrong date".
  EXPECT_TRUE(Date::parse("    .  .  ")->empty());
  EXPECT_TRUE(Date::parse("")->empty());
  for (const char* bad : {"2023.02.29", "2024.13.01", "2024.00.10", "24.03.14", "2024/03/14", "x"})
    EXPECT_FALSE(Date::parse(bad).has_value()) << bad;
  // The empty date keeps the width of a full one, 10 characters on screen and 8 in the table, so
  // columns stay aligned.
  EXPECT_EQ(Date().to_text_padded(), "    .  .  ");
  EXPECT_EQ(Date().to_dbf(), "        ");
}

TEST(DateTest, EmptyComparesEarliestAndArithmeticHolds) {
  // An empty date sorts before even the first day of year 1.
  EXPECT_LT(Date(), Date::ymd(1, 1, 1));
  EXPECT_LT(Date::ymd(2024, 2, 29), Date::ymd(2024, 3, 1));
  EXPECT_EQ(Date::ymd(2024, 2, 28).add_days(1), Date::ymd(2024, 2, 29));
  EXPECT_EQ(Date::ymd(2023, 12, 31).add_days(1), Date::ymd(2024, 1, 1));
  // January 31 has no counterpart in February, so the day is cut to the last one of the month, the
  // 29th in leap year 2024.
  EXPECT_EQ(Date::ymd(2024, 1, 31).add_months(1), Date::ymd(2024, 2, 29));
  EXPECT_EQ(Date::ymd(2024, 12, 15).add_months(1), Date::ymd(2025, 1, 15));
  EXPECT_EQ(Date::ymd(2000, 1, 1).to_julian(), 2451545);
  EXPECT_EQ(Date::from_julian(2451545), Date::ymd(2000, 1, 1));
  EXPECT_EQ(Date::ymd(1958, 1, 1), Date::from_days(Date::ymd(1958, 1, 1).to_days()));
  EXPECT_EQ(days_in_month(2024, 2), 29);
  // 1900 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
  EXPECT_EQ(days_in_month(1900, 2), 28);
  EXPECT_EQ(days_in_month(2000, 2), 29);
}

TEST(DateTimeTest, TextAndSeconds) {
  auto t = DateTime::parse("2024.03.14 08:05:09");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->to_text(), "2024.03.14 08:05:09");
  // 08:05:09 is 29109 seconds into the day, so 57291 more reach midnight exactly and must carry
  // into the next date.
  EXPECT_EQ(t->add_seconds(86400 - 8 * 3600 - 5 * 60 - 9).to_text(), "2024.03.15 00:00:00");
  EXPECT_TRUE(DateTime::parse("   ")->empty());
  EXPECT_FALSE(DateTime::parse("2024.03.14 25:00:00"));
  EXPECT_LT(DateTime(), *t);
}

TEST(CodePageTest, AllUpperCodesRoundTrip) {
  for (int b = 0; b < 256; ++b) {
    // Built with an explicit length, so that byte 0 is tested as a character and not taken for the
    // end of a text.
    std::string one(1, static_cast<char>(b));
    // This includes the bytes to which Windows-1250 assigns no character: they too must survive,
    // or rewriting a text would alter its data.
    EXPECT_EQ(utf8_to_cp1250(cp1250_to_utf8(one)), one) << b;
  }
}

TEST(CodePageTest, PolishLettersAndUpperCase) {
  const std::string pl = "zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
  const std::string bytes = utf8_to_cp1250(pl);
  // Each character takes one byte in Windows-1250, while a Polish letter takes two in UTF-8, so
  // the byte count must equal the character count.
  EXPECT_EQ(bytes.size(), utf8_length(pl));
  EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 191);  // ż
  EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 243);  // ó
  EXPECT_EQ(cp1250_to_utf8(bytes), pl);
  EXPECT_EQ(upper_utf8("zażółć gęślą jaźń"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
  EXPECT_EQ(upper_cp1250(utf8_to_cp1250("łódź")), utf8_to_cp1250("ŁÓDŹ"));
  // The euro sign has the code 0x80; the Japanese character has none and becomes a question mark
  // instead of vanishing.
  EXPECT_EQ(utf8_to_cp1250("€ 日"), std::string("\x80 ?"));
  // The cut counts characters: two bytes would have given "ż" alone.
  EXPECT_EQ(utf8_left("żółw", 2), "żó");
  EXPECT_EQ(trim("  a b  "), "a b");
}

}  // namespace
}  // namespace irv

namespace irv {
namespace {

// Results beyond 64-bit units or 18 decimals are nothing, never a wrapped number; those that fit
// are exact.
TEST(DecimalTest, CheckedArithmeticRefusesWhatDoesNotFit) {
  const Decimal big(std::numeric_limits<std::int64_t>::max(), 0);
  const Decimal small(std::numeric_limits<std::int64_t>::min(), 0);
  const Decimal one(1, 0), tenth(1, 1), half(5, 1);
  EXPECT_FALSE(Decimal::checked_add(big, one));
  EXPECT_FALSE(Decimal::checked_sub(small, one));
  EXPECT_FALSE(Decimal::checked_add(big, tenth));  // the larger scale does not fit
  // The negative range reaches one further than the positive one, so the smallest value has no
  // opposite.
  EXPECT_FALSE(small.checked_negated());
  EXPECT_FALSE(Decimal::checked_mul(big, Decimal(2, 0)));
  // Dividing by 0.1 multiplies by ten, which overflows just as a product would.
  EXPECT_FALSE(Decimal::checked_div(big, tenth, 0));
  EXPECT_FALSE(Decimal::checked_div(one, Decimal(0, 3), 2));
  EXPECT_FALSE(Decimal(1, 0).checked_rescaled(19));
  // 10 with 18 decimals needs 10^19 units, above the limit of about 9.22 * 10^18; 1 with 18
  // decimals still fits, as checked further down.
  EXPECT_FALSE(Decimal(10, 0).checked_rescaled(18));
  EXPECT_FALSE(Decimal(99999999999, 0).checked_rescaled(10));
  // In range: exact.
  EXPECT_EQ(*Decimal::checked_add(Decimal(250, 2), tenth), Decimal(260, 2));
  EXPECT_EQ(*Decimal::checked_sub(tenth, half), Decimal(-4, 1));
  EXPECT_EQ(*Decimal::checked_mul(half, half), Decimal(25, 2));
  EXPECT_EQ(*Decimal::checked_div(one, Decimal(3, 0), 6), Decimal(333333, 6));
  // -0.67 rounded to no decimals goes to -1, away from zero.
  EXPECT_EQ(*Decimal::checked_div(Decimal(-2, 0), Decimal(3, 0), 0), Decimal(-1, 0));
  EXPECT_EQ(*Decimal::checked_div(small, one, 0), small);
  EXPECT_EQ(*Decimal(1, 0).checked_rescaled(18), Decimal(1000000000000000000LL, 18));
  // A product with too many decimals keeps what fits, rounded.
  const Decimal third(333333333333333333LL, 18);
  // The raw product has 36 decimals and far more than 64 bits, so it must be held wider before
  // rounding. The exact result ends in ...110.89 units, which rounds to ...111; plain truncation
  // would give ...110.
  EXPECT_EQ(*Decimal::checked_mul(third, third), Decimal(111111111111111111LL, 18));
  EXPECT_EQ(*Decimal::checked_mul(Decimal(3, 0), third), Decimal(999999999999999999LL, 18));
  // Comparing values whose scales lie far apart does not overflow.
  EXPECT_LT(Decimal(-1, 0), Decimal(1, 30));
  // Bringing the first value to 18 decimals would overflow, so the comparison has to work without
  // a common 64-bit scale.
  EXPECT_GT(big, Decimal(1, 18));
}

}  // namespace
}  // namespace irv

namespace irv {
namespace {

// A status shown to the user reads as Polish from its first word: the messages put it inside
// Polish sentences ("Nie udało się odtworzyć kart: ...").
TEST(StatusText, EveryConditionIsNamedInPolish) {
  const char* english[] = {"not found",  "already exists", "I/O error",    "corrupted",        "locked",
                           "in use",     "read-only",      "denied",       "invalid argument", "too wide",
                           "bad format", "no free slot",   "alias in use", "unsupported",      "cancelled"};
  // The loop walks the numeric values, so it covers the conditions that lie from not_found to
  // cancelled in the enumeration.
  for (int c = static_cast<int>(Cond::not_found); c <= static_cast<int>(Cond::cancelled); ++c) {
    const std::string text = Status::Error(static_cast<Cond>(c), "zapis pliku BAZA.DBF", "brak miejsca").to_string();
    SCOPED_TRACE(text);
    for (const char* word : english) EXPECT_EQ(text.find(word), std::string::npos) << word;
    EXPECT_NE(text.find(": zapis pliku BAZA.DBF: brak miejsca"), std::string::npos);
  }
  // Without a detail the text ends after the context, with no dangling colon.
  EXPECT_EQ(Status::Error(Cond::io_error, "odczyt").to_string(), "błąd zapisu lub odczytu: odczyt");
}

}  // namespace
}  // namespace irv
