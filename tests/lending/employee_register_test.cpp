// The employee register without its window: the list with archived rows greyed and job titles
// by the planning flag, moving, the search that keeps the employee shown when nothing matches,
// the new-code proposal, saving with unique codes, archiving and the printed list's order.
#include <gtest/gtest.h>

#include "lending/employee_name.h"
#include "lending/employee_register.h"
#include "lending_fixture.h"

namespace irv {
namespace {

using lending::Employee;
using lending::EmployeeRegister;
using test::LendingFixture;

struct RegisterFixture : LendingFixture {
  RegisterFixture() {
    add_employee(3, "Jan", "Kowalski", "stanowisko", "Księgowy");
    add_employee(10, "Ewa", "Żak", "stanowisko", "Kierowniczka Działu");
    add_employee(5, "Adam", "Nowak", "stat_acc", "A");
    EXPECT_TRUE(ta().go(2, "PRAC") &&
                ta().replace({{"plan", std::string("T")}, {"dzial", std::string("ADM")}}, "PRAC"));
    EXPECT_TRUE(ta().go(1, "PRAC") && ta().replace({{"dzial", std::string("FK")}}, "PRAC"));
  }
};

TEST(EmployeeRegister, ListMovingAndSearch) {
  RegisterFixture f;
  EmployeeRegister reg(f.ta(), f.prompts());
  ASSERT_TRUE(reg.available());
  reg.open();
  std::vector<lending::EmployeeRow> rows = reg.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].stanowisko, "księgowy");
  EXPECT_EQ(rows[1].stanowisko, "KIEROWNICZKA DZIAŁU");
  EXPECT_EQ(rows[1].nazwa, "ZAK");
  EXPECT_FALSE(rows[0].greyed);
  EXPECT_TRUE(rows[2].greyed);
  EXPECT_EQ(reg.current(), 1u);

  reg.previous();
  EXPECT_EQ(reg.current(), 1u);  // not before the first
  reg.next();
  reg.next();
  reg.next();
  EXPECT_EQ(reg.current(), 3u);  // stays on the last

  // Order 2 from the search on: Kowalski, Nowak, Żak.
  EXPECT_TRUE(reg.search("  żA"));
  EXPECT_EQ(reg.current(), 2u);
  EXPECT_FALSE(reg.search("Zzz"));
  EXPECT_EQ(reg.current(), 2u);  // back on the employee shown before
  EXPECT_TRUE(reg.search("no"));
  EXPECT_EQ(reg.current(), 3u);
  EXPECT_EQ(f.ta().order(lending::kPracAlias), 2);
  rows = reg.rows();
  EXPECT_EQ(rows[0].nazwisko, "Kowalski");
  EXPECT_EQ(rows[1].nazwisko, "Nowak");
  EXPECT_EQ(rows[2].nazwisko, "Żak");
  reg.previous();
  EXPECT_EQ(reg.current(), 1u);

  // The printed list: by department, then name; the current employee stays current.
  const std::vector<Employee> printed = reg.print_rows();
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0].nazwisko, "Nowak");  // no department sorts first
  EXPECT_EQ(printed[1].nazwisko, "Żak");
  EXPECT_EQ(printed[2].nazwisko, "Kowalski");
  EXPECT_EQ(reg.current(), 1u);
  EXPECT_EQ(f.ta().order(lending::kPracAlias), 4);
}

TEST(EmployeeRegister, NewCodesAreProposedAndUnique) {
  LendingFixture empty;
  EmployeeRegister first(empty.ta(), empty.prompts());
  first.open();
  EXPECT_EQ(first.current(), 0u);
  Employee e = first.start_new();
  EXPECT_EQ(e.kod, 1);
  e.nazwisko = "Łącki";
  e.imie = "Józef";
  e.nazwa = lending::short_name(e.nazwisko);
  e.grupa = "ab";
  EXPECT_EQ(first.save(e), EmployeeRegister::SaveResult::saved);
  EXPECT_EQ(first.mode(), EmployeeRegister::Mode::browsing);
  EXPECT_EQ(lending::employee_name(empty.ta(), 1), "Józef Łącki");
  EXPECT_EQ(first.current_employee()->nazwa, "LACKI");
  EXPECT_EQ(first.current_employee()->grupa, "AB");

  RegisterFixture f;
  EmployeeRegister reg(f.ta(), f.prompts());
  reg.open();
  Employee n = reg.start_new();
  EXPECT_EQ(n.kod, 11);
  n.kod = 5;  // Adam Nowak's
  n.nazwisko = "Wiśniewski";
  EXPECT_EQ(reg.save(n), EmployeeRegister::SaveResult::refused);
  EXPECT_NE(f.prompts().last_message().text.find("Kod 5 ma już pracownik Adam Nowak"), std::string::npos);
  EXPECT_EQ(f.prompts().last_message().title, kTitleRefusal);
  EXPECT_EQ(reg.mode(), EmployeeRegister::Mode::adding);  // the typed values stay
  n.kod = 12;
  n.nazwisko.clear();
  EXPECT_EQ(reg.save(n), EmployeeRegister::SaveResult::refused);
  EXPECT_EQ(f.prompts().last_message().text, lending::kMsgNoNames);
  n.nazwisko = "Wiśniewski";
  EXPECT_EQ(reg.save(n), EmployeeRegister::SaveResult::saved);
  EXPECT_EQ(f.live("PRAC"), 4u);
  EXPECT_EQ(reg.current_employee()->kod, 12);

  // Correcting keeps the code and the planning flag "T" it had when shown; stat_acc stays.
  reg.select(2);
  reg.start_correcting();
  Employee z = *reg.current_employee();
  z.stanowisko = "Dyrektor";
  z.plan = "";
  EXPECT_EQ(reg.save(z), EmployeeRegister::SaveResult::saved);
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 2), "plan"), "T");
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 2), "stanowisko"), "Dyrektor");
  EXPECT_EQ(f.live("PRAC"), 4u);
}

TEST(EmployeeRegister, ArchivingTogglesUnderTheLockAndNamelessGoes) {
  RegisterFixture f;
  f.add_employee(20, "", "");
  EmployeeRegister reg(f.ta(), f.prompts());
  reg.open();
  reg.select(1);
  EXPECT_TRUE(reg.toggle_archive());
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 1), "stat_acc"), "A");
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 1), "plan"), "N");
  reg.select(3);  // archived: active again
  EXPECT_TRUE(reg.toggle_archive());
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 3), "stat_acc"), "");
  EXPECT_TRUE(f.ta().table("PRAC")->held_records().empty());

  // Another station holds Ewa Żak: nothing changes.
  test::LendingStation other(f.dir.str(), "kadry", "KRX");
  ASSERT_TRUE(other.access->go(2, "PRAC") && other.access->select("PRAC") && other.access->rec_lock());
  reg.select(2);
  EXPECT_FALSE(reg.toggle_archive());
  EXPECT_EQ(f.prompts().last_message().text, lending::kMsgEmployeeBusy);
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 2), "stat_acc"), "");

  // The nameless employee is deleted; the one before it (it was last) becomes current.
  reg.select(4);
  EXPECT_TRUE(reg.toggle_archive());
  EXPECT_EQ(f.live("PRAC"), 3u);
  EXPECT_EQ(reg.current(), 3u);
}

TEST(EmployeeRegister, RightsAAndDAllowChanges) {
  const std::vector<std::pair<const char*, bool>> cases = {{"", false},   {"O", false}, {"A", true},
                                                           {"xxD", true}, {"OA", true}, {"a", false}};
  for (const auto& [rights, may] : cases) {
    ProgramState st;
    st.has_status = rights;
    EXPECT_EQ(lending::may_change_employees(st), may) << rights;
  }
}

}  // namespace
}  // namespace irv
