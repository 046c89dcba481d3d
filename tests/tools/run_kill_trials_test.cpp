// irvtool register (with the year closing in January) and irvtool reset-year killed with every
// change of a file of a small register, and with changes drawn at random of a larger one. After each
// kill the next start (irvtool repair for a table the kill left damaged, then the same command
// again) must leave the register exactly as one or two whole runs leave it: no card booked twice,
// none without its write-off, none left out, and no journal left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/installation.h"
#include "common/money.h"
#include "data/database.h"
#include "engine/dbf_table.h"
#include "support/register_snapshot.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "valuation/card_table.h"

namespace {

namespace fs = std::filesystem;
using irv::test::CommandRun;
using irv::test::TempDir;

std::string q(const fs::path& p) { return irv::test::shell_quoted(p.string()); }
std::string tool() { return irv::test::shell_quoted(IRVTOOL_PATH); }
CommandRun run(const std::string& cmd) { return irv::test::run_command(cmd, true); }

using Snapshot = irv::test::RegisterSnapshot;
using irv::test::copy_folder;

Snapshot snapshot(const fs::path& dir) { return irv::test::register_snapshot(dir); }

// A demo register kept for `months` months, with changes pending in the working month on some
// cards and value changes and corrections dated in the next month on others, so that the
// preparation of the new month has work to do. `withdrawn_in`: a year before the working one in
// which some cards were withdrawn, keeping their write-offs of it (0: none).
void make_register(const fs::path& dir, int cards, int months, int next_rok, int next_miesiac, int withdrawn_in = 0) {
  ASSERT_EQ(
      run(tool() + " demo " + q(dir) + " --cards " + std::to_string(cards) + " --months " + std::to_string(months))
          .status,
      0);
  using namespace irv;
  std::unique_ptr<data::DbfTable> baza, obroty;
  ASSERT_TRUE(data::DbfTable::open(data::table_path(dir.string(), "BAZA"), {}, baza).ok());
  ASSERT_TRUE(data::DbfTable::open(data::table_path(dir.string(), "OBROTY"), {}, obroty).ok());
  CardBinding b(baza->layout());
  std::uint32_t n = 0;
  ASSERT_TRUE(baza->raw_count(n).ok());
  for (std::uint32_t recno = 1; recno <= n; ++recno) {
    Card c;
    ASSERT_TRUE(load_card(*baza, b, recno, c).ok());
    if (recno % 5 == 0) {
      ASSERT_TRUE(update_card(*baza, b, recno, [](Card& k) { k.z_w += Money::from_grosze(12345); }).ok());
    }
    if (withdrawn_in != 0 && recno % 4 == 1) {
      ASSERT_TRUE(update_card(*baza, b, recno, [&](Card& k) {
                    k.do_dnia = Date::ymd(withdrawn_in, 11, 10);
                    k.umorz = Money::from_grosze(98765);
                    k.wartosc_bo = k.umorz_bo = Money();
                  }).ok());
    }
    if (recno % 7 == 0) {
      data::Record r(obroty->layout_ptr());
      ASSERT_TRUE(r.set("pozycja", c.pozycja).ok());
      ASSERT_TRUE(r.set("rodzaj", std::string(recno % 2 ? "ZW" : "BO")).ok());
      ASSERT_TRUE(r.set("rok", next_rok).ok());
      ASSERT_TRUE(r.set("miesiac", next_miesiac).ok());
      ASSERT_TRUE(r.set("data", Date::ymd(next_rok, next_miesiac, 3)).ok());
      ASSERT_TRUE(r.set("z_w", Money::from_grosze(50000)).ok());
      ASSERT_TRUE(r.set("z_w_pd", Money::from_grosze(50000)).ok());
      ASSERT_TRUE(r.set("umorz_bk", Money::from_grosze(700)).ok());
      ASSERT_TRUE(obroty->append(r).ok());
    }
  }
  ASSERT_TRUE(baza->flush().ok());
  ASSERT_TRUE(obroty->flush().ok());
}

class KillTrials {
 public:
  KillTrials(const fs::path& start, std::string command, int whole_runs) : start_(start), command_(std::move(command)) {
    // What one and two whole runs leave.
    for (int k = 1; k <= whole_runs; ++k) {
      const fs::path ref = work_.path() / ("ref" + std::to_string(k));
      copy_folder(k == 1 ? start_ : work_.path() / ("ref" + std::to_string(k - 1)), ref);
      const CommandRun r = run(tool() + " " + command_ + " " + q(ref) + " --yes");
      EXPECT_EQ(r.status, 0) << r.out;
      refs_.push_back(snapshot(ref));
      EXPECT_TRUE(refs_.back().journals.empty());
    }
  }

  // The changes of a file one whole run makes.
  int changes() {
    int lo = 1, hi = 1;  // the first kill point that the run outlives lies in (lo, hi]
    while (kill_at(hi).status != 0) {
      lo = hi;
      hi *= 2;
    }
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      (kill_at(mid).status == 0 ? hi : lo) = mid;
    }
    return lo;
  }

  // Killed right before change `n`, then the next start: the same command again, which must find
  // every table sound (a kill never leaves one for the repair: counted, and the trial goes on with
  // irvtool repair so that the rest is still judged); false when the run was not killed.
  // `tamper`: done to the folder after the kill, before the next start.
  bool trial(int n, const std::function<void(const fs::path&)>& tamper = {}) {
    const CommandRun killed = kill_at(n);
    if (killed.status == 0) return false;
    EXPECT_EQ(killed.status, 137) << "zmiana " << n << ": " << killed.out;
    if (tamper) tamper(trial_dir());
    CommandRun again = run(tool() + " " + command_ + " " + q(trial_dir()) + " --yes");
    if (again.status != 0) {
      ++needed_repair_;
      ADD_FAILURE() << command_ << " zabity przed zmianą " << n << ": następne uruchomienie odmówiło\n" << again.out;
      const CommandRun repaired = run(tool() + " repair " + q(trial_dir()));
      EXPECT_EQ(repaired.status, 0) << "zmiana " << n << ": " << repaired.out;
      again = run(tool() + " " + command_ + " " + q(trial_dir()) + " --yes");
    }
    EXPECT_EQ(again.status, 0) << "zmiana " << n << ": " << again.out;
    const Snapshot got = snapshot(trial_dir());
    const bool whole = std::find(refs_.begin(), refs_.end(), got) != refs_.end();
    EXPECT_TRUE(whole) << command_ << " zabity przed zmianą " << n << ": stan nie jest stanem po całych przebiegach ("
                       << got.baza.size() << " kart, " << got.odpisy.size()
                       << " odpisów, dzienniki: " << got.journals.size() << ")\n"
                       << again.out;
    ++trials_;
    return true;
  }

  int trials() const { return trials_; }
  int needed_repair() const { return needed_repair_; }

 private:
  fs::path trial_dir() const { return work_.path() / "trial"; }
  CommandRun kill_at(int n) {
    copy_folder(start_, trial_dir());
    return run("IRV_KILL_AT=" + std::to_string(n) + " " + tool() + " " + command_ + " " + q(trial_dir()) + " --yes");
  }

  fs::path start_;
  std::string command_;
  TempDir work_;
  std::vector<Snapshot> refs_;
  int trials_ = 0;
  int needed_repair_ = 0;
};

using Clock = std::chrono::steady_clock;

// Every change of a small register, then `random_points` changes of a larger one drawn with a
// fixed seed. Returns the number of trials.
int every_then_random(const std::string& command, int months, int next_rok, int next_miesiac, int whole_runs,
                      int random_points, int withdrawn_in = 0) {
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  int trials = 0, repairs = 0;
  {
    TempDir small;
    make_register(small.path() / "db", 12, months, next_rok, next_miesiac, withdrawn_in);
    KillTrials k(small.path() / "db", command, whole_runs);
    for (int n = 1; k.trial(n); ++n) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "za długo: " << command << ", zmiana " << n;
        break;
      }
    }
    trials += k.trials();
    repairs += k.needed_repair();
    EXPECT_GT(k.trials(), 10) << command;
  }
  {
    TempDir large;
    make_register(large.path() / "db", 300, months, next_rok, next_miesiac, withdrawn_in);
    KillTrials k(large.path() / "db", command, whole_runs);
    const int total = k.changes();
    std::mt19937 rng(20241225);
    std::uniform_int_distribution<int> at(1, total);
    for (int i = 0; i < random_points && Clock::now() < deadline; ++i) EXPECT_TRUE(k.trial(at(rng))) << command;
    trials += k.trials();
    repairs += k.needed_repair();
  }
  std::cout << "irvtool " << command << ": kills that left a table for the repair: " << repairs << "\n";
  EXPECT_EQ(repairs, 0) << command;
  return trials;
}

TEST(RunKillTrials, RegistrationKilledAtAnyChangeIsUndoneOrFinishedAtTheNextStart) {
  IRV_LINUX_ONLY("irvtool zabijany w procesach potomnych");
  // Kept for four months of 2023: May is registered, June's documents prepare the cards.
  const int trials = every_then_random("register", 4, 2023, 6, 2, 40);
  std::cout << "irvtool register kill trials: " << trials << "\n";
}

// A registration killed at every change of a small register, its journal NALICZ.JRN then removed
// by hand or damaged and given its way out (irvtool verify --rebuild-journal): the next
// registration still books every card once, as one or two whole runs leave the register.
TEST(RunKillTrials, RegistrationWhoseJournalIsRemovedOrDamagedAfterAKillBooksEveryCardOnce) {
  IRV_LINUX_ONLY("irvtool zabijany w procesach potomnych");
  TempDir small, start;
  ASSERT_TRUE(
      irv::write_installation(start.str(), irv::make_installation("Firma", "Adres", "Miasto", "0", "ABCD", "")).ok());
  make_register(small.path() / "db", 12, 4, 2023, 6);
  KillTrials k(small.path() / "db", "register", 2);
  int removed = 0, damaged = 0;
  for (int n = 1;; ++n) {
    const bool by_hand = n % 2 == 1;
    const bool killed = k.trial(n, [&](const fs::path& dir) {
      if (!fs::exists(dir / "NALICZ.JRN")) return;
      if (by_hand) {
        fs::remove(dir / "NALICZ.JRN");
        ++removed;
        return;
      }
      std::ofstream(dir / "NALICZ.JRN", std::ios::binary | std::ios::trunc) << "KELMOR-JRN 1\noperacja rej";
      const CommandRun way_out = irv::test::run_command("cd " + q(start.path()) + " && printf 'ABCD\\n' | " + tool() +
                                                        " verify " + q(dir) + " --rebuild-journal");
      EXPECT_EQ(way_out.status, 0) << "zmiana " << n << ": " << way_out.out;
      EXPECT_NE(way_out.out.find("NALICZ.JRN: USZKODZONY"), std::string::npos) << way_out.out;
      ++damaged;
    });
    if (!killed) break;
  }
  EXPECT_GT(removed, 5);
  EXPECT_GT(damaged, 5);
  std::cout << "irvtool register kill trials with the journal removed: " << removed << ", damaged: " << damaged << "\n";
}

TEST(RunKillTrials, YearClosingKilledAtAnyChangeIsFinishedAtTheNextStart) {
  IRV_LINUX_ONLY("irvtool zabijany w procesach potomnych");
  // Kept for twelve months: January 2024 of a year not opened; the run closes 2023 first, then
  // registers January with February's documents.
  const int trials = every_then_random("register", 12, 2024, 2, 2, 30);
  std::cout << "irvtool register (year closing) kill trials: " << trials << "\n";
}

TEST(RunKillTrials, YearResetKilledAtAnyChangeIsFinishedAtTheNextStart) {
  IRV_LINUX_ONLY("irvtool zabijany w procesach potomnych");
  // Kept for three months of 2023: the reset goes back to January 2023 (every write-off of the
  // year deleted one by one, so a few months give plenty of changes). A quarter of the cards were
  // withdrawn in 2022 and keep their write-offs of it: the reset run again from January leaves
  // them as the first run does.
  const int trials = every_then_random("reset-year", 3, 2023, 1, 1, 30, 2022);
  std::cout << "irvtool reset-year kill trials: " << trials << "\n";
}

}  // namespace
