// A table damaged while the monthly run's window is open, or before a document is registered,
// reaches the one error handler as the same damage found anywhere else would: the repair is
// started and the program ends; nothing is half booked.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/clock.h"
#include "common/program_end.h"
#include "data/err_handle.h"
#include "data/table_access.h"
#include "documents/numbering.h"
#include "documents/operations.h"
#include "support/scripted_prompts.h"
#include "valuation/depreciation_run.h"
#include "valuation/register_fixture.h"

namespace irv::testing {
namespace {

// A station with the register's tables open through the access layer, the repair recorded.
struct Station {
  explicit Station(const std::string& dir) : access(st, handler, prompts, dir) {
    handler.env().repair = [this](std::string_view text) { repaired.emplace_back(text); };
  }
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 4, 2, 9, 0, 0)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  data::TableAccess access;
  std::vector<std::string> repaired;
};

// The header's record count of a table file raised by one: the file no longer agrees with it.
void damage_header(const std::string& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.good()) << path;
  unsigned char b[4];
  f.seekg(4);
  f.read(reinterpret_cast<char*>(b), 4);
  std::uint32_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  ++n;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(n >> (8 * i));
  f.seekp(4);
  f.write(reinterpret_cast<const char*>(b), 4);
}

std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Two cards due a write-off in March; the tables closed again so that only the station has them.
std::string march_register(RegisterFixture& reg) {
  reg.add_class("491-0000-00", "10.00");
  reg.add_card(accepted_card(1, "2024.01.15", "1200.00"));
  reg.add_card(accepted_card(2, "2024.01.20", "2400.00"));
  reg.started_at(2024, 3, true);
  for (auto* t : {&reg.baza, &reg.krst, &reg.obroty, &reg.odpisy}) t->reset();
  return reg.dir.str();
}

TEST(RunConditions, ATableDamagedBeforeTheRegistrationEndsTheProgramWithNothingBooked) {
  for (const char* damaged : {"BAZA", "ODPISY", "OBROTY"}) {
    SCOPED_TRACE(damaged);
    RegisterFixture reg;
    const std::string dir = march_register(reg);
    Station station(dir);
    ASSERT_TRUE(station.access.open_all());
    ProgramState st = reg.month_file();
    RunTables t = run_tables(station.access);
    ASSERT_EQ(t.conditions, &station.access);
    DkList list;
    ASSERT_TRUE(compute_on_tables(t, st, list).ok());
    ASSERT_EQ(list.size(), 2u);
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(dir).ok());

    const std::string baza_before = file_bytes(data::table_path(dir, "BAZA"));
    const std::string odpisy_before = file_bytes(data::table_path(dir, "ODPISY"));
    damage_header(data::table_path(dir, damaged));
    RunReport report;
    Status s = register_on_tables(t, claim, dir, st, list, Date::ymd(2024, 4, 2), report);

    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.was_handed_over());
    // The handler's reaction to damage: the repair of that table, the closing message, the end.
    ASSERT_EQ(station.repaired.size(), 1u);
    EXPECT_NE(station.repaired[0].find(std::string(damaged) + ".DBF'"), std::string::npos) << station.repaired[0];
    EXPECT_TRUE(station.prompts.has_message(data::kMsgClosing));
    EXPECT_TRUE(station.end.ended());
    // Nothing booked: the month stays, and of the tables only the damaged header differs.
    EXPECT_EQ(reg.month_file().mm_miesiac, 3);
    if (std::string(damaged) != "BAZA") {
      EXPECT_EQ(file_bytes(data::table_path(dir, "BAZA")), baza_before);
    }
    if (std::string(damaged) != "ODPISY") {
      EXPECT_EQ(file_bytes(data::table_path(dir, "ODPISY")), odpisy_before);
    }
  }
}

TEST(RunConditions, WithoutAHandlerTheStatusComesBackUnhandled) {
  RegisterFixture reg;
  const std::string dir = march_register(reg);
  reg.open(reg.baza, "BAZA");
  reg.open(reg.krst, "KRST");
  reg.open(reg.obroty, "OBROTY");
  reg.open(reg.odpisy, "ODPISY");
  ProgramState st = reg.month_file();
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, st, list).ok());
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(dir).ok());
  damage_header(data::table_path(dir, "ODPISY"));
  RunReport report;
  Status s = register_on_tables(t, claim, dir, st, list, Date::ymd(2024, 4, 2), report);
  EXPECT_EQ(s.cond(), Cond::corrupted);
  EXPECT_FALSE(s.was_handed_over());
  EXPECT_EQ(reg.card(1).umorz, Money());
}

TEST(RunConditions, ADocumentOnADamagedHistoryDrawsNoNumberAndChangesNoCard) {
  RegisterFixture reg;
  const std::string dir = march_register(reg);
  Station station(dir);
  ASSERT_TRUE(station.access.open_all());
  ProgramState st = reg.month_file();
  load_numbering(dir, st).ignore();  // no NUM_PAR.MEM yet: the counters start at 0
  const int wz_before = doc_counter(st, DocKind::wz);
  const std::string baza_before = file_bytes(data::table_path(dir, "BAZA"));
  damage_header(data::table_path(dir, "OBROTY"));

  DocumentPlace place{station.access.table(data::baza::kAlias),
                      station.access.table(data::obroty::kAlias),
                      dir,
                      &st,
                      Date::ymd(2024, 3, 20),
                      LockRetry{2, 5},
                      &station.access};
  DocumentInput in;
  in.shown = accepted_card(1, "2024.01.15", "1200.00");
  in.data = Date::ymd(2024, 3, 20);
  in.podstawa = "Likwidacja";
  OperationRecord op;
  Status s = register_wz(place, in, op);
  EXPECT_TRUE(s.was_handed_over());
  ASSERT_EQ(station.repaired.size(), 1u);
  EXPECT_NE(station.repaired[0].find("OBROTY.DBF'"), std::string::npos);
  EXPECT_TRUE(station.end.ended());
  EXPECT_EQ(doc_counter(st, DocKind::wz), wz_before);
  EXPECT_EQ(file_bytes(data::table_path(dir, "BAZA")), baza_before);
}

}  // namespace
}  // namespace irv::testing
