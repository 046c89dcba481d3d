// The user list over a real KODY: the empty first record dropped on opening, the rows with their
// blocked marks, adding beside a longer login, the refusal of an empty or existing login,
// correcting, switching users by the login entry, erasing a password and blocking at once.
#include "users/user_list.h"

#include <gtest/gtest.h>

#include "kody_fixture.h"

namespace irv {
namespace {

using test::add_user;
using test::field;
using test::read_user;

class UserListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(data::create_database(dir.str()).ok()); }
  std::uint32_t recno_of(UserList& list, const std::string& kod) {
    for (const UserRow& r : list.rows())
      if (r.kod == kod) return r.recno;
    return 0;
  }
  test::TempDir dir;
};

TEST_F(UserListTest, KodyFileIsFoundWithoutRegardToLetterCase) {
  EXPECT_TRUE(kody_file_exists(dir.str()));
  test::TempDir other;
  EXPECT_FALSE(kody_file_exists(other.str()));
  other.write_file("kody.dbf", "x");
  EXPECT_TRUE(kody_file_exists(other.str()));
  EXPECT_FALSE(kody_file_exists((other / "nie_ma").string()));
}

TEST_F(UserListTest, OpeningDeletesAnEmptyFirstRecordAndListsInLoginOrder) {
  add_user(dir.str(), "ZOFI", "Zofia", "Zięba", "A");
  add_user(dir.str(), "", "", "", "");
  add_user(dir.str(), "AB", "Jan", "Kowalski", "BLOKADA");
  add_user(dir.str(), "ABCD", "Anna", "Nowak", "A,BLOKADA,D");
  test::KodyStation s(dir.str());
  UserList list(s.access, s.prompts);
  ASSERT_TRUE(list.open());
  const std::vector<UserRow> rows = list.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kod, "AB  ");
  EXPECT_EQ(rows[0].nazwisko, "Kowalski  -  blokada");
  EXPECT_TRUE(rows[0].greyed);
  EXPECT_EQ(rows[1].kod, "ABCD");
  EXPECT_EQ(rows[1].nazwisko, "Nowak");  // blocked only by the exact text
  EXPECT_TRUE(rows[1].greyed);           // greyed by the text anywhere
  EXPECT_EQ(rows[2].kod, "ZOFI");
  EXPECT_FALSE(rows[2].greyed);
  EXPECT_EQ(rows[2].folder, "");
  EXPECT_EQ(list.mode(), UserList::Mode::browsing);
  EXPECT_EQ(list.current(), 0u);
  // Another station sees the blank record gone.
  test::KodyStation other(dir.str());
  UserList again(other.access, other.prompts);
  ASSERT_TRUE(again.open());
  EXPECT_EQ(again.rows().size(), 3u);
}

TEST_F(UserListTest, WithoutTheTableOpeningIsRefused) {
  test::TempDir empty;
  test::KodyStation s(empty.str());
  UserList list(s.access, s.prompts);
  EXPECT_FALSE(list.open());
  EXPECT_EQ(s.prompts.last_message().text, "Nie udało się otworzyć pliku haseł w lokalizacji: " + empty.str());
  EXPECT_EQ(s.prompts.last_message().title, "Nic z tego...");
  EXPECT_EQ(s.prompts.last_message().timeout_ms, 4000);
  EXPECT_TRUE(list.rows().empty());
}

TEST_F(UserListTest, NewLoginOfTwoLettersBesideALongerOneIsSavedAnExactOneRefused) {
  add_user(dir.str(), "ABCD", "Anna", "Nowak", "A");
  test::KodyStation s(dir.str());
  UserList list(s.access, s.prompts);
  ASSERT_TRUE(list.open());

  UserFields f = new_user_fields();
  EXPECT_EQ(f.kod, "");  // typing into the login field starts at once
  EXPECT_EQ(f.kasa, 1);
  f.kod = "ab";
  f.imie = "Jan";
  f.nazwisko = "Kowalski";
  f.acc_mod = "a,d";
  f.nr_prac = 17;
  f.kasa = 3;
  f.info = "Księgowy";
  f.folder = "c:\\moje dane";  // a blank inside
  f.folder_prt = "\\\\serwer\\drukarki";
  list.start_adding();
  EXPECT_EQ(list.stat_kor(), "N");
  EXPECT_EQ(list.save(f), UserList::SaveResult::saved);
  EXPECT_EQ(list.mode(), UserList::Mode::browsing);
  const data::Record r = read_user(dir.str(), "AB  ");
  EXPECT_EQ(field(r, "kod"), "AB");
  EXPECT_EQ(field(r, "imie"), "Jan");
  EXPECT_EQ(field(r, "acc_mod"), "A,D");
  EXPECT_EQ(field(r, "nr_prac"), "17");
  EXPECT_EQ(field(r, "kasa"), "3");
  EXPECT_EQ(field(r, "info"), "Księgowy");
  EXPECT_EQ(field(r, "folder"), "c:\\moje dane");
  EXPECT_EQ(field(r, "folder_prt"), "\\\\serwer\\drukarki");
  EXPECT_EQ(field(r, "pasword"), "");

  // Refused: the exact four characters, in any case, and an empty login.
  for (const char* kod : {"abcd", " AB ", "    ", ""}) {
    SCOPED_TRACE(kod);
    s.prompts.clear();
    list.start_adding();
    f.kod = kod;
    EXPECT_EQ(list.save(f), UserList::SaveResult::refused);
    EXPECT_EQ(list.mode(), UserList::Mode::browsing);
    EXPECT_EQ(s.prompts.last_message().text, "Wciśnij ENTER...");
    EXPECT_EQ(s.prompts.last_message().title, "Podałeś istniejący identyfikator...");
  }
  EXPECT_EQ(list.rows().size(), 2u);
  EXPECT_EQ(field(read_user(dir.str(), "ABCD"), "imie"), "Anna");
}

TEST_F(UserListTest, TypingAnotherLoginInCorrectionSwitchesToThatUser) {
  add_user(dir.str(), "AAAA", "Adam", "Pierwszy", "A");
  add_user(dir.str(), "BB", "Beata", "Druga", "D", "", "d:\\beata");
  test::KodyStation s(dir.str());
  UserList list(s.access, s.prompts);
  ASSERT_TRUE(list.open());
  std::optional<UserFields> shown = list.select(recno_of(list, "AAAA"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->imie, "Adam");
  EXPECT_EQ(shown->folder, default_has_folder());  // empty in the table
  list.start_correcting();
  EXPECT_EQ(list.stat_kor(), "K");

  // Typing as the entry changes: "B" finds nobody, "BB" finds Beata.
  EXPECT_FALSE(list.login_typed("B"));
  EXPECT_EQ(list.current(), 0u);
  shown = list.login_typed("bb");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->nazwisko, "Druga");
  EXPECT_EQ(shown->folder, "d:\\beata");
  shown->kod = "XXXX";  // the login of an existing user is never changed
  shown->nazwisko = "Zmieniona";
  EXPECT_EQ(list.save(*shown), UserList::SaveResult::saved);
  EXPECT_EQ(field(read_user(dir.str(), "BB  "), "nazwisko"), "Zmieniona");
  EXPECT_EQ(field(read_user(dir.str(), "AAAA"), "nazwisko"), "Pierwszy");
  EXPECT_EQ(field(read_user(dir.str(), "XXXX"), "kod"), "<brak>");

  // A login of nobody in mode K: nothing is current, saving changes nothing.
  list.start_correcting();
  EXPECT_FALSE(list.login_typed("QQ"));
  UserFields f = empty_user_fields();
  f.kod = "QQ";
  f.imie = "Nikt";
  EXPECT_EQ(list.save(f), UserList::SaveResult::nothing);
  EXPECT_EQ(list.rows().size(), 2u);
}

TEST_F(UserListTest, ErasingThePasswordAndBlockingAreWrittenAtOnce) {
  add_user(dir.str(), "JAN", "Jan", "Kowalski", "A,D", "haslo1");
  add_user(dir.str(), "EWA", "Ewa", "Nowak", "S");
  test::KodyStation s(dir.str());
  UserList list(s.access, s.prompts);
  ASSERT_TRUE(list.open());
  std::optional<UserFields> shown = list.select(recno_of(list, "JAN "));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->has_password);
  EXPECT_EQ(last_login_label(shown->log_in), "brak danych");
  EXPECT_EQ(last_login_label(*DateTime::from_parts(2024, 3, 14, 8, 5, 9)), "ostatnie logowanie: 2024.03.14 08:05:09");

  EXPECT_TRUE(list.erase_password());
  EXPECT_EQ(field(read_user(dir.str(), "JAN "), "pasword"), "");
  EXPECT_FALSE(list.select(list.current())->has_password);

  // Blocked at once when the login entry shows the current user; not for another login.
  EXPECT_FALSE(list.block("EWA"));
  EXPECT_EQ(field(read_user(dir.str(), "JAN "), "acc_mod"), "A,D");
  EXPECT_TRUE(list.block("jan"));
  EXPECT_EQ(field(read_user(dir.str(), "JAN "), "acc_mod"), "BLOKADA");
  EXPECT_EQ(field(read_user(dir.str(), "EWA "), "acc_mod"), "S");
  // During an addition nothing is current: nothing is written.
  list.start_adding();
  list.login_typed("NOWY");
  EXPECT_FALSE(list.block("NOWY"));
  EXPECT_FALSE(list.erase_password());
}

}  // namespace
}  // namespace irv
