// The command window's interpreter over a real database in a temporary folder: a table of
// commands and what they show, every class of error (which changes nothing), the value formulas
// on a card, writes refused on a record another process holds, a REPLACE that another process
// sees at once, and a long LIST that goes in steps.
#include "console/interpreter.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "common/codepage.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "engine/dbf_table.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "valuation/period.h"

namespace irv::console {
namespace {

// One workstation in memory: its state, its scripted user, its tables and its interpreter, all on
// the given folder. The order of the members matters: handler, access and cli receive references
// to those declared above them, so they are built later and destroyed earlier.
struct Station {
  explicit Station(const std::string& dir) : access(st, handler, prompts, dir), cli(access, st, clock) {
    st.mm_miesiac = 3;
    st.mm_rok = 2024;
    st.mm_rok_rej = true;
    // The period dates are derived from the month and year set just above, so this call must come
    // after them. The formulas tested below read these dates.
    fix_period_dates(st);
  }
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  // A fixed clock makes date() give 2024.03.14 on any day the tests run.
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  // The handler gets the same prompts and end objects that the tests inspect, so a message box or
  // a program end caused by a command can be noticed.
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  data::TableAccess access;
  Interpreter cli;

  // Everything the command showed, one line after another.
  std::string run(std::string_view command) {
    std::string all;
    // A line break follows each line, so an expected piece may span several lines, as the LIST
    // cases do.
    for (const auto& l : cli.run(command)) all += l + "\n";
    return all;
  }
};

// Each test gets a new folder with a fresh database, so no test sees the changes of another.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data::create_database(dir.str()).ok());
    // This station lives only until SetUp returns; each test then builds its own on the same
    // folder.
    Station s(dir.str());
    ASSERT_TRUE(s.access.open_dbc("IRV", "DZIALY", "S", "DZ"));
    // Both the codes and the names rise in record order, so records 1, 2 and 3 come in the same
    // sequence under either index.
    for (auto [kod, nazwa] : {std::pair{"ADM", "Administracja"}, {"KSI", "Księgowość"}, {"MAG", "Magazyn"}})
      ASSERT_TRUE(s.access.append({{"kod", std::string(kod)}, {"nazwa", std::string(nazwa)}}));
    ASSERT_TRUE(s.access.open_dbc("IRV", "BAZA", "S", "BAZA"));
    // The amounts are 1000, 2000 and 3000, together 6000. Each card has 100.00 of opening
    // write-off and 50.50 registered, hence the 150.50 that um_ak() must give.
    for (int poz = 1; poz <= 3; ++poz)
      ASSERT_TRUE(s.access.append({{"pozycja", poz},
                                   {"nazwa", std::string("Środek ") + std::to_string(poz)},
                                   {"wart_pocz", Money::from_zl(1000 * poz)},
                                   {"wart_pdum", Money::from_zl(1000 * poz)},
                                   {"z_dnia", Date::ymd(2023, 1, 10)},
                                   {"start_ew", Date::ymd(2023, 1, 1)},
                                   {"umorz_bo", Money::from_zl(100)},
                                   {"umorz", Money::from_grosze(5050)}}));
  }
  test::TempDir dir;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ConsoleTest, CommandsShowWhatTheTablesHold) {
  Station s(dir.str());
  // Each command in turn on one station, and a piece of what it must show.
  const std::pair<const char*, const char*> cases[] = {
      {"USE DZ", "Otwarto DZIALY jako DZ w obszarze 1, rekordów: 3, porządek 0, wspólnie."},
      {"? reccount(), recno()", "3 1"},
      {"go 2", "Rekord 2"},
      {"? kod, upper(nazwa)", "KSI  KSIĘGOWOŚĆ"},
      {"? trim(nazwa) + \"!\", len(trim(kod)), at(\"ę\", nazwa)", "Księgowość! 3 4"},
      {"DISPLAY kod", "     2 KSI "},
      {"SKIP", "Rekord 3"},
      {"SKIP", "Koniec tabeli (EOF)"},
      {"SET ORDER TO 2", "Porządek 2: dzialy2"},
      {"GO TOP", "Rekord 1"},
      {"SET ORDER TO 1", "Porządek 1: dzialy1"},
      {"SEEK \"MAG\"", "Znaleziono: rekord 3"},
      {"SEEK \"XYZ\"", "Nie znaleziono."},
      {"LOCATE FOR kod = \"KS\"", "Znaleziono: rekord 2."},
      {"CONTINUE", "Koniec zakresu LOCATE: nie znaleziono."},
      {"COUNT FOR kod <> \"ADM\"", "Rekordów: 2."},
      {"COUNT FOR .NOT. (kod = \"ADM\" .OR. kod = \"MAG\")", "Rekordów: 1."},
      {"LIST kod FOR kod > \"B\"", "     2 KSI \n     3 MAG \nPokazano rekordów: 2."},
      {"GO 1", "Rekord 1"},
      {"LIST kod NEXT 2", "     1 ADM \n     2 KSI \nPokazano rekordów: 2."},
      {"? iif(kod == \"KSI\", \"tak\", substr(kod, 1/0, 1))", "tak"},
      {"? ctod(\"2024.03.14\") - ctod(\"2024.02.14\"), ctod(\"2024.02.28\") + 2", "29 2024.03.01"},
      {"? year(date()), month(date()), dtos(date()), date() > ctod(\"2024.01.01\")", "2024 3 20240314 .T."},
      {"? 1.5 * 2 + 10 / 4, round(2.345, 2), int(-7.9), abs(-3), str(42, 5)", "5.500000 2.35 -7 3    42"},
      {"STORE 2.5 TO ile", "ILE = 2.5"},
      {"? ile * 4, empty(\"  \"), deleted()", "10.0 .T. .F."},
      {"x = \"abc\" + \"def\"", "X = abcdef"},
      {"? upper(x), left(x, 2), right(x, 2)", "ABCDEF ab ef"},
      {"DISPLAY STRUCTURE", "   1  KOD         C       4    0"},
      {"SELECT 2", "Obszar 2 (pusty)"},
      {"USE krst ORDER 1", "Otwarto KRST jako KRST w obszarze 2"},
      {"? DZ->kod", "KSI "},
      {"SELECT DZ", "Obszar 1: DZ"},
      {"CLOSE ALL", "Wszystkie tabele zamknięte."},
      {"? 2 + 2", "4"},
      {"HELP", "REPLACE pole WITH wyrażenie"},
  };
  for (const auto& [command, shown] : cases) {
    SCOPED_TRACE(command);
    const std::string out = s.run(command);
    EXPECT_TRUE(contains(out, shown)) << out;
    // The expected piece alone could stand beside an error text, so the absence of one is checked
    // too.
    EXPECT_FALSE(contains(out, "Błąd")) << out;
  }
  // The interpreter answers in its own output and opens no message box.
  EXPECT_TRUE(s.prompts.messages().empty());
}

TEST_F(ConsoleTest, TheValueFormulasActOnTheCurrentCard) {
  Station s(dir.str());
  s.run("USE BAZA ORDER 1");
  // No opening balance: B1 is wart_pocz; U1 the opening write-off; um_ak adds the registered one.
  EXPECT_EQ(s.cli.run("? pozycja, wart_ew(), um_ak(), wart_ew() - um_ak()").back(), "1 1000.00 150.50 849.50");
  // The bottom of order 1 is card 3, with the value 3000.00.
  s.run("GO BOTTOM");
  EXPECT_EQ(s.cli.run("? pozycja, wart_ew2(), dat_ewi(), zeszlo_dawno()").back(), "3 3000.00 2023.01.01 .F.");
  // Cards 2 and 3 qualify, 150.50 each. SUM shows one line per expression, and back() takes the
  // last.
  EXPECT_EQ(s.cli.run("SUM wart_pocz, um_ak() FOR pozycja >= 2").back(), "Suma UM_AK() = 301.00");
  // The period as of another month, in this station's memory only.
  EXPECT_EQ(s.cli.run("? dat_1, dat_2, dat_akt1(), dat_new()").back(), "2024.02.01 2024.02.29 2024.03.01 2024.04.01");
  s.run("GO BOTTOM");  // SUM went to the end
  // Without a scope or a condition REPLACE acts on the current card alone, here record 3.
  EXPECT_TRUE(contains(s.run("REPLACE do_dnia WITH ctod(\"2022.05.31\")"), "Zmienione rekordy BAZA (1): 3."));
  EXPECT_EQ(s.cli.run("? do_dnia").back(), "2022.05.31");
  // The date 2022.05.31 lies before dat_1, 2024.02.01, so the value is 0.00 and the whole 3000.00
  // is shown by zeszlod().
  EXPECT_EQ(s.cli.run("? wart_ew(), zeszlod()").back(), "0.00 3000.00");
  EXPECT_TRUE(contains(s.run("dat_1 = ctod(\"2022.01.01\")"), "DAT_1 = 2022.01.01"));
  // The assignment goes to the station's program state, not to a variable of the interpreter with
  // the same name.
  EXPECT_EQ(s.st.dat_1, Date::ymd(2022, 1, 1));
  s.run("dat_2 = ctod(\"2022.12.31\")");
  // With the dates moved to 2022.01.01 and 2022.12.31, the card's 2022.05.31 falls between them:
  // the value is back at 3000.00 and zeszlor() shows the same amount.
  EXPECT_EQ(s.cli.run("? wart_ew(), zeszlor()").back(), "3000.00 3000.00");
  // Without a card table the formulas refuse.
  s.run("CLOSE ALL");
  // The formulas need fields of a card, so after CLOSE ALL they must give an error and not a zero.
  EXPECT_TRUE(contains(s.run("? wart_ew()"), "Błąd (znak 3): formuły wartości wymagają otwartej tabeli kart"));
}

// Every class of error: the message names the position, and nothing changes.
TEST_F(ConsoleTest, ErrorsAreShownWithTheirPositionAndChangeNothing) {
  Station s(dir.str());
  s.run("USE DZ");
  // Positions count from 1 over the whole command: in "? kod + 1" the plus sign is character 7,
  // and in "? 1 +" the missing operand is reported at 6, just past the end. The REPLACE with iif()
  // turns wrong on MAG alone, the third record, so it shows whether values are checked before the
  // first write.
  const std::pair<const char*, const char*> cases[] = {
      {"FOOBAR 1", "Błąd (znak 1): nieznane polecenie FOOBAR"},
      {"? 1 +", "Błąd (znak 6): błąd w wyrażeniu: niepełne wyrażenie"},
      {"? (1", "Błąd (znak 5): błąd w wyrażeniu: oczekiwano ')'"},
      {"? nazwa2", "Błąd (znak 3): błąd w wyrażeniu: nieznane pole lub zmienna: NAZWA2"},
      {"? kod + 1", "Błąd (znak 7): niewłaściwy rodzaj wartości"},
      {"? upper(12)", "Błąd (znak 3): niewłaściwy rodzaj wartości: UPPER() wymaga tekstu"},
      {"? żółw(1)", "Błąd (znak 3)"},
      {"? nieznana()", "Błąd (znak 3): błąd w wyrażeniu: nieznana funkcja: NIEZNANA()"},
      {"REPLACE nazwa WITH 5 ALL", "Błąd (znak 20): niewłaściwy rodzaj wartości dla pola NAZWA (C)"},
      {"REPLACE nazwa WITH iif(kod = \"MAG\", 5, \"x\") ALL", "niewłaściwy rodzaj wartości dla pola NAZWA"},
      {"REPLACE nazwa \"x\"", "oczekiwano WITH"},
      {"REPLACE brak WITH 1", "Błąd (znak 9): nieznane pole: BRAK"},
      {"DELETE FOR kod + 1", "Błąd (znak 16): niewłaściwy rodzaj wartości"},
      {"DELETE FOR kod", "warunek FOR musi dawać wartość logiczną"},
      {"SEEK \"ADM\"", "SEEK wymaga porządku indeksowego"},
      {"SET ORDER TO 7", "tabela ma indeksy od 1 do 2"},
      {"GO 99", "tabela ma 3 rekordów"},
      {"PACK", "PACK wymaga tabeli otwartej na wyłączność (USE DZ EXCLUSIVE)"},
      {"REINDEX", "REINDEX wymaga tabeli otwartej na wyłączność"},
      {"CONTINUE", "CONTINUE bez wcześniejszego LOCATE"},
      // Files outside the working folder, programs and password settings: refused before use.
      {"USE ../BAZA", "Błąd (znak 5): niedozwolona nazwa tabeli ../BAZA"},
      {"USE /etc/passwd", "niedozwolona nazwa tabeli"},
      {"USE C:\\IRV\\BAZA", "niedozwolona nazwa tabeli"},
      {"USE ..\\..\\X.DBF", "niedozwolona nazwa tabeli"},
      {"USE BRAKUJE", "w folderze roboczym nie ma tabeli BRAKUJE"},
      {"RUN ls", "polecenie RUN nie jest dostępne"},
      {"! ls", "nie uruchamia programów"},
      {"COPY TO /tmp/x", "polecenie COPY nie jest dostępne"},
      {"? line_haslo", "ustawienia haseł nie są dostępne"},
      {"line_spec_haslo = \"x\"", "ustawień haseł nie zmienia się"},
      {"STORE 1 TO line_spec_len", "ustawień haseł nie zmienia się"},
      {"sys_dir = \"/tmp\"", "Błąd (znak 1): zmiennej SYS_DIR nie wolno zmieniać"},
      {"mm_miesiac = 13", "mm_miesiac musi leżeć od 1 do 12"},
      {"mm_rok_rej = 1", "mm_rok_rej wymaga wartości logicznej"},
  };
  for (const auto& [command, shown] : cases) {
    SCOPED_TRACE(command);
    const std::string out = s.run(command);
    EXPECT_TRUE(contains(out, shown)) << out;
  }
  // Nothing was changed by any of them.
  EXPECT_EQ(s.cli.run("COUNT").back(), "Rekordów: 3.");
  EXPECT_EQ(s.cli.run("LIST nazwa").at(1), "     1 Administracja  ");
  EXPECT_EQ(s.st.mm_miesiac, 3);
  EXPECT_EQ(s.st.sys_dir, "");
  // The refused COPY must not have created its file.
  EXPECT_FALSE(std::filesystem::exists("/tmp/x.DBF"));
  EXPECT_FALSE(s.end.ended());
}

TEST_F(ConsoleTest, NumbersTooWideForTheirFieldAreRefusedBeforeAnyWrite) {
  Station s(dir.str());
  s.run("USE BAZA");
  // The large value has 17 characters with its point, one more than the field holds, and it arises
  // on record 3. Records 1 and 2 would get a valid 1.
  const std::string out = s.run("REPLACE wart_pocz WITH iif(pozycja = 3, 99999999999999.99, 1) ALL");
  EXPECT_TRUE(contains(out, "wartość 99999999999999.99 nie mieści się w polu WART_POCZ (N 16,2)")) << out;
  EXPECT_TRUE(contains(out, "Nic nie zmieniono.")) << out;
  // The sum is still 1000 + 2000 + 3000, so records 1 and 2 were not written before record 3
  // failed.
  EXPECT_EQ(s.cli.run("SUM wart_pocz").back(), "Suma WART_POCZ = 6000.00");
  // And a good REPLACE over all records, the field list with several fields.
  EXPECT_TRUE(
      contains(s.run("REPL wart_pocz WITH wart_pocz + 0.5, nazwa WITH \"Nowy \" + str(pozycja, 1) FOR pozycja < 3"),
               "Zmienione rekordy BAZA (2): 1, 2."));
  // Two records gained 0.50 each.
  EXPECT_EQ(s.cli.run("SUM wart_pocz").back(), "Suma WART_POCZ = 6001.00");
  EXPECT_EQ(s.cli.run("LIST trim(nazwa)").at(2), "     2 Nowy 2");
  // BAZA has no such field, so this is the ordinary error. In KODY below the same name is a
  // password field and gets its own refusal.
  EXPECT_TRUE(contains(s.run("REPLACE pasword WITH \"x\""), "nieznane pole: PASWORD"));
  // LIST went to the end: no current record for a REPLACE without a scope.
  EXPECT_TRUE(
      contains(s.run("REPLACE nazwa WITH \"y\""), "Brak bieżącego rekordu (koniec tabeli): nic nie zmieniono."));
  s.run("USE KODY");
  EXPECT_TRUE(
      contains(s.run("REPLACE pasword WITH \"tajne\" ALL"), "nie są w wierszu poleceń ani pokazywane, ani zmieniane"));
}

// The passwords of KODY (the users' hashes, the service password) are neither shown nor written
// in clear by the command window, whichever command names them.
TEST_F(ConsoleTest, PasswordFieldsAreNeitherShownNorChanged) {
  Station s(dir.str());
  s.run("USE KODY");
  // The names are tried alone, through an alias, inside a function, in a condition, as the source
  // of a variable and as a later item of a list, in mixed case too. A check of the first word or
  // of the exact spelling would miss some of them.
  const char* refused[] = {"? pasword",
                           "? KODY->PASWORD",
                           "? upper(wis_pass)",
                           "LIST pasword",
                           "DISPLAY kod, wis_pass",
                           "LIST kod FOR pasword = \"\"",
                           "STORE wis_pass TO x",
                           "REPLACE wis_pass WITH \"tajne\" ALL",
                           "REPL kod WITH kod, Wis_Pass WITH \"x\""};
  for (const char* command : refused) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(contains(s.run(command), "nie są w wierszu poleceń ani pokazywane, ani zmieniane"));
  }
  // A text that only spells the name is no reference; LIST without fields leaves the two out.
  EXPECT_FALSE(contains(s.run("? \"pasword\""), "nie są w wierszu poleceń"));
  const std::string all = s.run("LIST");
  EXPECT_EQ(all.find("PASWORD"), std::string::npos) << all;
  EXPECT_EQ(all.find("WIS_PASS"), std::string::npos) << all;
  // Finding another field in the heading shows that LIST did print its columns, which gives the
  // two absence checks their meaning.
  EXPECT_NE(all.find("NAZWISKO"), std::string::npos) << all;
}

TEST_F(ConsoleTest, DeleteRecallAndPackNeedingTheTableExclusive) {
  Station s(dir.str());
  s.run("USE DZ");
  // DELETE marks the records and leaves them in place: COUNT then passes over them, and RECALL FOR
  // can still find them.
  EXPECT_TRUE(contains(s.run("DELETE FOR kod = \"MAG\" .OR. kod = \"ADM\""), "Usunięte rekordy DZ (2): 1, 3."));
  EXPECT_EQ(s.cli.run("COUNT").back(), "Rekordów: 1.");
  EXPECT_TRUE(contains(s.run("RECALL FOR kod = \"ADM\""), "Przywrócone rekordy DZ (1): 1."));
  EXPECT_EQ(s.cli.run("COUNT").back(), "Rekordów: 2.");
  s.run("GO 2");
  // The marked record stays current, so the RECALL that follows acts on the same record 2.
  EXPECT_TRUE(contains(s.run("DELETE"), "Usunięte rekordy DZ (1): 2."));
  EXPECT_TRUE(contains(s.run("RECALL"), "Przywrócone rekordy DZ (1): 2."));
  // PACK and REINDEX refuse a shared table, so it is opened again, this time exclusively.
  EXPECT_TRUE(contains(s.run("USE DZ EXCLUSIVE"), "na wyłączność."));
  // MAG is the one record still marked at this point, so two remain.
  EXPECT_TRUE(contains(s.run("PACK"), "Tabela spakowana, rekordów: 2."));
  EXPECT_TRUE(contains(s.run("REINDEX"), "Indeksy odbudowane: 2."));
  s.run("SET ORDER TO 1");
  // KSI stands before the removed record and keeps its number; finding it shows that the rebuilt
  // index works.
  EXPECT_TRUE(contains(s.run("SEEK \"KSI\""), "Znaleziono: rekord 2"));
  EXPECT_TRUE(s.prompts.messages().empty());
}

#ifndef _WIN32
// Plays another station: does `work` in a process of its own, sends back its one-byte answer and
// keeps the tables open until told to go.
class OtherStation {
 public:
  template <class Work>
  OtherStation(const std::string& dir, Work work) {
    // Both pipes must exist before fork(), so that parent and child inherit the same ends.
    EXPECT_EQ(pipe(to_child_), 0);
    EXPECT_EQ(pipe(to_parent_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      // The child builds a station of its own, so it opens the tables in its own process and
      // shares no handle with the parent's station.
      Station c(dir);
      char b = work(c);
      (void)!write(to_parent_[1], &b, 1);
      // Waiting here keeps the station alive, and with it the open tables and the record locks,
      // while the parent makes its checks.
      char go = 0;
      (void)!read(to_child_[0], &go, 1);
      // _exit() ends the child at once: it must not return into the test body, nor run the exit
      // handlers of the test program it was copied from.
      _exit(0);
    }
  }
  // Blocks until the child has finished its work, so it also puts the two processes in order.
  char answer() {
    char b = 0;
    EXPECT_EQ(read(to_parent_[0], &b, 1), 1);
    return b;
  }
  void go() { (void)!write(to_child_[1], "x", 1); }
  // Releases the child and waits for it to end, so that no process stays behind. The child reads a
  // single byte; a further one stays in the pipe, whose read end the parent holds too, so writing
  // it raises no SIGPIPE.
  ~OtherStation() {
    go();
    go();
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  // Index 0 is the end for reading, index 1 the end for writing.
  int to_child_[2], to_parent_[2];
  pid_t pid_ = -1;
};
#endif  // _WIN32

TEST_F(ConsoleTest, ReplaceForReportsTheRecordsAnotherStationHolds) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  OtherStation other(dir.str(), [](Station& c) {
    // The lock has to be held when the answer is sent: 'L' says that record 2 is locked, 'F' that
    // a step failed.
    return c.access.open_dbc("IRV", "DZIALY", "S", "DZ") && c.access.go(2) && c.access.rec_lock() ? 'L' : 'F';
  });
  // Without this wait REPLACE could run before the lock is taken and change all three records.
  ASSERT_EQ(other.answer(), 'L');
  Station s(dir.str());
  s.run("USE DZ");
  // The condition is true for every record, so record 2 can be left out for no reason but the
  // lock. The command must go on to record 3.
  const std::string out = s.run("REPLACE nazwa WITH \"Nowa\" FOR .T.");
  EXPECT_TRUE(contains(out, "Zmienione rekordy DZ (2): 1, 3.")) << out;
  EXPECT_TRUE(contains(out, "Nie zmieniono rekordów (1), zajętych przez inne stanowisko albo niedostępnych: 2."))
      << out;
  // The held record can still be read and has its old name.
  EXPECT_EQ(s.cli.run("LIST trim(nazwa)").at(2), "     2 Księgowość");
  EXPECT_TRUE(s.prompts.messages().empty());
  EXPECT_FALSE(s.end.ended());
#endif
}

TEST_F(ConsoleTest, AReplaceIsSeenAtOnceByAnotherStation) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  Station s(dir.str());
  s.run("USE DZ ORDER 1");
  ASSERT_TRUE(contains(s.run("REPLACE nazwa WITH \"Kadry\" FOR kod = \"KSI\""), "Zmienione rekordy DZ (1): 2."));
  // The other station opens the table while this one still has it open, shared.
  OtherStation other(dir.str(), [](Station& c) {
    // The search runs over order 2, the index by name, so it succeeds only if the change reached
    // the index as well as the record.
    if (!c.access.open_dbc("IRV", "DZIALY", "S", "DZ") || !c.access.set_order(2) || !c.access.seek("Kadry")) return 'N';
    // Field 0 is the code: 'Y' means that the key led to the right record, 'W' that it led to
    // another.
    return c.access.table()->current().text(0) == "KSI" ? 'Y' : 'W';
  });
  EXPECT_EQ(other.answer(), 'Y');
  // And the other way round: a change made there is read here without reopening.
  OtherStation writer(dir.str(), [](Station& c) {
    return c.access.open_dbc("IRV", "DZIALY", "S", "DZ") && c.access.go(3) &&
                   c.access.replace({{"nazwa", std::string("Hala")}})
               ? 'W'
               : 'F';
  });
  // The change must be complete before this station reads.
  ASSERT_EQ(writer.answer(), 'W');
  // The new search moves to record 3, which the other process has just rewritten.
  EXPECT_TRUE(contains(s.run("SEEK \"MAG\""), "rekord 3"));
  EXPECT_EQ(s.cli.run("? trim(nazwa)").back(), "Hala");
#endif
}

TEST_F(ConsoleTest, ALongListGoesInStepsAndCanBeStopped) {
  {
    Station s(dir.str());
    // Filled through a station of its own inside a block, so this exclusive opening ends before
    // the shared one below.
    ASSERT_TRUE(s.access.open_dbc("IRV", "DZIALY", "E", "DZ"));
    std::vector<data::Record> recs;
    for (int i = 0; i < 2000; ++i) {
      data::Record r(s.access.table()->layout_ptr());
      ASSERT_TRUE(r.set("kod", std::string("K") + std::to_string(i)).ok());
      recs.push_back(r);
    }
    ASSERT_TRUE(s.access.table()->append_many(recs).ok());
  }
  Station s(dir.str());
  s.run("USE DZ");
  std::vector<std::string> out;
  // A long command comes back as a job that the caller moves on; run() used elsewhere returns all
  // the lines at once.
  std::unique_ptr<Job> job = s.cli.start("LIST kod", out);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(out.size(), 1u);  // the heading; the records come by steps
  int steps = 0;
  std::size_t before = out.size();
  // step() handles up to the given number of records and returns true once the job is done.
  while (!job->step(out, 100)) {
    ++steps;
    EXPECT_LE(out.size() - before, 100u);
    before = out.size();
  }
  // There are 3 + 2000 = 2003 records: twenty steps of 100 leave work to do, and the twenty-first
  // takes the last 3 and finishes, so it is not counted.
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(out.back(), "Pokazano rekordów: 2003.");
  // A REPLACE stopped during its writes says what it changed and leaves the rest.
  out.clear();
  job = s.cli.start("REPLACE nazwa WITH \"X\" ALL", out);
  ASSERT_NE(job, nullptr);
  // REPLACE first works out every new value: 2003 records take 20 full steps and one of 3. Writing
  // starts after that, which is how a wrong value can be refused with nothing changed.
  for (int i = 0; i < 21; ++i) ASSERT_FALSE(job->step(out, 100));  // 2003 records prepared
  ASSERT_FALSE(job->step(out, 100));                               // 100 written
  job->stop(out);
  // 2003 - 100 = 1903. The line before the last tells what was left, the last one what was
  // changed.
  EXPECT_TRUE(contains(out.at(out.size() - 2), "pozostałych rekordów (1903) nie zmieniono")) << out.at(out.size() - 2);
  EXPECT_TRUE(contains(out.back(), "Zmienione rekordy DZ (100): 1, 2, 3")) << out.back();
  // The 100 records written before the stop keep their new name; stopping does not roll them back.
  EXPECT_EQ(s.cli.run("COUNT FOR nazwa = \"X\"").back(), "Rekordów: 100.");
}

}  // namespace
}  // namespace irv::console

namespace irv::console {
namespace {

// Column positions in characters, not bytes: the names hold Polish letters.
std::size_t col(const std::string& line, const std::string& part) {
  const std::size_t at = line.find(part);
  // A Polish letter takes two bytes in UTF-8, so a byte offset would lie too far right in lines
  // that hold one. Counting the characters before the match gives the column seen on screen.
  return at == std::string::npos ? at : utf8_length(line.substr(0, at));
}

// Every heading stands over its column: text starts where its heading starts, numbers end where
// theirs ends, whether the column is a field named alone, an expression or every field.
TEST_F(ConsoleTest, ListHeadingStandsOverItsColumns) {
  Station s(dir.str());
  s.run("USE BAZA");
  const std::vector<std::string> out = s.cli.run("LIST pozycja, nazwa, wart_pocz * 2, z_dnia NEXT 3");
  // The heading, three records and the closing count.
  ASSERT_EQ(out.size(), 5u);
  const std::string& head = out[0];
  ASSERT_EQ(head.rfind("Rekord POZYCJA", 0), 0u) << head;
  // The heading is at index 0, so record r stands at index r.
  for (int r = 1; r <= 3; ++r) {
    const std::string& line = out[static_cast<std::size_t>(r)];
    const std::string poz = std::to_string(r);
    SCOPED_TRACE(line);
    // The record number equals the position on these cards, so the search includes the name that
    // follows, to find the right one. The added 1 skips the leading blank; both sides are then the
    // column just past the number and past the 7 letters of the heading.
    EXPECT_EQ(col(line, " " + poz + " Środek") + 1 + poz.size(), col(head, "POZYCJA") + 7);
    EXPECT_EQ(col(line, "Środek " + poz), col(head, "NAZWA"));
    const std::string doubled = std::to_string(2000 * r) + ".00";
    // The expression itself is the heading, 13 characters long. For record 2 the value is 2000 * 2
    // = 4000.00, and its last digit must stand under the last character of the heading.
    EXPECT_EQ(col(line, doubled) + doubled.size(), col(head, "WART_POCZ * 2") + 13);
    EXPECT_EQ(col(line, "2023.01.10"), col(head, "Z_DNIA"));
  }
  // The LIST above moved the current record, and NEXT 1 counts from it; without this step the line
  // for card 1 would not be shown.
  s.run("GO TOP");
  const std::vector<std::string> all = s.cli.run("LIST NEXT 1");
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(col(all[1], "Środek 1"), col(all[0], "NAZWA"));
  EXPECT_EQ(col(all[1], "2023.01.10"), col(all[0], "Z_DNIA"));
}

}  // namespace
}  // namespace irv::console
