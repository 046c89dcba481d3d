// The personnel database that stands in for the sibling module: why it is not available, the
// name look-up by code, the CSV of employees checked whole before anything is written, and
// irvtool prac as the administrator runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/codepage.h"
#include "lending/employee_name.h"
#include "lending/lending.h"
#include "lending/personnel_db.h"
#include "lending_fixture.h"
#include "support/run_command.h"

namespace irv {
namespace {

using test::LendingFixture;

// Every case gets its own fixture, so damage done for one cannot reach the next. The path and type
// go in through reopen, and the checks then separate two things: the station as a whole opens and
// shows no message, while the employee register alone stays closed and gives its reason.
TEST(PersonnelDb, UnavailableRegisterSaysWhyAndTheRestOpens) {
  struct Case {
    const char* name;
    std::string pth, typ;
    // Empty where the path and type alone keep the register closed; the loop tests it before the
    // call, since calling an empty std::function throws.
    std::function<void(const std::filesystem::path&)> damage;
    const char* reason_part;
  };
  const std::vector<Case> cases = {
      {"not configured", "", "", nullptr, "Nie wskazano położenia"},
      {"no type", "kadry", "", nullptr, "Nie wybrano typu"},
      {"folder out of reach", "nie_ma_takiego", "KRX", nullptr, "nie istnieje lub jest niedostępny"},
      {"other type's container", "kadry", "HEB", nullptr, "nie ma bazy kartoteki pracowników HEB.dbc"},
      {"PRAC.DBF missing", "kadry", "KRX",
       [](const std::filesystem::path& k) { std::filesystem::remove(k / "PRAC.DBF"); }, "nie ma tabeli PRAC.DBF"},
      {"header damaged", "kadry", "KRX",
       [](const std::filesystem::path& k) {
         // Opening with in and out keeps the rest of the file, where out alone would truncate it.
         // The four bytes at offset 4 are the DBF record count, low byte first, so 0x50 reads as
         // 80. The length is passed explicitly because the literal contains zero bytes.
         std::fstream f(k / "PRAC.DBF", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4);
         f.write("\x50\x00\x00\x00", 4);  // 80 records claimed, none there
       },
       "uszkodzona"},
      {"not a table", "kadry", "KRX",
       [](const std::filesystem::path& k) { std::ofstream(k / "PRAC.DBF", std::ios::trunc) << "to nie jest tabela"; },
       "uszkodzona"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LendingFixture f;
    // The station goes before the damage is done, so that reopen meets the files as they are after
    // it.
    f.station.reset();
    if (c.damage) c.damage(f.dir / "kadry");
    f.reopen(c.pth, c.typ);
    EXPECT_TRUE(f.station->opened);  // the register's own tables open whatever PRAC is
    EXPECT_FALSE(f.station->end.ended());
    EXPECT_FALSE(lending::employee_register_open(f.ta()));
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(f.prompts().shown.empty()) << f.prompts().shown.front().text;
    EXPECT_NE(lending::employee_register_unavailable(f.ta()).find(c.reason_part), std::string::npos)
        << lending::employee_register_unavailable(f.ta());
    // With the register closed a look-up answers with an empty name, so callers need no check of
    // their own before asking.
    EXPECT_EQ(lending::employee_name(f.ta(), 1), "");
  }
  // The counter-check: the same fixture left undamaged opens its register and has an empty reason.
  LendingFixture ok;
  EXPECT_TRUE(lending::employee_register_open(ok.ta()));
  EXPECT_EQ(lending::employee_register_unavailable(ok.ta()), "");
}

TEST(PersonnelDb, NameByCodeLeavesTheRegisterWhereItStood) {
  LendingFixture f;
  // The outer spaces are there to be trimmed: the name expected below has a single space, the one
  // between its two parts.
  f.add_employee(7, "  Łukasz ", "Żółkiewski  ");
  f.add_employee(12, "Anna", "Nowak");
  f.add_employee(3, "", "Bezimienny");
  // Puts PRAC in order 2 on Nowak's record, a position that a look-up of code 7 or 3 has to leave
  // and come back to.
  ASSERT_TRUE(f.ta().set_order(2, "PRAC"));
  ASSERT_TRUE(f.ta().seek("NOWAK", "PRAC"));
  const std::uint32_t rec = f.ta().recno("PRAC");
  EXPECT_EQ(lending::employee_name(f.ta(), 7), "Łukasz Żółkiewski");
  // An empty first name leaves no space in front of the surname.
  EXPECT_EQ(lending::employee_name(f.ta(), 3), "Bezimienny");
  // Neither 70 nor 0 is a code in PRAC. Both give an empty text, not the name of a neighbouring
  // record.
  EXPECT_EQ(lending::employee_name(f.ta(), 70), "");
  EXPECT_EQ(lending::employee_name(f.ta(), 0), "");
  // Order and record are checked after hits and misses alike, since a failed look-up must restore
  // the position too.
  EXPECT_EQ(f.ta().order("PRAC"), 2);
  EXPECT_EQ(f.ta().recno("PRAC"), rec);
}

TEST(PersonnelDb, CsvCheckedWholeWithLineNumbers) {
  const std::string header = "kod;imie;nazwisko;stanowisko;dzial;data_zat;kod_poczt\n";
  {
    // One text with many allowed forms: a byte order mark, dates with dots and with dashes, a
    // blank line that yields no row, doubled quotes inside a quoted field, and empty fields.
    const lending::EmployeeCsv ok = lending::read_employee_csv(
        "\xEF\xBB\xBF" + header +
        "1;Jan;Kowalski;księgowy;fk;2020.01.02;00-950\n\n2;\"Zofia \"\"Zosia\"\"\";Źrebiec;;;2021-05-06;\n");
    ASSERT_TRUE(ok.problems.empty()) << lending::describe_problems(ok.problems);
    ASSERT_EQ(ok.rows.size(), 2u);
    EXPECT_EQ(ok.rows[0].dzial, "FK");
    // The header has no nazwa column, so the short name is made from the surname: capitals, with
    // Polish letters replaced, as Źrebiec gives ZREBIEC.
    EXPECT_EQ(ok.rows[0].nazwa, "KOWALSKI");
    EXPECT_EQ(ok.rows[0].data_zat, Date::ymd(2020, 1, 2));
    EXPECT_EQ(ok.rows[1].imie, "Zofia \"Zosia\"");
    EXPECT_EQ(ok.rows[1].nazwa, "ZREBIEC");
  }
  {
    // The file as a Polish spreadsheet saves it: Windows-1250, commas.
    const lending::EmployeeCsv cp = lending::read_employee_csv(utf8_to_cp1250("kod,nazwisko\r\n5,Ślęzak\r\n"));
    ASSERT_TRUE(cp.problems.empty()) << lending::describe_problems(cp.problems);
    // The surname is the last column, so a carriage return left over from the line end would break
    // this comparison as surely as a wrong code page.
    EXPECT_EQ(cp.rows.at(0).nazwisko, "Ślęzak");
  }
  struct Bad {
    std::string body;
    int line;
    const char* part;
  };
  const std::vector<Bad> bad = {
      {"1;Jan;Kowalski;;;2020.13.01;\n", 2, "zła data w kolumnie data_zat"},
      {"1;Jan;Kowalski;;;;\n2;Ewa;Nowak;;;;\n1;Adam;Kowal;;;;\n", 4, "powtarza kod z wiersza 2"},
      {"1;Jan;Kowalskiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii;;;;\n", 2, "nazwisko dłuższe niż 30 znaków"},
      {"abc;Jan;Kowalski;;;;\n", 2, "nie jest liczbą"},
      {"1234567;Jan;Kowalski;;;;\n", 2, "nie jest liczbą"},
      {"1;Jan;Kowalski;;;\n", 2, "liczba pól 6 zamiast 7"},
      {"1;;;;;;\n", 2, "brak imienia i nazwiska"},
      {"1;Jan;Kowalski;;;;1234\n", 2, "kod pocztowy"},
      {"1;Jan;Kowalski;;;;\n9;Jan;Kowalski ☃;;;;\n", 3, "spoza polskiego alfabetu"},
      {"44;Jan;Kowalski;;;;\n", 2, "jest już w kartotece"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.body);
    // The second argument holds the codes already in the register; 44 is there for the last case.
    const lending::EmployeeCsv r = lending::read_employee_csv(header + b.body, {44});
    ASSERT_FALSE(r.problems.empty());
    // One bad line empties the whole result: in the repeated-code case the good rows for Jan and
    // Ewa are dropped as well.
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.problems.back().line, b.line);
    EXPECT_NE(lending::describe_problems(r.problems).find(b.part), std::string::npos)
        << lending::describe_problems(r.problems);
  }
  EXPECT_EQ(lending::read_employee_csv("imie;pensja\nJan;100\n").problems.size(), 2u);  // unknown column, no kod
  // An empty text is a problem in itself, not a valid list of no employees.
  EXPECT_FALSE(lending::read_employee_csv("").problems.empty());
}

// The quotes keep a path with spaces as one word for the shell.
std::string tool() { return std::string("'") + IRVTOOL_PATH + "'"; }

// The steps build on each other: the first import creates the folder and puts in codes 1 and 2,
// the second is refused because code 2 is there, and the later reads show that PRAC still holds
// just those two.
TEST(PersonnelDb, IrvtoolCreatesImportsAndRefusesABadFileWhole) {
  test::TempDir dir;
  const std::string kadry = (dir / "kadry").string();
  dir.write_file("ok.csv", "kod;imie;nazwisko;data_ur\n1;Jan;Kowalski;1980.02.03\n2;Łucja;Ćwik;\n");
  dir.write_file("zle.csv", "kod;imie;nazwisko;data_ur\n3;Ewa;Nowak;\n2;Adam;Kot;\n4;Ola;Lis;1990.02.30\n");
  const std::string q = test::shell_quoted(kadry);
  const test::CommandRun made = test::run_command(tool() + " prac " + q + " --type krx --import " +
                                                  test::shell_quoted((dir / "ok.csv").string()));
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_NE(made.out.find("Dopisano pracowników: 2."), std::string::npos);
  // The type was given as krx, yet the container is named in capitals.
  EXPECT_TRUE(std::filesystem::exists(dir / "kadry" / "KRX.DBC"));

  // Line 3 repeats a code PRAC holds, line 4 has a date that does not exist: nothing is written,
  // not even the good line 2.
  const test::CommandRun refused = test::run_command(
      tool() + " prac " + q + " --type KRX --import " + test::shell_quoted((dir / "zle.csv").string()), true);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("wiersz 3: kod 2 jest już w kartotece"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("wiersz 4: zła data"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("nic nie zapisano"), std::string::npos);

  // The table is read with dbfread, so the check does not lean on the program's own DBF code. The
  // count of 2 shows that the refused file added nothing, CWIK that the import made the short name
  // itself, and None that an empty date stayed empty.
  const test::CommandRun read = test::run_command(
      "/usr/bin/python3 -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1], encoding='cp1250'); "
      "print(len(t)); [print(r['KOD'], r['IMIE'], r['NAZWISKO'], r['NAZWA'], r['DATA_UR']) for r in t]\" " +
      test::shell_quoted((dir / "kadry" / "PRAC.DBF").string()));
  ASSERT_EQ(read.status, 0);
  EXPECT_EQ(read.out, "2\n1 Jan Kowalski KOWALSKI 1980-02-03\n2 Łucja Ćwik CWIK None\n");

  // The folder opens as the employee register of a station.
  LendingFixture f(false);
  f.reopen(kadry, "KRX");
  EXPECT_TRUE(lending::employee_register_open(f.ta()));
  EXPECT_EQ(lending::employee_name(f.ta(), 2), "Łucja Ćwik");

  // Status 2 answers a wrong call, here a missing or unknown type, and differs from the 1 of a
  // refused import.
  EXPECT_EQ(test::run_command(tool() + " prac " + q).status, 2);
  EXPECT_EQ(test::run_command(tool() + " prac " + q + " --type XYZ").status, 2);
  EXPECT_EQ(test::run_command(tool() + " prac " + q + " --type KRX").status, 0);  // there already: nothing done
}

}  // namespace
}  // namespace irv
