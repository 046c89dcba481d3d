// A small register for the run's screen tests: a new database in a temporary working folder,
// opened through the access layer as the main window opens it, cards written through the card
// binding, the working month in MIESIAC.MEM and a clock the test sets.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/table_access.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "valuation/card_table.h"
#include "valuation/period.h"

namespace irv::test {

inline Money zl(const char* s) { return Money::parse(s).value(); }

struct RunFixture {
  RunFixture() {
    EXPECT_TRUE(data::create_database(dir.str()).ok());
    ta = std::make_unique<data::TableAccess>(st, handler, prompts, dir.str());
    EXPECT_TRUE(ta->open_all());
  }

  // A card accepted on `accepted` for `value` (gross and depreciable), depreciated from the
  // next month at its own annual rate `rate`.
  void add_card(int pozycja, const char* accepted, const char* value, const char* rate, const std::string& dzial,
                const std::string& krst) {
    Card c;
    c.pozycja = pozycja;
    c.nazwa = "Środek nr " + std::to_string(pozycja);
    c.krst = krst;
    c.dzial = dzial;
    c.numer = "INW/" + std::to_string(pozycja);
    c.konto = "011-0001-000001";
    c.opis_1 = "opis " + std::to_string(pozycja);
    c.opis_2 = "dalej";
    c.z_dnia = Date::parse(accepted).value();
    c.start_ew = c.z_dnia.first_of_month().add_months(1);
    c.start_um = c.start_ew;
    c.wart_pocz = zl(value);
    c.wart_pdum = c.wart_pocz;
    c.stawka = Decimal::parse(rate).value();
    c.status = "A";
    data::DbfTable* baza = ta->table("BAZA");
    CardBinding b(baza->layout());
    data::Record r(baza->layout_ptr());
    for (const data::FieldChange& f : b.all_fields(c)) EXPECT_TRUE(r.set(f.field, f.value).ok()) << f.field;
    EXPECT_TRUE(baza->append(r).ok());
  }

  Card card(int pozycja) {
    data::DbfTable* baza = ta->table("BAZA");
    std::uint32_t recno = 0;
    EXPECT_TRUE(find_card(*baza, pozycja, recno).ok());
    Card c;
    CardBinding b(baza->layout());
    EXPECT_TRUE(load_card(*baza, b, recno, c).ok());
    return c;
  }

  void set_card(int pozycja, const std::function<void(Card&)>& change) {
    data::DbfTable* baza = ta->table("BAZA");
    std::uint32_t recno = 0;
    ASSERT_TRUE(find_card(*baza, pozycja, recno).ok());
    CardBinding b(baza->layout());
    ASSERT_TRUE(update_card(*baza, b, recno, change).ok());
  }

  // The program as started at this working month, MIESIAC.MEM holding it.
  void start_at(int year, int month, bool opened) {
    st.mm_rok = year;
    st.mm_miesiac = month;
    st.mm_rok_rej = opened;
    fix_period_dates(st);
    EXPECT_TRUE(save_mem(MemFile::miesiac, dir.str(), st).ok());
  }

  ProgramState month_file() {
    ProgramState s;
    EXPECT_TRUE(restore_mem(MemFile::miesiac, dir.str(), s).ok());
    return s;
  }

  std::uint32_t count(const char* alias) {
    std::uint32_t n = 0;
    EXPECT_TRUE(ta->table(alias)->live_count(n).ok());
    return n;
  }

  void today(int y, int m, int d) { clock.set(*DateTime::from_parts(y, m, d, 10, 0, 0)); }

  TempDir dir;
  ProgramState st;
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 4, 5, 10, 0, 0)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  std::unique_ptr<data::TableAccess> ta;
};

// Runs a command and answers what it wrote to standard output.
std::string run_output(const std::string& command);

}  // namespace irv::test
