// The registration, the year closing and the year reset tell their progress card by card and
// step by step to the end, so that a window or a terminal line keeps moving on a large register.
#include <gtest/gtest.h>

#include <algorithm>

#include "valuation/depreciation_run.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

// Every update as it came.
class Recorder final : public Progress {
 public:
  struct Update {
    std::uint64_t done, total;
    std::string text;
  };
  void update(std::uint64_t done, std::uint64_t total, std::string_view text) override {
    updates.push_back({done, total, std::string(text)});
  }
  // The largest step of `done` between two updates of one text, and whether each text ended at
  // its total without going back.
  std::uint64_t widest_step(const std::string& text, bool& reached_end) const {
    std::uint64_t widest = 0, last = 0, total = 0;
    bool seen = false, back = false;
    for (const Update& u : updates) {
      if (u.text != text) continue;
      if (seen) widest = std::max(widest, u.done > last ? u.done - last : 0);
      back = back || (seen && u.done < last);
      last = u.done;
      total = u.total;
      seen = true;
    }
    reached_end = seen && !back && last == total;
    return widest;
  }
  std::vector<Update> updates;
};

TEST(RunProgress, EveryCardAndEveryStepIsToldUpToTheEnd) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "10.00");
  constexpr int kCards = 1500;
  for (int poz = 1; poz <= kCards; ++poz) reg.add_card(accepted_card(poz, "2023.06.15", "1200.00"));
  for (int m = 1; m <= 3; ++m) {
    OdpisRecord o;
    o.pozycja = m;
    o.rok = 2024;
    o.miesiac = 1;
    o.kwota = zl("10.00");
    ASSERT_TRUE(append_odpis(*reg.odpisy, o).ok());
  }
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  bool ended = false;

  ProgramState s = reg.started_at(2024, 12, true);
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  Recorder registering;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2025, 1, 2), rep, {}, registering).ok());
  ASSERT_EQ(rep.outcome, RunReport::Outcome::done);
  EXPECT_EQ(registering.widest_step("Rejestracja naliczeń", ended), 1u);
  EXPECT_TRUE(ended);
  EXPECT_GE(registering.updates.size(), static_cast<std::size_t>(kCards));

  // From January 2025 of a year not opened, the reset goes back to January 2024.
  Recorder resetting;
  ASSERT_TRUE(reset_year_on_tables(t, claim, reg.dir.str(), s, rep, {}, resetting).ok());
  EXPECT_EQ(resetting.widest_step("Zerowanie roku", ended), 1u);
  EXPECT_TRUE(ended);
  EXPECT_GE(resetting.updates.size(), static_cast<std::size_t>(kCards));
  EXPECT_EQ(rep.odpisy_deleted, kCards + 3);  // December 2024's and the three of January
  EXPECT_EQ(resetting.widest_step("Zerowanie roku: usuwanie odpisów", ended), 1u);

  s = reg.started_at(2025, 1, false);
  Recorder closing;
  ASSERT_TRUE(close_year_on_tables(t, claim, reg.dir.str(), s, rep, {}, closing).ok());
  ASSERT_EQ(rep.outcome, RunReport::Outcome::done);
  EXPECT_EQ(closing.widest_step("Zamknięcie roku", ended), 1u);
  EXPECT_TRUE(ended);
  EXPECT_GE(closing.updates.size(), static_cast<std::size_t>(kCards));
}

}  // namespace
}  // namespace irv::testing
