// The engine's own renames under the rule Windows keeps: a file that is open cannot be renamed
// over or removed. FaultEnv plays that rule on any system (and the Windows run plays it for real):
// pack, zap, re-indexing, a table made anew over an old one, the structure verification and the
// repair all work, and a rename that the system refuses leaves the old table whole and held.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/napraw.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "data/wer_struc.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

namespace fs = std::filesystem;

class OpenFileRenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.windows_rules(true);
    path_ = (dir_ / "SRODKI.DBF").string();
    CreateOptions c;
    c.env = &env_;
    c.tags = {{"s_kod", "kod", ""}};
    ASSERT_TRUE(
        DbfTable::create(path_, {{"kod", FieldType::character, 6, 0}, {"ile", FieldType::numeric, 6, 0}}, c).ok());
    auto t = open(true);
    ASSERT_TRUE(t);
    for (int i = 1; i <= 6; ++i) {
      ASSERT_TRUE(t->append_blank().ok());
      ASSERT_TRUE(t->replace({{"kod", "K" + std::to_string(7 - i)}, {"ile", i}}).ok());
    }
    ASSERT_TRUE(t->delete_record(2).ok());
    ASSERT_TRUE(t->delete_record(5).ok());
  }

  std::unique_ptr<DbfTable> open(bool exclusive) {
    OpenOptions o;
    o.exclusive = exclusive;
    o.env = &env_;
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(path_, o, t);
    EXPECT_TRUE(s.ok()) << s.to_string();
    return t;
  }

  // Nothing but the table, its index and what the test made itself.
  bool no_leftovers() const {
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string n = e.path().filename().string();
      if (n != "SRODKI.DBF" && n != "SRODKI.KTG") {
        ADD_FAILURE() << "left behind: " << n;
        return false;
      }
    }
    return true;
  }

  test::TempDir dir_;
  FaultEnv env_;
  std::string path_;
};

TEST_F(OpenFileRenameTest, PackZapAndReindexWorkWhileTheTableIsHeld) {
  auto t = open(true);
  ASSERT_TRUE(t);
  Status s = t->pack();
  ASSERT_TRUE(s.ok()) << s.to_string();
  std::uint32_t n = 0;
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 4u);
  // The tags follow the packed records, and the table is still held alone.
  ASSERT_TRUE(t->set_order(1).ok());
  ASSERT_TRUE(t->seek("K3").ok());
  ASSERT_TRUE(t->found());
  Record r;
  ASSERT_TRUE(t->read(t->recno(), r).ok());
  EXPECT_EQ(r.text(0), "K3");
  {
    OpenOptions o;
    o.env = &env_;
    std::unique_ptr<DbfTable> other;
    EXPECT_EQ(DbfTable::open(path_, o, other).cond(), Cond::in_use);
  }
  s = t->rebuild_tags();
  ASSERT_TRUE(s.ok()) << s.to_string();
  ASSERT_TRUE(t->add_tag({"s_ile", "str(ile,6)", ""}).ok());
  EXPECT_EQ(t->tag_count(), 2);
  // Writes after the renames go to the new files.
  ASSERT_TRUE(t->append_blank().ok());
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 5u);
  s = t->zap();
  ASSERT_TRUE(s.ok()) << s.to_string();
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 0u);
  t.reset();
  auto again = open(false);
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->live_count(n).ok());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(again->tag_count(), 2);
  again.reset();
  EXPECT_TRUE(no_leftovers());
}

// Another program has the table open for a moment (an antivirus scan, a backup): the system
// refuses the rename; the old table is whole, still held alone, and a later pack succeeds.
TEST_F(OpenFileRenameTest, ARefusedRenameLeavesTheOldTableWholeAndHeld) {
  auto t = open(true);
  ASSERT_TRUE(t);
  {
    std::unique_ptr<File> reader;
    ASSERT_TRUE(env_.open(path_, OpenMode::read_only, reader).ok());
    Status s = t->pack();
    EXPECT_EQ(s.cond(), Cond::access_denied) << s.to_string();
    std::unique_ptr<File> index_reader;
    ASSERT_TRUE(env_.open(index_path_for(path_), OpenMode::read_only, index_reader).ok());
    reader.reset();
    s = t->rebuild_tags();
    EXPECT_EQ(s.cond(), Cond::access_denied) << s.to_string();
  }
  std::uint32_t n = 0;
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 6u);
  ASSERT_TRUE(t->live_count(n).ok());
  EXPECT_EQ(n, 4u);
  ASSERT_TRUE(t->set_order(1).ok());
  ASSERT_TRUE(t->seek("K1").ok());
  EXPECT_TRUE(t->found());
  {
    OpenOptions o;
    o.env = &env_;
    std::unique_ptr<DbfTable> other;
    EXPECT_EQ(DbfTable::open(path_, o, other).cond(), Cond::in_use);
  }
  EXPECT_TRUE(no_leftovers());
  ASSERT_TRUE(t->pack().ok());
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 4u);
}

TEST_F(OpenFileRenameTest, ATableMadeAnewOverTheOldOne) {
  CreateOptions c;
  c.env = &env_;
  c.overwrite = true;
  Status s = DbfTable::create(path_, {{"kod", FieldType::character, 8, 0}}, c);
  ASSERT_TRUE(s.ok()) << s.to_string();
  auto t = open(false);
  ASSERT_TRUE(t);
  std::uint32_t n = 1;
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(t->record_length(), 9);
}

// The maintenance: a verification that builds a database and its tags, a conversion of an older
// table and the repair of a damaged one, all through the same rule.
TEST(OpenFileRenameMaintenance, VerificationConversionAndRepairWork) {
  test::TempDir d;
  FaultEnv env;
  env.windows_rules(true);
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  MaintEnv m{st, prompts, end, d.str(), {}, {}, &env};
  VerifyResult r = wer_struc(m);
  EXPECT_TRUE(r.version_written);
  EXPECT_EQ(r.passes, 1);

  // BAZA of an older layout, with a record, is converted in place.
  CreateOptions co;
  co.overwrite = true;
  co.env = &env;
  const std::string baza = table_path(d.str(), "BAZA");
  ASSERT_TRUE(
      DbfTable::create(baza, {{"pozycja", FieldType::numeric, 6, 0}, {"nazwa", FieldType::character, 30, 0}}, co).ok());
  {
    OpenOptions o;
    o.env = &env;
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::open(baza, o, t).ok());
    ASSERT_TRUE(t->append_blank().ok());
    ASSERT_TRUE(t->replace({{"pozycja", 7}, {"nazwa", std::string("Koparka")}}).ok());
  }
  r = wer_struc(m);
  EXPECT_TRUE(r.version_written);
  ASSERT_EQ(r.converted.size(), 1u);
  EXPECT_EQ(r.converted[0], "BAZA");

  // The repair (with the user's consent) keeps the live records through its own renames.
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  ErrHandle handler{ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  TableAccess access(st, handler, prompts, d.str(), &env);
  prompts.answer({true});
  napraw(access, prompts, clock, "Tabela jest uszkodzona 'BAZA.DBF' (x)");
  EXPECT_EQ(prompts.last_message().title, "Gotowe...") << prompts.last_message().text;
  OpenOptions o;
  o.env = &env;
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(baza, o, t).ok());
  std::uint32_t n = 0;
  ASSERT_TRUE(t->live_count(n).ok());
  EXPECT_EQ(n, 1u);
  Record rec;
  ASSERT_TRUE(t->read(1, rec).ok());
  EXPECT_EQ(rec.text(t->layout().find("nazwa")), "Koparka");
}

}  // namespace
}  // namespace irv::data
