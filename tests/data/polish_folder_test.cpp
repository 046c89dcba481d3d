// A working folder whose name has Polish letters, as accountants name them ("Księgowość"): the
// database is made, opened and verified there, and its settings files are written and read.
// On Windows every such path reaches the system only through the UTF-8 path helper of common.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/clock.h"
#include "common/paths.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/employee_table.h"
#include "data/err_handle.h"
#include "data/repair.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "data/wer_struc.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

TEST(PolishFolder, TheDatabaseAndTheSettingsLiveInAFolderWithPolishLetters) {
  test::TempDir d;
  const std::string folder = path_join(utf8_path(d.path()), "Księgowość Żółć");
  ASSERT_TRUE(std::filesystem::create_directory(fs_path(folder)));

  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  MaintEnv m{st, prompts, end, folder, {}, {}, nullptr};
  VerifyResult r = wer_struc(m);
  EXPECT_TRUE(r.version_written);
  EXPECT_TRUE(file_exists(table_path(folder, "BAZA")));
  EXPECT_TRUE(file_exists(find_file_nocase(path_join(folder, "baza.dbf"))));

  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 0, 0)};
  ErrHandle handler{ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  TableAccess access(st, handler, prompts, folder);
  ASSERT_TRUE(access.open_all());
  ASSERT_TRUE(access.select("BAZA"));
  ASSERT_TRUE(access.append({{"pozycja", 1}, {"nazwa", std::string("Łódź, środek trwały")}}));
  access.close_all();

  st.mm_miesiac = 7;
  ASSERT_TRUE(save_mem(MemFile::miesiac, folder, st).ok());
  ProgramState back;
  ASSERT_TRUE(restore_mem(MemFile::miesiac, folder, back).ok());
  EXPECT_EQ(back.mm_miesiac, 7);
}

// The repair's journal is looked for in the working folder at the start; in a folder with Polish
// letters a repair cut short at its last rename must still be finished there, not forgotten.
TEST(PolishFolder, ARepairCutShortIsFinishedAtTheNextStart) {
  test::TempDir d;
  const std::string folder = path_join(utf8_path(d.path()), "Środki trwałe");
  ASSERT_TRUE(std::filesystem::create_directory(fs_path(folder)));
  ASSERT_TRUE(create_database(folder).ok());
  const std::string baza = table_path(folder, "BAZA");
  {
    std::unique_ptr<DbfTable> t;
    OpenOptions o;
    o.exclusive = true;
    ASSERT_TRUE(DbfTable::open(baza, o, t).ok());
    for (int i = 1; i <= 5; ++i) {
      Record r(t->layout_ptr());
      ASSERT_TRUE(r.set("pozycja", std::to_string(i)).ok());
      ASSERT_TRUE(r.set("nazwa", "Karta " + std::to_string(i)).ok());
      ASSERT_TRUE(t->append(r).ok());
    }
  }
  const std::string journal = path_without_ext(baza) + kRepairJournalSuffix;
  bool cut_short = false;
  for (std::uint64_t n = 1; n < 2000 && !cut_short; ++n) {
    FaultEnv env;
    env.fail_at(n);
    const RepairResult r = repair_table_file(baza, 3600, &env);
    if (!env.failed()) break;
    if (r.pending) {
      cut_short = true;
    } else {
      test::ScriptedPrompts quiet;
      napraw_recover(folder, quiet);
    }
  }
  ASSERT_TRUE(cut_short) << "no failure left the repair ready but not renamed";
  ASSERT_TRUE(file_exists(journal));

  test::ScriptedPrompts prompts;
  const std::vector<std::string> told = napraw_recover(folder, prompts);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("została dokończona"), std::string::npos) << told[0];
  EXPECT_FALSE(file_exists(journal));
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(baza, {}, t).ok());
  std::uint32_t n = 0;
  ASSERT_TRUE(t->live_count(n).ok());
  EXPECT_EQ(n, 5u);
}

// The personnel module's register in a folder with Polish letters is found and usable.
TEST(PolishFolder, TheEmployeeRegisterIsFoundInAFolderWithPolishLetters) {
  test::TempDir d;
  const std::string working = path_join(utf8_path(d.path()), "Księgowość");
  const std::string folder = employee_db_folder(working, "Kadry i płace");
  ASSERT_TRUE(std::filesystem::create_directories(fs_path(folder)));
  ASSERT_TRUE(create_employee_db(folder, "HEB").ok());
  const Status s = probe_employee_db(folder, "HEB");
  EXPECT_TRUE(s.ok()) << s.to_string();
}

}  // namespace
}  // namespace irv::data
