// The names of the dictionaries' codes: the department's description joined without stray
// blanks, and the look-up by code in KRST and DZ, exact, with the tables' places kept.
#include "data/code_names.h"

#include <gtest/gtest.h>

#include "data/database.h"
#include "data/schema.h"
#include "station.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

// Both parts are trimmed before joining, so "Administracja " and " biurowa" meet with a single
// blank. A part that is blank after trimming brings no separator with it, which keeps the result
// free of a blank at either end.
TEST(DzialOpis, JoinsTheTrimmedPartsByOneBlankAndLeavesNoStrayBlank) {
  const struct {
    const char *n1, *n2, *opis;
  } cases[] = {
      {"Administracja ", " biurowa", "Administracja biurowa"},
      {"Administracja", "", "Administracja"},
      {"", "  biurowa ", "biurowa"},
      {"  ", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n1);
    EXPECT_EQ(dzial_opis(c.n1, c.n2), c.opis);
  }
}

TEST(CodeNames, FindsExactlyTheCodeAndKeepsThePlace) {
  test::TempDir dir;
  ASSERT_TRUE(create_database(dir.str()).ok());
  Station s(dir.str());
  ASSERT_TRUE(s.access.open_all());
  ASSERT_TRUE(
      s.access.append({{"kod", std::string("ADM")}, {"nazwa_1", std::string("Administracja")}}, dzialy::kAlias));
  ASSERT_TRUE(s.access.append(
      {{"kod", std::string("AD")}, {"nazwa_1", std::string("Dział")}, {"nazwa_2", std::string("dostaw")}},
      dzialy::kAlias));
  // Order 2, record 1 and BAZA as the current table are set on purpose before the look-ups; the
  // same three values are read back below, so a look-up that moved the cursor and did not restore
  // it would show.
  ASSERT_TRUE(s.access.set_order(2, dzialy::kAlias));
  ASSERT_TRUE(s.access.go(1, dzialy::kAlias));
  ASSERT_TRUE(s.access.select(baza::kAlias));

  EXPECT_EQ(dzial_name(s.access, "ADM"), "Administracja");
  // The blanks around the code are dropped, and "AD" gets its own record although "ADM" begins
  // with it. "A" begins both codes and still finds nothing: a prefix is no match.
  EXPECT_EQ(dzial_name(s.access, " AD "), "Dział dostaw");
  EXPECT_EQ(dzial_name(s.access, "A"), std::nullopt);
  EXPECT_EQ(dzial_name(s.access, ""), std::nullopt);
  EXPECT_EQ(dzial_name(s.access, "ADMIN"), std::nullopt) << "longer than the field: no department";
  EXPECT_EQ(krst_name(s.access, "491-0000-00"), "Zespoły komputerowe");
  EXPECT_EQ(krst_name(s.access, "491"), std::nullopt);

  EXPECT_EQ(s.access.order(dzialy::kAlias), 2);
  EXPECT_EQ(s.access.recno(dzialy::kAlias), 1u);
  EXPECT_EQ(s.access.alias_of(s.access.current_slot()), baza::kAlias);
  // A code that is not found is answered by nullopt alone, without a message to the user.
  EXPECT_TRUE(s.prompts.messages().empty());
}

}  // namespace
}  // namespace irv::data
