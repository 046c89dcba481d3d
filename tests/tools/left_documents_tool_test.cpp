// irvtool commands that write the working folder take back, as the program's start does, the
// documents a station killed in their middle left half made.
#include <gtest/gtest.h>

#include <filesystem>

#include "documents/killed_document.h"
#include "support/run_command.h"

namespace irv::testing {
namespace {

namespace fs = std::filesystem;

TEST(LeftDocumentsTool, RepairTakesBackADocumentKilledMidway) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#else
  KilledDocumentFolders f;
  const fs::path &start = f.start, &trial = f.trial;
  ASSERT_TRUE(f.kill_zw(true));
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
