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
#include "data/err_handle.h"
#include "data/table_access.h"
#include "data/schema.h"
#include "data/wer_struc.h"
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

}  // namespace
}  // namespace irv::data
