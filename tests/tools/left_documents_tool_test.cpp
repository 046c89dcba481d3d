// irvtool commands that write the working folder take back, as the program's start does, the
// documents a station killed in their middle left half made.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/killed_document.h"
#include "support/run_command.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

namespace fs = std::filesystem;

TEST(LeftDocumentsTool, RepairTakesBackADocumentKilledMidway) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#else
  test::TempDir work;
  const fs::path start = work.path() / "start", trial = work.path() / "trial";
  ProgramState state;
  {
    RegisterFixture reg;
    reg.add_class("491-0000-00", "12.00");
    Card c1 = accepted_card(1, "2022.03.10", "10000.00");
    c1.wartosc_bo = c1.wart_pd_bo = zl("10000.00");
    c1.umorz_bo = c1.umorz_bopo = zl("2500.00");
    reg.add_card(c1);
    state = reg.started_at(2024, 5, true);
    state.has_user = "ANKA";
    reg.close();
    test::copy_folder(reg.dir.path(), start);
  }
  ASSERT_TRUE(zw_killed_midway(start, trial, state, 1, true));
  const test::CommandRun r = test::run_command(std::string("'") + IRVTOOL_PATH + "' repair '" + trial.string() + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("karty poz. 1, przerwane awarią stanowiska przed zakończeniem, zostało wycofane"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(card_journal_pending(trial.string(), 1));
  EXPECT_EQ(doc_tables(trial), doc_tables(start));
#endif
}

}  // namespace
}  // namespace irv::testing
