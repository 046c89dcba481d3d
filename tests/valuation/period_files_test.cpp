// "Zapisz" of the working parameters beside other stations: it is refused, with nothing written,
// while another station runs the month, while a run cut short waits to be settled, and when the
// month in MIESIAC.MEM is no longer the one this station loaded; alone it writes as always.
#include "valuation/period_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "common/settings_files.h"
#include "valuation/depreciation_run.h"
#include "valuation/preparation_journal.h"
#include "valuation/register_fixture.h"
#include "valuation/run_journal.h"

namespace irv::testing {
namespace {

ProgramState month_of(int year, int month, bool opened) {
  ProgramState s;
  s.mm_rok = year;
  s.mm_miesiac = month;
  s.mm_rok_rej = opened;
  fix_period_dates(s);
  return s;
}

// This station as "Parametry pracy" left it when it opened: the month and the employee register
// loaded from the working folder's files.
ProgramState station_opened_at(const std::string& dir, int year, int month, bool opened) {
  ProgramState s = month_of(year, month, opened);
  s.wyp_pth = "/srv/kadry";
  s.wyp_typ = "HEB";
  EXPECT_TRUE(save_mem(MemFile::miesiac, dir, s).ok());
  EXPECT_TRUE(save_mem(MemFile::wyp, dir, s).ok());
  ProgramState loaded;
  EXPECT_TRUE(load_irv_opc(dir, loaded).ok());
  return loaded;
}

std::string bytes_of(const std::string& dir, MemFile f) {
  std::ifstream in(mem_path(f, dir), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SaveWorkingParameters, EveryRefusalLeavesBothFilesAndTheStateAsTheyWere) {
  struct Case {
    const char* what;
    ProgramState loaded;  // the month this station loaded
    std::function<void(const std::string& dir, RunClaim& other)> meanwhile;
    std::string message;
  };
  const Case cases[] = {
      {"another station runs the month", month_of(2024, 3, true),
       [](const std::string& dir, RunClaim& other) { ASSERT_TRUE(other.acquire(dir).ok()); }, kMsgRunBusy},
      {"a booking cut short waits", month_of(2024, 3, true),
       [](const std::string& dir, RunClaim&) {
         RunJournal j;
         j.kind = RunJournalKind::booking;
         j.rok = 2024;
         j.miesiac = 3;
         j.rok_rej = true;
         ASSERT_TRUE(write_run_journal(dir, j).ok());
       },
       kMsgSaveWaitsForRun},
      {"a preparation cut short waits", month_of(2024, 4, true),
       [](const std::string& dir, RunClaim&) {
         PreparationJournal j;
         j.rok = 2024;
         j.miesiac = 4;
         ASSERT_TRUE(write_preparation(dir, j).ok());
       },
       kMsgSaveWaitsForRun},
      {"another station registered the month", month_of(2024, 3, true),
       [](const std::string& dir, RunClaim&) {
         ASSERT_TRUE(save_mem(MemFile::miesiac, dir, month_of(2024, 4, true)).ok());
       },
       "na KWIECIEŃ 2024 -"},
      {"another station reset the year", month_of(2024, 6, true),
       [](const std::string& dir, RunClaim&) {
         ASSERT_TRUE(save_mem(MemFile::miesiac, dir, month_of(2024, 1, true)).ok());
       },
       "na STYCZEŃ 2024 -"},
      {"another station closed the year, same month", month_of(2025, 1, false),
       [](const std::string& dir, RunClaim&) {
         ASSERT_TRUE(save_mem(MemFile::miesiac, dir, month_of(2025, 1, true)).ok());
       },
       "na STYCZEŃ 2025 -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    ProgramState st = station_opened_at(dir.str(), c.loaded.mm_rok, c.loaded.mm_miesiac, c.loaded.mm_rok_rej);
    RunClaim other;
    c.meanwhile(dir.str(), other);
    const std::string miesiac = bytes_of(dir.str(), MemFile::miesiac);
    const std::string wyp = bytes_of(dir.str(), MemFile::wyp);

    // Only the employee register is changed; the month stays as loaded.
    Status io;
    std::optional<std::string> refused =
        save_irv_opc(dir.str(), st, c.loaded.mm_miesiac, c.loaded.mm_rok, "/srv/nowe", "PAQ", io);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find(c.message), std::string::npos) << *refused;
    EXPECT_TRUE(io.ok()) << io.to_string();
    EXPECT_EQ(bytes_of(dir.str(), MemFile::miesiac), miesiac);
    EXPECT_EQ(bytes_of(dir.str(), MemFile::wyp), wyp);
    EXPECT_EQ(st.mm_miesiac, c.loaded.mm_miesiac);
    EXPECT_EQ(st.mm_rok, c.loaded.mm_rok);
    EXPECT_EQ(st.mm_rok_rej, c.loaded.mm_rok_rej);
    EXPECT_EQ(st.wyp_pth, "/srv/kadry");
    EXPECT_EQ(st.wyp_typ, "HEB");
    // The save gave the claim back whatever it answered.
    other.release();
    RunClaim next;
    EXPECT_TRUE(next.acquire(dir.str()).ok());
  }
}

// Station A opens the parameters in March, station B registers March, A saves a new employee
// folder: March stays registered once, April stays the working month, and A, having opened the
// window again, saves the folder over April.
TEST(SaveWorkingParameters, ARegistrationElsewhereIsNotUndoneByAStaleSave) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "10.00");
  reg.add_card(accepted_card(1, "2024.01.15", "1200.00"));
  ProgramState a = station_opened_at(reg.dir.str(), 2024, 3, true);

  ProgramState b = reg.month_file();
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, b, list).ok());
  {
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
    RunReport rep;
    ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), b, list, Date::ymd(2024, 4, 2), rep).ok());
    ASSERT_EQ(rep.outcome, RunReport::Outcome::done) << rep.message;
  }
  const Money booked = reg.card(1).umorz;
  ASSERT_NE(booked, Money());

  Status io;
  std::optional<std::string> refused = save_irv_opc(reg.dir.str(), a, 3, 2024, "/srv/nowe", "HEB", io);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(*refused, month_moved_message(reg.month_file()));
  EXPECT_NE(refused->find("KWIECIEŃ 2024"), std::string::npos) << *refused;
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
  ProgramState wyp;
  ASSERT_TRUE(restore_mem(MemFile::wyp, reg.dir.str(), wyp).ok());
  EXPECT_EQ(wyp.wyp_pth, "/srv/kadry");

  // March cannot be registered again from the month A still holds.
  {
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
    RunReport rep;
    ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), a, list, Date::ymd(2024, 4, 2), rep).ok());
    EXPECT_EQ(rep.outcome, RunReport::Outcome::moved_elsewhere);
  }
  EXPECT_EQ(reg.card(1).umorz, booked);

  ASSERT_TRUE(load_irv_opc(reg.dir.str(), a).ok());
  EXPECT_FALSE(save_irv_opc(reg.dir.str(), a, a.mm_miesiac, a.mm_rok, "/srv/nowe", "HEB", io).has_value());
  ASSERT_TRUE(io.ok()) << io.to_string();
  const ProgramState f = reg.month_file();
  EXPECT_EQ(f.mm_miesiac, 4);
  EXPECT_EQ(f.mm_rok, 2024);
  EXPECT_TRUE(f.mm_rok_rej);
  ASSERT_TRUE(restore_mem(MemFile::wyp, reg.dir.str(), wyp).ok());
  EXPECT_EQ(wyp.wyp_pth, "/srv/nowe");
}

// Alone on the folder the save writes what was typed: the same month with a new register, a month
// set by hand, and over a MIESIAC.MEM that is missing or damaged (written anew).
TEST(SaveWorkingParameters, AloneTheTypedValuesAreWritten) {
  struct Case {
    const char* what;
    int month, year;
    std::function<void(const test::TempDir& dir)> before;
  };
  const Case cases[] = {
      {"the same month", 3, 2024, [](const test::TempDir&) {}},
      {"a month set by hand", 11, 2023, [](const test::TempDir&) {}},
      {"no MIESIAC.MEM", 5, 2024,
       [](const test::TempDir& dir) { std::filesystem::remove(mem_path(MemFile::miesiac, dir.str())); }},
      {"a damaged MIESIAC.MEM", 5, 2024,
       [](const test::TempDir& dir) {
         dir.write_file(mem_file_name(MemFile::miesiac), "\x01\x02 nie to");
         ProgramState probe;
         ASSERT_EQ(restore_mem(MemFile::miesiac, dir.str(), probe).cond(), Cond::bad_format);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    ProgramState st = station_opened_at(dir.str(), 2024, 3, true);
    c.before(dir);
    Status io;
    EXPECT_FALSE(save_irv_opc(dir.str(), st, c.month, c.year, "/srv/nowe", "KRX", io).has_value());
    ASSERT_TRUE(io.ok()) << io.to_string();
    EXPECT_EQ(st.mm_miesiac, c.month);
    EXPECT_EQ(st.mm_rok, c.year);
    ProgramState f;
    ASSERT_TRUE(restore_mem(MemFile::miesiac, dir.str(), f).ok());
    EXPECT_EQ(f.mm_miesiac, c.month);
    EXPECT_EQ(f.mm_rok, c.year);
    EXPECT_TRUE(f.mm_rok_rej);  // as loaded
    ProgramState wyp;
    ASSERT_TRUE(restore_mem(MemFile::wyp, dir.str(), wyp).ok());
    EXPECT_EQ(wyp.wyp_pth, "/srv/nowe");
    EXPECT_EQ(wyp.wyp_typ, "KRX");
    RunClaim next;
    EXPECT_TRUE(next.acquire(dir.str()).ok());  // the claim was given back
  }
}

}  // namespace
}  // namespace irv::testing
