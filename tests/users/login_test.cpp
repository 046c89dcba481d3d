// The login over a real KODY in a temporary working folder: lookup of short logins, the blocked
// login, the first password with its repeat, case and blanks in the password, the clear password
// of the earlier edition, odd bytes in `pasword`, `log_in`, the identity, and the day file.
#include "users/login.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kody_fixture.h"
#include "users/password.h"

namespace irv {
namespace {

namespace fs = std::filesystem;
using test::add_user;
using test::field;
using test::read_user;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data::create_database(dir.str()).ok());
    fs::create_directory(logs());
  }
  fs::path logs() const { return dir / "logs"; }
  DayFileLocations day_files() const { return {logs().string(), (dir / "key" / "day.key").string()}; }
  // A login window's service over a new station of the working folder.
  struct Session {
    Session(const LoginTest& t)
        : station(t.dir.str()), login({station.st, station.access, station.prompts, station.clock, t.day_files()}) {}
    test::KodyStation station;
    Login login;
  };
  fs::path today_file() const { return logs() / "20240314.has"; }

  test::TempDir dir;
};

TEST_F(LoginTest, EmptyUserTableFindsNobodyAndKeepsTheWindowOpen) {
  Session s(*this);
  LoginAnswer a = s.login.open();
  EXPECT_EQ(a.step, LoginStep::stay);
  EXPECT_EQ(a.name_label, kNameLabelDots);
  // Told where users are defined.
  ASSERT_FALSE(s.station.prompts.shown.empty());
  EXPECT_EQ(s.station.prompts.shown.back().title, kNoUsersTitle);
  EXPECT_NE(s.station.prompts.shown.back().text.find("Kody dostępu"), std::string::npos);
  s.station.prompts.shown.clear();
  a = s.login.leave_login("abcd");
  EXPECT_EQ(a.step, LoginStep::stay);
  EXPECT_EQ(a.name_label, kUnknownUser);
  for (int i = 0; i < 3; ++i) {  // retried without limit
    a = s.login.confirm("abcd", "haslo", "");
    EXPECT_EQ(a.step, LoginStep::stay);
    EXPECT_TRUE(a.clear_entries);
    EXPECT_EQ(a.focus, LoginFocus::login);
  }
  EXPECT_EQ(s.station.st.has_user, "");
  EXPECT_EQ(s.station.st.has_status, " ");
  EXPECT_EQ(s.station.st.has_folder, default_has_folder());
  EXPECT_TRUE(s.station.prompts.messages().empty());
  s.login.close();
  EXPECT_TRUE(s.station.st.has_imie.empty());
  EXPECT_TRUE(s.station.st.has_nazwisko.empty());
}

TEST_F(LoginTest, EmptyEntriesAreRefusedAndTheWindowStays) {
  add_user(dir.str(), "AB", "Jan", "Kowalski", "A");
  Session s(*this);
  s.login.open();
  const std::pair<const char*, const char*> cases[] = {{"", "x"}, {"ab", ""}, {"  ", "  "}, {"ab", "   "}};
  for (const auto& [login, pass] : cases) {
    SCOPED_TRACE(login);
    s.station.prompts.clear();
    const LoginAnswer a = s.login.confirm(login, pass, "");
    EXPECT_EQ(a.step, LoginStep::stay);
    EXPECT_EQ(a.focus, LoginFocus::login);
    ASSERT_EQ(s.station.prompts.messages().size(), 1u);
    EXPECT_EQ(s.station.prompts.last_message().text,
              "Musisz podać identyfikator i hasło... (jeśli nie znasz, wciśnij ESC)");
    EXPECT_EQ(s.station.prompts.last_message().title, "Nic z tego");
  }
}

TEST_F(LoginTest, ShortLoginTypedInLowerCaseIsFoundPadded) {
  add_user(dir.str(), "ABCD", "Anna", "Nowak", "A");
  add_user(dir.str(), "AB", "  Jan ", " Kowalski", "A");
  Session s(*this);
  s.login.open();
  const std::pair<const char*, const char*> cases[] = {
      {"ab", "Jan Kowalski"}, {" aB ", "Jan Kowalski"}, {"abcd", "Anna Nowak"}, {"abcde", "Anna Nowak"},  // cut to four
      {"a", kUnknownUser},    {"abc", kUnknownUser},    {"", kUnknownUser}};
  for (const auto& [typed, label] : cases) {
    SCOPED_TRACE(typed);
    const LoginAnswer a = s.login.leave_login(typed);
    EXPECT_EQ(a.step, LoginStep::stay);
    EXPECT_EQ(a.name_label, label);
  }
}

TEST_F(LoginTest, BlockedLoginIsNeverAcceptedAlthoughItHoldsADAndO) {
  add_user(dir.str(), "BLOK", "Ewa", "Zła", "  BLOKADA ", "stare");
  {
    Session s(*this);
    s.login.open();
    const LoginAnswer a = s.login.leave_login("blok");
    EXPECT_EQ(a.step, LoginStep::no_user);
    EXPECT_EQ(a.name_label, "Ewa Zła");
    EXPECT_EQ(s.station.prompts.last_message().text, "Twój identyfikator został zablokowany przez administratora...");
    EXPECT_EQ(s.station.prompts.last_message().title, "Nic z tego...");
    EXPECT_EQ(s.station.prompts.last_message().timeout_ms, 4000);
    s.login.close();
    EXPECT_TRUE(s.station.st.has_imie.empty());
  }
  // Confirmed without leaving the login entry (pre-filled), with the right password.
  Session s(*this);
  s.login.open();
  EXPECT_EQ(s.login.confirm("BLOK", "stare", "stare").step, LoginStep::no_user);
  EXPECT_FALSE(s.login.accepted());
  EXPECT_NE(s.station.st.has_status, "BLOKADA");
}

TEST_F(LoginTest, FirstPasswordNeedsTheSameRepeatAndIsStoredOnlyProtected) {
  add_user(dir.str(), "AB", "Jan", "Kowalski", "A,D", "", "d:\\dane\\jan");
  {
    Session s(*this);
    s.login.open();
    // No repeat yet: the repeat appears, emptied, with the focus.
    LoginAnswer a = s.login.confirm("ab", "Tajne7", "");
    EXPECT_EQ(a.step, LoginStep::stay);
    EXPECT_TRUE(a.show_repeat);
    EXPECT_TRUE(a.clear_repeat);
    EXPECT_EQ(a.focus, LoginFocus::repeat);
    // A repeat longer than the password and beginning with it differs; so does another case.
    for (const char* repeat : {"Tajne7x", "TAJNE7", "Tajne"}) {
      SCOPED_TRACE(repeat);
      EXPECT_EQ(s.login.confirm("ab", "Tajne7", repeat).step, LoginStep::stay);
    }
    EXPECT_EQ(field(read_user(dir.str(), "AB  "), "pasword"), "");
    a = s.login.confirm("ab", "Tajne7", " Tajne7 ");
    ASSERT_EQ(a.step, LoginStep::accepted);
    EXPECT_EQ(a.name_label, "Jan Kowalski");
    const ProgramState& st = s.station.st;
    EXPECT_EQ(st.has_imie, "Jan");
    EXPECT_EQ(st.has_nazwisko, "Kowalski");
    EXPECT_EQ(st.has_user, "AB");
    EXPECT_EQ(st.has_status, "A,D");
    EXPECT_EQ(st.has_kasa, 1);  // 0 in the table
    EXPECT_EQ(st.has_folder, "d:\\dane\\jan");
    s.login.close();
    EXPECT_EQ(st.has_imie, "Jan");
  }
  const data::Record r = read_user(dir.str(), "AB  ");
  EXPECT_EQ(classify_stored_password(field(r, "pasword")), StoredPassword::protected_form);
  EXPECT_EQ(r.datetime(r.layout().find("log_in")), *DateTime::from_parts(2024, 3, 14, 8, 5, 0));
  const std::string kody = slurp(dir / "KODY.DBF");
  for (const char* clear : {"Tajne7", "TAJNE7", "tajne7"}) EXPECT_EQ(kody.find(clear), std::string::npos) << clear;
  ASSERT_TRUE(fs::exists(today_file()));
  const std::string day = slurp(today_file());
  EXPECT_NE(day.find("day_has_login"), std::string::npos);
  EXPECT_NE(day.find("\"ab\""), std::string::npos) << day;
  for (const char* clear : {"Tajne7", "TAJNE7"}) EXPECT_EQ(day.find(clear), std::string::npos) << clear;

  // The next login of the day is pre-filled; case and blanks of the password do not matter.
  {
    Session s(*this);
    s.login.open();
    EXPECT_EQ(s.login.prefilled_login(), "ab");
    EXPECT_EQ(s.login.prefilled_pass(), "Tajne7");
    EXPECT_EQ(s.login.confirm("ab", "  tAJNE7 ", "").step, LoginStep::accepted);
  }
  // A wrong password ends the login, even pre-filled, and takes today's day file with it.
  Session s(*this);
  s.login.open();
  EXPECT_EQ(s.login.confirm("AB", "Tajne8", "").step, LoginStep::no_user);
  EXPECT_EQ(s.station.prompts.last_message().text, "Wiesz co... włamywaczu? ...spadaj! :)");
  EXPECT_EQ(s.station.prompts.last_message().title, "Błędne hasło...");
  s.login.close();
  EXPECT_TRUE(s.station.st.has_imie.empty());
  EXPECT_TRUE(s.station.st.has_nazwisko.empty());
  EXPECT_FALSE(fs::exists(today_file()));
}

TEST_F(LoginTest, ClearPasswordOfTheEarlierEditionIsReplacedByItsProtectedForm) {
  add_user(dir.str(), "STAR", "Olga", "Stara", "O", "stare1", "c:\\moje dane");
  {
    Session s(*this);
    s.login.open();
    ASSERT_EQ(s.login.confirm("star", "STARE1 ", "").step, LoginStep::accepted);
    // A base folder with a blank inside is the user's folder as stored.
    EXPECT_EQ(s.station.st.has_folder, "c:\\moje dane");
  }
  const std::string stored = field(read_user(dir.str(), "STAR"), "pasword");
  EXPECT_EQ(classify_stored_password(stored), StoredPassword::protected_form);
  EXPECT_EQ(slurp(dir / "KODY.DBF").find("stare1"), std::string::npos);
}

TEST_F(LoginTest, OddBytesInThePasswordFieldAreRefused) {
  // Control bytes and a marker without a valid hash behind it.
  const std::string odd[] = {std::string("ab\x01\x02", 4),
                             std::string(kProtectedPasswordMarker) + std::string(40, 'x')};
  int n = 0;
  for (const std::string& bytes : odd) {
    SCOPED_TRACE(n);
    const std::string kod = "OD" + std::to_string(n++);
    add_user(dir.str(), kod, "Piotr", "Dziwny", "A", bytes);
    Session s(*this);
    s.login.open();
    EXPECT_EQ(s.login.confirm(kod, bytes.substr(0, 4), "").step, LoginStep::no_user);
    EXPECT_EQ(s.station.prompts.last_message().title, "Błędne hasło...");
    EXPECT_FALSE(s.login.accepted());
  }
}

TEST_F(LoginTest, ErasedPasswordIsSetAgainFromTheRememberedOneWhenConfirmedUnchanged) {
  add_user(dir.str(), "AB", "", "", "A");  // no names: accepted, and the caller then ends
  ASSERT_TRUE(DayFile(day_files(), ManualClock(*DateTime::from_parts(2024, 3, 14, 7, 0, 0))).write("AB", "Rano1").ok());
  Session s(*this);
  s.login.open();
  ASSERT_EQ(s.login.prefilled_pass(), "Rano1");
  // The window puts the remembered password into both entries.
  EXPECT_EQ(s.login.confirm(s.login.prefilled_login(), s.login.prefilled_pass(), s.login.prefilled_pass()).step,
            LoginStep::accepted);
  EXPECT_EQ(classify_stored_password(field(read_user(dir.str(), "AB  "), "pasword")), StoredPassword::protected_form);
  EXPECT_TRUE(s.station.st.has_imie.empty());
  EXPECT_TRUE(s.station.st.has_nazwisko.empty());
  EXPECT_EQ(s.station.st.has_user, "AB");
}

TEST_F(LoginTest, DayFileOfAnotherDayIsIgnored) {
  {
    // Written on the day before by the same workstation.
    ManualClock yesterday(*DateTime::from_parts(2024, 3, 13, 17, 0, 0));
    ASSERT_TRUE(DayFile(day_files(), yesterday).write("AB", "cos").ok());
  }
  Session s(*this);
  s.login.open();
  EXPECT_EQ(s.login.prefilled_login(), "");
  EXPECT_EQ(s.login.prefilled_pass(), "");
  EXPECT_TRUE(fs::exists(logs() / "20240313.has"));
}

TEST_F(LoginTest, WithoutTheUserTableTheWindowClosesWithNoUser) {
  test::TempDir empty;
  test::KodyStation station(empty.str());
  Login login({station.st, station.access, station.prompts, station.clock, day_files()});
  EXPECT_EQ(login.open().step, LoginStep::no_user);
  EXPECT_EQ(station.prompts.last_message().text, "Nie udało się otworzyć pliku haseł w lokalizacji: " + empty.str());
  EXPECT_EQ(station.prompts.last_message().title, "Spróbuj ponownie...");
  EXPECT_EQ(station.prompts.last_message().timeout_ms, 4000);
  // Later steps find no table either.
  EXPECT_EQ(login.leave_login("ab").step, LoginStep::no_user);
  EXPECT_EQ(station.prompts.last_message().title, "Nie udało się dostać do pliku haseł");
  EXPECT_EQ(login.confirm("ab", "x", "").step, LoginStep::no_user);
  EXPECT_EQ(station.prompts.last_message().text, "Spróbuj ponownie za chwilę...");
}

TEST_F(LoginTest, DamagedUserTableGivesTheMessageNotACrash) {
  {
    std::fstream f(dir / "KODY.DBF", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4);
    f.write("\xff\xff\xff\x7f", 4);  // a record count the file cannot hold
  }
  Session s(*this);
  EXPECT_EQ(s.login.open().step, LoginStep::no_user);
  EXPECT_TRUE(s.station.prompts.has_message("Nie udało się otworzyć pliku haseł w lokalizacji: "));
  s.login.close();
  EXPECT_TRUE(s.station.st.has_imie.empty());
}

// The user's base folder may hold the settings of the suite's other programs: loaded when they are
// there, a damaged one reported without keeping the user out; the printouts' company line is set.
TEST_F(LoginTest, SettingsOfTheBaseFolderComeWithTheLogin) {
  const fs::path base = dir / "baza_jan";
  fs::create_directory(base);
  {
    std::ofstream(base / "FISK.MEM") << "KELMOR-MEM 1 FISK\nfisk_port = \"COM2\"\nfisk_on = .T.\n";
    std::ofstream(base / "LOGO.MEM") << "to nie jest plik ustawień\n";
  }
  add_user(dir.str(), "JAN", "Jan", "Nowy", "A", "", base.string());
  Session s(*this);
  s.station.st.line_adr1 = "  Firma Testowa Sp. z o.o. ";
  s.login.open();
  ASSERT_EQ(s.login.confirm("jan", "Haslo1", "Haslo1").step, LoginStep::accepted);
  const ProgramState& st = s.station.st;
  EXPECT_EQ(st.has_folder, base.string());
  ASSERT_NE(st.fisk_vars.find("fisk_port"), nullptr);
  EXPECT_EQ(st.fisk_vars.find("fisk_port")->text, "COM2");
  EXPECT_NE(st.fisk_vars.find("fisk_on"), nullptr);
  EXPECT_TRUE(st.logo_vars.entries.empty());
  ASSERT_EQ(s.station.prompts.messages().size(), 1u);
  EXPECT_NE(s.station.prompts.last_message().text.find("LOGO.MEM"), std::string::npos);
  EXPECT_EQ(st.mb_logo1, "Firma Testowa Sp. z o.o.");
  EXPECT_EQ(st.mb_logo3, "Firma Testowa Sp. z o.o.");
}

}  // namespace
}  // namespace irv
