// The registration with the power cut at every change of a file (the writes not yet forced dropped,
// or torn at sectors): the next start (the repair of a table left damaged, then the run's settling)
// leaves the register as one or two whole registrations leave it; and a registration that reported
// itself done loses nothing to a cut right after it.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <iostream>

#include "data/power_loss_env.h"
#include "data/repair.h"
#include "support/register_snapshot.h"
#include "support/run_command.h"
#include "valuation/depreciation_run.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

namespace fs = std::filesystem;
using test::RegisterSnapshot;

// A station's four tables, opened through `env`.
struct Station {
  Status open(const std::string& d, data::Env* env) {
    data::OpenOptions oo;
    oo.env = env;
    for (auto [name, t] : {std::pair{"BAZA", &baza}, {"KRST", &krst}, {"OBROTY", &obroty}, {"ODPISY", &odpisy}}) {
      Status s = data::DbfTable::open(data::table_path(d, name), oo, *t);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
};

// What the window does: the claim, whatever is left settled, the month computed and registered.
Status register_month(const std::string& d, data::Env* env) {
  Station station;
  Status s = station.open(d, env);
  if (!s.ok()) return s;
  RunTables t{station.baza.get(), station.krst.get(), station.obroty.get(), station.odpisy.get(), nullptr, env};
  ProgramState st;
  if (!(s = restore_mem(MemFile::miesiac, d, st)).ok()) return s;
  fix_period_dates(st);
  RunClaim claim;
  if (!(s = claim.acquire(d)).ok()) return s;
  RunReport rep;
  if (!(s = settle_run(t, claim, d, st, rep)).ok()) return s;
  DkList list;
  if (!(s = compute_on_tables(t, st, list)).ok()) return s;
  if (!(s = register_on_tables(t, claim, d, st, list, Date::ymd(2030, 1, 1), rep)).ok()) return s;
  if (rep.outcome != RunReport::Outcome::done) return Status::Error(Cond::invalid_argument, "rejestracja", rep.message);
  return Status::Ok();
}

// The next start after the cut: the damage found on opening repaired, then the run; damage the
// run meets only as it reads (a torn index page that agrees with itself but points beyond the
// table) gets the error handler's reaction, the repair and a new start.
Status next_start(const std::string& d) {
  repair_damaged(d);
  Status s = register_month(d, nullptr);
  if (s.cond() != Cond::corrupted) return s;
  repair_damaged(d, true);
  return register_month(d, nullptr);
}

// March 2024: cards booked for the month, one of them its last write-off, a change pending on one
// card, and documents of April that the preparation folds in.
class PowerCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    reg_.add_class("491-0000-00", "10.00");
    for (int poz = 1; poz <= 8; ++poz) {
      Card c = accepted_card(poz, "2023.06.15", poz == 8 ? "900.00" : "1200.00");
      if (poz == 2) c.z_w = zl("30.00");
      if (poz == 5) c.umorz = zl("1195.00");  // 5,00 zł left: its last write-off
      reg_.add_card(c);
    }
    append_doc("ZW", 3);
    append_doc("BO", 4);
    reg_.started_at(2024, 3, true);
    reg_.baza.reset();
    reg_.krst.reset();
    reg_.obroty.reset();
    reg_.odpisy.reset();
    start_ = reg_.dir.path();
    for (int k = 1; k <= 2; ++k) {
      const fs::path ref = work_.path() / ("ref" + std::to_string(k));
      test::copy_folder(k == 1 ? start_ : refs_dir(k - 1), ref);
      const Status s = register_month(ref.string(), nullptr);
      EXPECT_TRUE(s.ok()) << s.detail();
      refs_.push_back(test::register_snapshot(ref));
    }
  }
  fs::path refs_dir(int k) const { return work_.path() / ("ref" + std::to_string(k)); }
  fs::path trial() const { return work_.path() / "trial"; }

  void append_doc(const char* rodzaj, int poz) {
    data::Record r(reg_.obroty->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", poz).ok());
    ASSERT_TRUE(r.set("rodzaj", std::string(rodzaj)).ok());
    ASSERT_TRUE(r.set("rok", 2024).ok());
    ASSERT_TRUE(r.set("miesiac", 4).ok());
    ASSERT_TRUE(r.set("data", Date::ymd(2024, 4, 5)).ok());
    ASSERT_TRUE(r.set("z_w", zl("120.00")).ok());
    ASSERT_TRUE(r.set("umorz_bk", zl("7.00")).ok());
    ASSERT_TRUE(reg_.obroty->append(r).ok());
  }

  // A child process registers through a power-loss layer that cuts at change `n` (after the
  // registration, at the first change after it, when `after_done`). Its exit status.
  int cut(int n, bool torn, bool after_done) {
#ifdef _WIN32
    (void)n, (void)torn, (void)after_done;
    return -1;
#else
    test::copy_folder(start_, trial());
    const std::string d = trial().string();
    const pid_t kid = fork();
    if (kid == 0) {
      test::PowerLossEnv env;
      env.cut_at(after_done ? 0 : n, torn, static_cast<unsigned>(n));
      if (!register_month(d, &env).ok()) _exit(12);
      if (!after_done) _exit(0);
      // Any change now cuts the power: a write to KRST through the same layer.
      env.cut_at(1, torn, static_cast<unsigned>(n));
      std::unique_ptr<data::DbfTable> krst;
      data::OpenOptions oo;
      oo.env = &env;
      if (data::DbfTable::open(data::table_path(d, "KRST"), oo, krst).ok()) {
        data::Record r(krst->layout_ptr());
        krst->append(r).ignore();
      }
      _exit(13);
    }
    int status = 0;
    waitpid(kid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  }

  RegisterFixture reg_;
  test::TempDir work_;
  fs::path start_;
  std::vector<RegisterSnapshot> refs_;
};

TEST_F(PowerCuts, AtEveryChangeOfARegistrationTheNextStartLeavesOneOrTwoWholeRegistrations) {
  IRV_LINUX_ONLY("stanowisko w procesie potomnym z fork()");
  int trials = 0;
  for (int n = 1; n < 2000; ++n) {
    const bool torn = n % 2 == 1;
    const int status = cut(n, torn, false);
    if (status == 0) break;  // the registration outlived the cut
    ASSERT_EQ(status, data::FaultEnv::kKilledExit) << "zmiana " << n;
    ++trials;
    const Status s = next_start(trial().string());
    EXPECT_TRUE(s.ok()) << "zmiana " << n << ": " << s.context() << ": " << s.detail();
    const RegisterSnapshot got = test::register_snapshot(trial());
    EXPECT_TRUE(std::find(refs_.begin(), refs_.end(), got) != refs_.end())
        << "prąd odcięty przed zmianą " << n << (torn ? " (zapisy rozdarte)" : "") << ": " << got.odpisy.size()
        << " odpisów, dzienniki: " << got.journals.size();
  }
  EXPECT_GT(trials, 10);
  std::cout << "registration power cuts: " << trials << "\n";
}

TEST_F(PowerCuts, ARegistrationReportedDoneKeepsEverythingThroughACutRightAfterIt) {
  IRV_LINUX_ONLY("stanowisko w procesie potomnym z fork()");
  for (bool torn : {false, true}) {
    SCOPED_TRACE(torn);
    ASSERT_EQ(cut(1, torn, true), data::FaultEnv::kKilledExit);
    EXPECT_EQ(test::register_snapshot(trial()), refs_[0]);  // nothing to settle, nothing lost
  }
}

}  // namespace
}  // namespace irv::testing
