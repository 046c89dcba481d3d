// The progress of the long maintenance work over a large BAZA: the re-indexing, the structure
// verification and the repair tell how far they are often enough for a bar that keeps moving
// (the time it takes on 100 000 cards is measured in bench/), and where stopping leaves the data
// as it was they stop when asked, leaving the table, its index and the folder as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/progress.h"
#include "data/database.h"
#include "data/repair.h"
#include "data/schema.h"
#include "data/wer_struc.h"
#include "engine/dbf_table.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kCards = 20000;
// Building tags counts every record read for its keys and a quarter more for the writing.
constexpr std::uint64_t kTagWork = kCards + kCards / 4;

// Every update, and a stop asked for once `stop_after` updates whose text contains `stop_on`
// have come (0: never).
class Recorder : public Progress {
 public:
  struct Update {
    std::uint64_t done, total;
    std::string text;
  };
  explicit Recorder(std::size_t stop_after = 0, std::string stop_on = {})
      : stop_after_(stop_after), stop_on_(std::move(stop_on)) {}
  void update(std::uint64_t done, std::uint64_t total, std::string_view text) override {
    updates.push_back({done, total, std::string(text)});
    if (text.find(stop_on_) != std::string_view::npos) ++matching_;
  }
  bool cancel_requested() const override { return stop_after_ != 0 && matching_ >= stop_after_; }

  // The updates whose text is `text`.
  std::vector<Update> exactly(const std::string& text) const {
    std::vector<Update> out;
    for (const Update& u : updates)
      if (u.text == text) out.push_back(u);
    return out;
  }

  // The updates whose text contains `part`.
  std::vector<Update> about(const std::string& part) const {
    std::vector<Update> out;
    for (const Update& u : updates)
      if (u.text.find(part) != std::string::npos) out.push_back(u);
    return out;
  }
  std::vector<Update> updates;

 private:
  std::size_t stop_after_;
  std::string stop_on_;
  std::size_t matching_ = 0;
};

// One run of updates over the records of one step: from near the start to the end, never going
// back, never more than a tenth of the work without a word.
void expect_steady(const std::vector<Recorder::Update>& run, std::uint64_t total) {
  ASSERT_FALSE(run.empty());
  std::uint64_t last = 0;
  for (const auto& u : run) {
    EXPECT_EQ(u.total, total) << u.text;
    EXPECT_GE(u.done, last) << u.text;
    EXPECT_LE(u.done - last, total / 10) << u.text << " at " << u.done;
    last = u.done;
  }
  EXPECT_EQ(last, total);
}

std::string baza_path(const test::TempDir& d) { return table_path(d.str(), baza::kName); }

// A database whose BAZA holds kCards cards.
void large_register(const test::TempDir& d) {
  ASSERT_TRUE(create_database(d.str()).ok());
  OpenOptions o;
  o.exclusive = true;
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(baza_path(d), o, t).ok());
  std::vector<Record> cards;
  cards.reserve(kCards);
  for (std::uint32_t i = 1; i <= kCards; ++i) {
    Record r(t->layout_ptr());
    ASSERT_TRUE(r.set("pozycja", std::to_string(i)).ok());
    ASSERT_TRUE(r.set("nazwa", "Środek " + std::to_string(i % 977)).ok());
    ASSERT_TRUE(r.set("dzial", i % 2 ? "ADM" : "PROD").ok());
    cards.push_back(std::move(r));
  }
  ASSERT_TRUE(t->append_many(cards).ok());
}

std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> folder_bytes(const test::TempDir& d) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(d.path()))
    out[e.path().filename().string()] = bytes_of(e.path().string());
  return out;
}

struct Station {
  explicit Station(const std::string& dir, Progress* p) : m{st, prompts, end, dir, {}, {}, nullptr} {
    st.glob_open = "SELECT";
    m.progress = p;
  }
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  MaintEnv m;
};

TEST(MaintenanceProgress, ReindexingAndVerificationTellEveryTagBuiltOnALargeTable) {
  test::TempDir d;
  large_register(d);
  {
    Recorder rec;
    Station s(d.str(), &rec);
    ASSERT_TRUE(reindex(s.m));
    EXPECT_FALSE(s.st.rep_this);
    const auto baza = rec.about("BAZA - reindeksacja pliku");
    expect_steady(baza, kTagWork);
    EXPECT_GE(baza.size(), 10u);
  }
  {
    Recorder rec;
    Station s(d.str(), &rec);
    const VerifyResult r = wer_struc(s.m);
    ASSERT_TRUE(r.version_written);
    // Every tag of BAZA is built in a run of its own that goes from the start to the end.
    const TableDef* def = find_table_def(baza::kName);
    ASSERT_NE(def, nullptr);
    for (const TagDef& tag : def->tags) {
      SCOPED_TRACE(tag.name);
      expect_steady(rec.about("BAZA " + tag.name + " - budowa indeksu"), kTagWork);
    }
  }
}

TEST(MaintenanceProgress, StoppedReindexingKeepsTheOldIndexAndGoesOnRunning) {
  test::TempDir d;
  large_register(d);
  const auto before = folder_bytes(d);
  Recorder rec(3, "BAZA - reindeksacja");  // stopped inside BAZA
  Station s(d.str(), &rec);
  EXPECT_FALSE(reindex(s.m));  // the program goes on running, without the closing message
  ASSERT_TRUE(s.prompts.has_message(reindex_stopped_text(baza::kName)));
  EXPECT_EQ(s.prompts.last_message().title, kTitleReindexStopped);
  EXPECT_FALSE(s.end.ended());
  // BAZA and its index are byte for byte those of before and check as sound; no half-built index
  // is left beside (the tables before it may have their index anew, with the same entries).
  const auto after = folder_bytes(d);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.at("BAZA.DBF"), before.at("BAZA.DBF"));
  EXPECT_EQ(after.at("BAZA.KTG"), before.at("BAZA.KTG"));
  OpenOptions o;
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(baza_path(d), o, t).ok());
  std::uint64_t entries = 0;
  EXPECT_TRUE(t->check_tags(&entries).ok());
  EXPECT_GT(entries, 0u);
}

TEST(MaintenanceProgress, TheVerificationRunsToItsEndWhateverItsProgressSays) {
  test::TempDir d;
  large_register(d);
  Recorder rec(1);  // asks to stop from its first update on
  Station s(d.str(), &rec);
  const VerifyResult r = wer_struc(s.m);
  EXPECT_TRUE(r.version_written);
  EXPECT_FALSE(s.st.rep_this);
  OpenOptions o;
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(baza_path(d), o, t).ok());
  EXPECT_EQ(t->tag_count(), static_cast<int>(find_table_def(baza::kName)->tags.size()));
}

// A BAZA whose header promises more cards than the file holds: damage the repair mends.
void damage_count(const std::string& path) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(4);
  const std::uint32_t n = kCards + 50;
  const char c[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                     static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
  f.write(c, 4);
}

TEST(MaintenanceProgress, RepairTellsTheCopyAndTheTagsAndStopsCleanlyWhenAsked) {
  test::TempDir d;
  large_register(d);
  damage_count(baza_path(d));
  const auto damaged = folder_bytes(d);
  {
    // Stopped while copying, and while building the tags: the folder is as it was.
    for (const char* during : {"BAZA.DBF", "budowa indeksów"}) {
      SCOPED_TRACE(during);
      Recorder rec(2, during);
      const RepairResult r = repair_table_file(baza_path(d), 4321, nullptr, &rec);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.cancelled);
      EXPECT_NE(repair_report_text(r).find("przerwana"), std::string::npos) << repair_report_text(r);
      EXPECT_EQ(folder_bytes(d), damaged);
    }
  }
  Recorder rec;
  const RepairResult r = repair_table_file(baza_path(d), 4321, nullptr, &rec);
  ASSERT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(r.salvage.live, kCards);
  expect_steady(rec.exactly("BAZA.DBF"), kCards);                      // the copy
  expect_steady(rec.exactly("BAZA.DBF - budowa indeksów"), kTagWork);  // the tags
}

}  // namespace
}  // namespace irv::data
