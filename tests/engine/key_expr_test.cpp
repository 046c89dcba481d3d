// The functions and operators added to the key expressions for typed expressions, without any
// scope (as index keys and filters use them), and the positions given with a failure.
#include "engine/key_expr.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/dbf_record.h"

namespace irv::data {
namespace {

TEST(KeyExprExtensions, FunctionsDatesAndPositions) {
  const std::vector<FieldDef> f = {
      {"kod", FieldType::character, 4, 0}, {"d", FieldType::date, 8, 0}, {"n", FieldType::numeric, 6, 2}};
  const RecordLayout layout(f);
  Record r(std::make_shared<RecordLayout>(f));
  ASSERT_TRUE(r.set("kod", std::string("AB")).ok());
  ASSERT_TRUE(r.set("d", Date::ymd(2024, 2, 28)).ok());
  ASSERT_TRUE(r.set("n", *Decimal::parse("-12.35")).ok());
  const std::pair<const char*, bool> cases[] = {
      {"iif(n < 0, \"ujemna\", \"dodatnia\") == \"ujemna\"", true},
      {"iif(.t., 1, 1/0) = 1", true},  // the branch not taken is not evaluated
      {"year(d) = 2024 .and. month(d) = 2 .and. day(d) = 28", true},
      {"ctod(\"2024.03.01\") - d = 2", true},
      {"d + 2 = ctod(\"2024.03.01\")", true},
      {"empty(ctod(\"nie data\"))", true},
      {"len(kod) = 4 .and. len(trim(kod)) = 2", true},
      {"at(\"B\", kod) = 2 .and. at(\"X\", kod) = 0", true},
      {"space(3) + replicate(\"ab\", 2) == \"   abab\"", true},
      {"abs(n) = 12.35 .and. int(n) = -12 .and. round(n, 1) = -12.4", true},
  };
  for (const auto& [text, value] : cases) {
    KeyExpr e;
    const Status s = KeyExpr::parse(text, layout, e);
    ASSERT_TRUE(s.ok()) << text << " " << s.to_string();
    bool b = false;
    const Status v = e.eval_bool(r.bytes(), b);
    ASSERT_TRUE(v.ok()) << text << " " << v.to_string();
    EXPECT_EQ(b, value) << text;
  }
  // Malformed, with the position of the offending token.
  const std::pair<const char*, std::size_t> bad[] = {
      {"kod +", 5}, {"nieznane = 1", 0}, {"baza->kod", 0}, {"upper(kod", 9}, {"iif(.t., 1)", 0}, {"kod @ 1", 4},
  };
  for (const auto& [text, at] : bad) {
    KeyExpr e;
    std::size_t pos = kNoPos;
    const Status s = KeyExpr::parse(text, layout, e, nullptr, &pos);
    EXPECT_EQ(s.cond(), Cond::invalid_argument) << text;
    EXPECT_EQ(pos, at) << text << " " << s.to_string();
  }
  // Evaluation failures: the innermost part that failed.
  const std::pair<const char*, std::size_t> failing[] = {
      {"kod + n", 4}, {"upper(n)", 0}, {"1 + year(kod)", 4}, {"iif(n, 1, 2)", 0}, {"n / (n - n)", 2},
  };
  for (const auto& [text, at] : failing) {
    KeyExpr e;
    ASSERT_TRUE(KeyExpr::parse(text, layout, e).ok()) << text;
    ExprValue v;
    std::size_t pos = kNoPos;
    EXPECT_FALSE(e.eval(r.bytes(), v, &pos).ok()) << text;
    EXPECT_EQ(pos, at) << text;
  }
  EXPECT_EQ(field_value(r.bytes(), layout, 2).number, *Decimal::parse("-12.35"));
  EXPECT_EQ(field_value(r.bytes(), layout, 1).date, Date::ymd(2024, 2, 28));
  EXPECT_TRUE(field_value("", layout, 1).date.empty());
}

// A key of fields and STR() of numbers joined by '+' is read straight from the bytes: the same
// key as the expression evaluated as a whole (here made to be by a '' joined on), for blank,
// negative, too wide and unreadable numbers, decimals added or cut, and every tag of the schema's form.
TEST(KeyExprPlainKeys, ReadStraightFromTheBytesGiveTheSameKeys) {
  const std::vector<FieldDef> f = {{"poz", FieldType::numeric, 6, 0},
                                   {"kod", FieldType::character, 5, 0},
                                   {"rok", FieldType::numeric, 4, 0},
                                   {"kw", FieldType::numeric, 10, 2},
                                   {"wie", FieldType::numeric, 20, 4}};
  const RecordLayout layout(f);
  const char* const exprs[] = {"str(poz,6)+str(rok,4)", "str(rok,4)+kod", "kod+str(kw,12,2)", "str(kw,6)", "str(poz)",
                               "str(kw,8,3)+kod+str(poz,2)", "kod", "STR(poz, 6) + Kod",
                               // STR() of the field's own width and decimals, and of a number that big
                               "str(kw,10,2)+str(poz,6,0)", "str(wie,20,4)", "str(wie,20,2)+str(kw,4,1)",
                               "str(wie,19,4)"};
  // Field bytes as a file may hold them: written by the program, blank, signed, cut, damaged,
  // with leading zeros, a negative zero, a '+', NULs.
  const std::string poz[] = {"     1",
                             "999999",
                             "      ",
                             "    -5",
                             "  12ab",
                             "000042",
                             " 1 2 3",
                             "    -0",
                             "    +5",
                             "-00007",
                             std::string(6, '\0'),
                             std::string(4, '\0') + "12",
                             "12" + std::string(4, '\0'),
                             "     0"};
  const std::string kw[] = {"      0.00",
                            "  -1234.56",
                            "          ",
                            "9999999.99",
                            "     12.5 ",
                            "xx        ",
                            "     -0.00",
                            "    +12.50",
                            "0000012.50",
                            "-000012.50",
                            std::string(5, '\0') + "12.50",
                            "     -0.04",
                            "      0.05",
                            "    -.50  ",
                            "  1234.567"};
  const std::string wie[] = {" 12345678901234.5678", "-12345678901234.5678", "123456789012345.6789",
                             std::string(20, ' '),   "             -0.0000", "000000000000001.2345",
                             "             12.3456", "             -0.0001"};
  int compared = 0;
  for (const char* text : exprs) {
    KeyExpr plain, whole;
    ASSERT_TRUE(KeyExpr::parse(text, layout, plain).ok()) << text;
    ASSERT_TRUE(KeyExpr::parse(std::string(text) + "+''", layout, whole).ok()) << text;
    int j = 0;
    for (const std::string& p : poz)
      for (const std::string& k : kw) {
        const std::string& w = wie[static_cast<std::size_t>(j++) % std::size(wie)];
        std::string rec = " " + p + "AB" + "\xB9" + "  " + "2024" + k + w;
        ASSERT_EQ(rec.size(), 46u);
        std::string a, b;
        const Status sa = plain.eval_key(rec, a), sb = whole.eval_key(rec, b);
        ASSERT_EQ(sa.ok(), sb.ok()) << text << " [" << rec << "]";
        EXPECT_EQ(a, b) << text << " [" << rec << "]";
        ++compared;
      }
    // A record shorter than the fields is refused either way.
    std::string a, b;
    EXPECT_EQ(plain.eval_key(" 1", a).ok(), whole.eval_key(" 1", b).ok()) << text;
  }
  EXPECT_EQ(compared, static_cast<int>(std::size(exprs) * std::size(poz) * std::size(kw)));
  // The keys themselves, as STR() writes them (rounded half away, '*' when too wide, no "-0").
  const std::pair<const char*, const char*> keys[] = {
      {"str(kw,12,2)", "    -1234.56"}, {"str(kw,6)", " -1235"},  {"str(kw,8,3)", "********"},
      {"str(kw,4,1)", "****"},          {"str(poz,6)", "    42"}, {"str(wie,20,2)", "      -1234567890.13"},
  };
  const std::string rec = " 000042AB\xB9  2024  -1234.56    -1234567890.1250";
  ASSERT_EQ(rec.size(), 46u);
  for (const auto& [text, key] : keys) {
    KeyExpr e;
    ASSERT_TRUE(KeyExpr::parse(text, layout, e).ok()) << text;
    std::string got;
    ASSERT_TRUE(e.eval_key(rec, got).ok()) << text;
    EXPECT_EQ(got, key) << text;
  }
  const std::string zero = " 000042AB\xB9  2024     -0.04             -0.0001";
  ASSERT_EQ(zero.size(), 46u);
  for (const auto& [text, key] :
       {std::pair<const char*, const char*>{"str(kw,4,1)", " 0.0"}, {"str(wie,6,2)", "  0.00"}}) {
    KeyExpr e;
    ASSERT_TRUE(KeyExpr::parse(text, layout, e).ok()) << text;
    std::string got;
    ASSERT_TRUE(e.eval_key(zero, got).ok()) << text;
    EXPECT_EQ(got, key) << text;
  }
}

}  // namespace
}  // namespace irv::data
