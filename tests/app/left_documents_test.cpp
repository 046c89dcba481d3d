// The start of the program after a station was killed in the middle of a document: the document's
// journal is settled (the document taken back whole) before anyone reads the history, unless
// another station holds the card, which means its document is being registered there now.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "app/startup.h"
#include "app_fakes.h"
#include "common/settings_files.h"
#include "documents/killed_document.h"

namespace irv::test {
namespace {

namespace fs = std::filesystem;
using testing::doc_tables;
using testing::zw_killed_midway;

// May 2024, card 1 with an opening balance to change by a ZW; the working folder is `trial`.
class LeftDocumentsAtStart : public StartFolderTest {
 protected:
  void SetUp() override {
    StartFolderTest::SetUp();
    install();
    state_ = testing::zw_register(start_dir());
    ProgramState prepared;
    prepared.sys_dir = trial_dir().string();
    ASSERT_TRUE(save_mem(MemFile::win_irv, start.str(), prepared).ok());
  }

  fs::path start_dir() const { return work_.path() / "start"; }
  fs::path trial_dir() const { return work_.path() / "trial"; }

  bool run_startup() {
    fs::current_path(start.path());
    AppContext ctx = context();
    Startup s(ctx, ui);
    return s.run();
  }
  std::string told() const {
    std::string out;
    for (const Shown& m : prompts.messages()) out += m.text + "\n";
    return out;
  }

  ScriptedStartupUi ui;
  ProgramState state_;
  TempDir work_;
};

// Killed before the card's write (the record appended) and after it (both written, the journal
// not yet removed): the next start takes the document back and says so.
TEST_F(LeftDocumentsAtStart, ADocumentKilledMidwayIsTakenBackWhenTheProgramStarts) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#endif
  const testing::DocTables absent = doc_tables(start_dir());
  for (bool card_written : {false, true}) {
    SCOPED_TRACE(card_written);
    ASSERT_TRUE(zw_killed_midway(start_dir(), trial_dir(), state_, 1, card_written));
    ASSERT_NE(doc_tables(trial_dir()), absent);
    ASSERT_TRUE(run_startup());
    EXPECT_FALSE(card_journal_pending(trial_dir().string(), 1));
    EXPECT_EQ(doc_tables(trial_dir()), absent);
    EXPECT_NE(told().find("karty poz. 1, przerwane awarią stanowiska przed zakończeniem, zostało wycofane"),
              std::string::npos)
        << told();
  }
}

// Another process holds card 1 (a station registering its document now): the start leaves the
// journal and the tables to it; once that station lets the card go, the next start settles it.
TEST_F(LeftDocumentsAtStart, AJournalOfACardAnotherStationHoldsIsLeftToIt) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#else
  const testing::DocTables absent = doc_tables(start_dir());
  ASSERT_TRUE(zw_killed_midway(start_dir(), trial_dir(), state_, 1, false));
  const testing::DocTables half = doc_tables(trial_dir());
  int held[2], go[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t station = fork();
  if (station == 0) {
    std::unique_ptr<data::DbfTable> baza;
    std::uint32_t recno = 0;
    char c = 0;
    if (!data::DbfTable::open(data::table_path(trial_dir().string(), "BAZA"), {}, baza).ok() ||
        !find_card(*baza, 1, recno).ok() || !baza->lock_record(recno).ok())
      _exit(1);
    if (write(held[1], "x", 1) != 1 || read(go[0], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  ASSERT_TRUE(run_startup());
  EXPECT_TRUE(card_journal_pending(trial_dir().string(), 1));
  EXPECT_EQ(doc_tables(trial_dir()), half);
  EXPECT_EQ(told().find("wycofane"), std::string::npos) << told();
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  waitpid(station, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {held[0], held[1], go[0], go[1]}) close(fd);

  ASSERT_TRUE(run_startup());
  EXPECT_FALSE(card_journal_pending(trial_dir().string(), 1));
  EXPECT_EQ(doc_tables(trial_dir()), absent);
#endif
}

}  // namespace
}  // namespace irv::test
