// A small register on real tables for the tests: a new database in a temporary working folder,
// BAZA, KRST, OBROTY and ODPISY opened shared as a station opens them, and helpers that read like
// the scenario ("a class at 10 %", "a card accepted on 15 January for 1 200 zł").
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/repair.h"
#include "engine/dbf_table.h"
#include "support/temp_dir.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"

namespace irv::testing {

class RegisterFixture {
 public:
  RegisterFixture() {
    EXPECT_TRUE(data::create_database(dir.str()).ok());
    open(baza, "BAZA");
    open(krst, "KRST");
    open(obroty, "OBROTY");
    open(odpisy, "ODPISY");
  }

  void open(std::unique_ptr<data::DbfTable>& t, const char* name) {
    data::OpenOptions oo;
    Status s = data::DbfTable::open(data::table_path(dir.str(), name), oo, t);
    ASSERT_TRUE(s.ok()) << s.context() << ": " << s.detail();
  }

  RunTables tables() { return {baza.get(), krst.get(), obroty.get(), odpisy.get()}; }

  // The four tables closed (a repair takes a table alone) and opened again.
  void close() {
    baza.reset();
    krst.reset();
    obroty.reset();
    odpisy.reset();
  }
  void reopen() {
    open(baza, "BAZA");
    open(krst, "KRST");
    open(obroty, "OBROTY");
    open(odpisy, "ODPISY");
  }

  void add_class(const std::string& code, const char* rate) {
    data::Record r(krst->layout_ptr());
    ASSERT_TRUE(r.set("krst", code).ok());
    ASSERT_TRUE(r.set("stawka", Decimal::parse(rate).value()).ok());
    ASSERT_TRUE(krst->append(r).ok());
  }

  std::uint32_t add_card(const Card& c) {
    CardBinding b(baza->layout());
    data::Record r(baza->layout_ptr());
    for (const data::FieldChange& f : b.all_fields(c)) EXPECT_TRUE(r.set(f.field, f.value).ok()) << f.field;
    std::uint32_t recno = 0;
    EXPECT_TRUE(baza->append(r, &recno).ok());
    return recno;
  }

  Card card(int pozycja) {
    std::uint32_t recno = 0;
    EXPECT_TRUE(find_card(*baza, pozycja, recno).ok());
    EXPECT_NE(recno, 0u) << "karta " << pozycja;
    Card c;
    CardBinding b(baza->layout());
    EXPECT_TRUE(load_card(*baza, b, recno, c).ok());
    return c;
  }

  // The program as started with this working month, MIESIAC.MEM holding it.
  ProgramState started_at(int year, int month, bool opened) {
    ProgramState s;
    s.mm_rok = year;
    s.mm_miesiac = month;
    s.mm_rok_rej = opened;
    fix_period_dates(s);
    EXPECT_TRUE(save_mem(MemFile::miesiac, dir.str(), s).ok());
    return s;
  }

  ProgramState month_file() {
    ProgramState s;
    EXPECT_TRUE(restore_mem(MemFile::miesiac, dir.str(), s).ok());
    return s;
  }

  test::TempDir dir;
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
};

// A card accepted on `accepted` with gross and depreciable value `value`, depreciation from the
// next month, in class `krst`.
inline Card accepted_card(int pozycja, const char* accepted, const char* value,
                          const std::string& krst = "491-0000-00") {
  Card c;
  c.pozycja = pozycja;
  c.nazwa = "Środek nr " + std::to_string(pozycja);
  c.krst = krst;
  c.dzial = "ADM";
  c.numer = "INW/" + std::to_string(pozycja);
  c.z_dnia = Date::parse(accepted).value();
  c.start_ew = c.z_dnia.first_of_month().add_months(1);
  c.start_um = c.start_ew;
  c.wart_pocz = Money::parse(value).value();
  c.wart_pdum = c.wart_pocz;
  c.status = "A";
  return c;
}

// A document of `rodzaj` ("ZW", "BO") of card `poz` dated the 10th of the month: a value change of
// `z_w` (gross and depreciable), an opening-balance correction of `umorz_bk`.
inline void append_document(data::DbfTable& t, int poz, const char* rodzaj, int rok, int mies, const char* z_w,
                            const char* umorz_bk = "0") {
  data::Record r(t.layout_ptr());
  ASSERT_TRUE(r.set("pozycja", poz).ok());
  ASSERT_TRUE(r.set("rodzaj", std::string(rodzaj)).ok());
  ASSERT_TRUE(r.set("rok", rok).ok());
  ASSERT_TRUE(r.set("miesiac", mies).ok());
  ASSERT_TRUE(r.set("data", Date::ymd(rok, mies, 10)).ok());
  ASSERT_TRUE(r.set("z_w", Money::parse(z_w).value()).ok());
  ASSERT_TRUE(r.set("z_w_pd", Money::parse(z_w).value()).ok());
  ASSERT_TRUE(r.set("umorz_bk", Money::parse(umorz_bk).value()).ok());
  ASSERT_TRUE(t.append(r).ok());
}

// The repair of every table of the run in folder `d` that does not open soundly, as the program
// offers it (`all`: every table, as after damage met in the middle of the work). REQUIRES: no table
// of the folder open.
inline void repair_damaged(const std::string& d, bool all = false) {
  for (const char* name : {"BAZA", "KRST", "OBROTY", "ODPISY"}) {
    std::unique_ptr<data::DbfTable> t;
    const std::string path = data::table_path(d, name);
    Status s = data::DbfTable::open(path, {}, t);
    if (s.ok()) s = t->validate();
    t.reset();
    if (all || s.cond() == Cond::corrupted) {
      EXPECT_TRUE(data::repair_table_file(path, 4321).ok) << name;
    }
  }
}

#ifndef _WIN32
// Another station in a process of its own on working folder `dir`: it opens the run's four tables
// as a station does, reads the working month from MIESIAC.MEM, computes it and registers it on
// `today`. start() forks it and it waits; go() lets it work and waits for its end.
class OtherStation {
 public:
  OtherStation(std::string dir, Date today) : dir_(std::move(dir)), today_(today) {}
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;
  ~OtherStation() {
    if (pid_ > 0) go();
  }

  void start() {
    ASSERT_EQ(pipe(go_), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(go_[1]);
      char c;
      if (read(go_[0], &c, 1) != 1) _exit(10);
      _exit(registers());
    }
    close(go_[0]);
  }

  // The station's exit code: 0 when it registered the month.
  int go() {
    if (pid_ <= 0) return -1;
    const pid_t kid = pid_;
    pid_ = 0;
    if (write(go_[1], "g", 1) != 1) return -2;
    close(go_[1]);
    int status = 0;
    if (waitpid(kid, &status, 0) != kid || !WIFEXITED(status)) return -3;
    return WEXITSTATUS(status);
  }

  // start() and go(): the month registered by the other station before the caller goes on.
  int registers_month() {
    start();
    return go();
  }

 private:
  int registers() {
    std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
    for (auto [t, name] : {std::pair{&baza, "BAZA"}, {&krst, "KRST"}, {&obroty, "OBROTY"}, {&odpisy, "ODPISY"}})
      if (!data::DbfTable::open(data::table_path(dir_, name), {}, *t).ok()) return 11;
    RunTables t{baza.get(), krst.get(), obroty.get(), odpisy.get()};
    ProgramState st;
    if (!restore_mem(MemFile::miesiac, dir_, st).ok()) return 12;
    fix_period_dates(st);
    DkList list;
    if (!compute_on_tables(t, st, list).ok()) return 13;
    RunClaim claim;
    if (!claim.acquire(dir_).ok()) return 14;
    RunReport rep;
    if (!register_on_tables(t, claim, dir_, st, list, today_, rep).ok()) return 15;
    return rep.outcome == RunReport::Outcome::done ? 0 : 16;
  }

  std::string dir_;
  Date today_;
  pid_t pid_ = 0;
  int go_[2] = {-1, -1};
};
#endif

}  // namespace irv::testing
