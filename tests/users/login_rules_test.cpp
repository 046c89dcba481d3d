/*
 * Checks the login rules on literal texts, without a database or a window. Typed logins, padded
 * table fields and password repeats go in, and the normalised value or the decision is compared.
 * Rights and identity are checked on a ProgramState. In the last test the order counts, as the
 * reset must clear what the login before it left.
 */
#include "users/login_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/paths.h"

namespace irv {
namespace {

// Outer blanks go, letters become capitals, and the result is cut or padded to four characters,
// not bytes: "łąkaś" gives "ŁĄKA", which is six bytes long.
TEST(LoginRules, TypedLoginBecomesFourCharacterKey) {
  struct Case {
    const char* typed;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"ab", "AB  "}, {"  ab ", "AB  "}, {"ABCD", "ABCD"}, {"abcde", "ABCD"},
      {"żó", "ŻÓ  "}, {"łąkaś", "ŁĄKA"}, {"", "    "},     {"    ", "    "},
  };
  for (const Case& c : cases) EXPECT_EQ(kody_key(c.typed), c.key) << c.typed;
}

// A right is a letter found anywhere in the status, and "BLOKADA" contains A, D and O. The block
// therefore has to be tested on its own before rights are asked.
TEST(LoginRules, OnlyExactBlokadaBlocksYetItsLettersCountAsRights) {
  EXPECT_TRUE(is_blocked("BLOKADA"));
  EXPECT_TRUE(is_blocked(" BLOKADA      "));
  EXPECT_FALSE(is_blocked("BLOKADA,A"));
  EXPECT_FALSE(is_blocked("blokada"));
  EXPECT_FALSE(is_blocked(""));

  ProgramState st;
  st.has_status = "D,S,,Z";
  EXPECT_TRUE(has_right(st, 'D'));
  EXPECT_FALSE(has_right(st, 'A'));
  st.has_status = "BLOKADA";
  EXPECT_TRUE(has_right(st, 'A') && has_right(st, 'D') && has_right(st, 'O'));
}

TEST(LoginRules, BaseFolderFallsBackOnlyWhenEmptyAndKeepsBlanksInside) {
  struct Case {
    const char* folder;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"/dane/eksport   ", "/dane/eksport"},
      {"  c:\\eksport ", "c:\\eksport"},
      {"", default_has_folder()},
      {"      ", default_has_folder()},
      {"c:\\moje dane", "c:\\moje dane"},
      {"  C:\\Users\\Jan Nowak\\Dokumenty  ", "C:\\Users\\Jan Nowak\\Dokumenty"},
  };
  for (const Case& c : cases) EXPECT_EQ(base_folder_or_default(c.folder), c.want) << c.folder;
}

TEST(LoginRules, NamesAndRepeat) {
  EXPECT_EQ(user_display_name("Jan        ", "  Kowalski "), "Jan Kowalski");
  EXPECT_TRUE(repeat_matches(" tajne ", "tajne"));
  EXPECT_FALSE(repeat_matches("tajne", "TAJNE"));
  EXPECT_FALSE(repeat_matches("tajne", "tajne1"));  // a longer repeat that begins with it
}

TEST(LoginRules, IdentityFromRecordAndBackToNoUser) {
  ProgramState st;
  KodyUser u{"AB  ", "Jan         ", "Kowalski    ", "A,D  ", "c:\\x y", "/drukarki  ", 12, 0};
  set_login_identity(st, u);
  EXPECT_EQ(st.has_imie, "Jan");
  EXPECT_EQ(st.has_nazwisko, "Kowalski");
  EXPECT_EQ(st.has_user, "AB");
  EXPECT_EQ(st.has_status, "A,D");
  EXPECT_EQ(st.has_prac, 12);
  EXPECT_EQ(st.has_kasa, 1);            // 0 becomes 1
  EXPECT_EQ(st.has_folder, "c:\\x y");  // the blank is part of the name
  EXPECT_EQ(st.has_fol_prt, "/drukarki");
  u.kasa = 3;
  set_login_identity(st, u);
  EXPECT_EQ(st.has_kasa, 3);

  // The reset leaves a single blank as the status and 0 as has_kasa; the change from 0 to 1
  // belongs to logging in only.
  reset_login_identity(st);
  EXPECT_EQ(st.has_imie, "");
  EXPECT_EQ(st.has_nazwisko, "");
  EXPECT_EQ(st.has_user, "");
  EXPECT_EQ(st.has_status, " ");
  EXPECT_EQ(st.has_prac, 0);
  EXPECT_EQ(st.has_kasa, 0);
  EXPECT_EQ(st.has_etat, 0);
  EXPECT_EQ(st.has_fol_prt, "");
  EXPECT_EQ(st.has_folder, default_has_folder());
}

}  // namespace
}  // namespace irv
