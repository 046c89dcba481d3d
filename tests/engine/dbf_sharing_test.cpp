// Several stations on one folder, played by forked processes: open modes exclude each other,
// record and table locks refuse writes, appends never collide, changes are seen without
// reopening, and a station killed in the middle of appending leaves a table that validates or is
// repaired with every complete record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

#include "engine/dbf_table.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

using test::TempDir;

#ifdef _WIN32
TEST(Sharing, StationsInForkedProcesses) { GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()"; }
#else

// A child process that runs `body` and reports through a pipe; the parent waits for its signals.
class Station {
 public:
  explicit Station(const std::function<void(Station&)>& body) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      to_parent_ = up[1];
      from_parent_ = down[0];
      body(*this);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    from_child_ = up[0];
    to_child_ = down[1];
  }
  ~Station() {
    if (pid_ > 0) {
      close(to_child_);
      close(from_child_);
      int st = 0;
      waitpid(pid_, &st, 0);
    }
  }
  // In the child.
  void tell(char c) {
    if (write(to_parent_, &c, 1) != 1) _exit(3);
  }
  char hear() {
    char c = 0;
    if (read(from_parent_, &c, 1) != 1) _exit(0);  // parent gone: end
    return c;
  }
  // In the parent.
  char wait_for() {
    char c = 0;
    if (read(from_child_, &c, 1) != 1) return 0;
    return c;
  }
  void say(char c) {
    if (write(to_child_, &c, 1) != 1) {}
  }
  int join() {
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    close(to_child_);
    close(from_child_);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  void kill_now() {
    ::kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    close(to_child_);
    close(from_child_);
  }

 private:
  pid_t pid_ = -1;
  int to_parent_ = -1, from_parent_ = -1, to_child_ = -1, from_child_ = -1;
};

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "WSP.DBF").string();
    CreateOptions c;
    c.tags = {{"w_kod", "kod+str(ile,6)", ""}, {"w_ile", "str(ile,6)", ""}};
    ASSERT_TRUE(DbfTable::create(path_,
                                 {{"kod", FieldType::character, 4, 0},
                                  {"ile", FieldType::numeric, 6, 0},
                                  {"opis", FieldType::character, 100, 0}},
                                 c)
                    .ok());
    auto t = open(false);
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(t->append_blank().ok());
      ASSERT_TRUE(t->replace({{"kod", std::string("P")}, {"ile", i}}).ok());
    }
  }
  std::unique_ptr<DbfTable> open(bool exclusive) {
    OpenOptions o;
    o.exclusive = exclusive;
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(path_, o, t);
    EXPECT_TRUE(s.ok()) << s.to_string();
    return t;
  }
  Cond open_cond(bool exclusive) {
    OpenOptions o;
    o.exclusive = exclusive;
    std::unique_ptr<DbfTable> t;
    return DbfTable::open(path_, o, t).cond();
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(SharingTest, SharedAndExclusiveOpensExcludeEachOther) {
  {
    Station child([&](Station& st) {
      OpenOptions o;
      std::unique_ptr<DbfTable> t;
      if (!DbfTable::open(path_, o, t).ok()) _exit(1);
      st.tell('o');
      st.hear();
    });
    ASSERT_EQ(child.wait_for(), 'o');
    EXPECT_EQ(open_cond(true), Cond::in_use);
    EXPECT_EQ(open_cond(false), Cond::ok);
    child.say('x');
    EXPECT_EQ(child.join(), 0);
  }
  EXPECT_EQ(open_cond(true), Cond::ok);
  {
    Station child([&](Station& st) {
      OpenOptions o;
      o.exclusive = true;
      std::unique_ptr<DbfTable> t;
      if (!DbfTable::open(path_, o, t).ok()) _exit(1);
      st.tell('o');
      st.hear();
    });
    ASSERT_EQ(child.wait_for(), 'o');
    EXPECT_EQ(open_cond(false), Cond::in_use);
    EXPECT_EQ(open_cond(true), Cond::in_use);
    child.say('x');
    EXPECT_EQ(child.join(), 0);
  }
  // Within one process, too: a second open of an exclusively open table is refused.
  auto x = open(true);
  EXPECT_EQ(open_cond(false), Cond::in_use);
}

TEST_F(SharingTest, LocksOfAnotherStationRefuseWritesWithoutEffect) {
  Station child([&](Station& st) {
    OpenOptions o;
    std::unique_ptr<DbfTable> t;
    if (!DbfTable::open(path_, o, t).ok()) _exit(1);
    if (!t->lock_record(2).ok() || !t->lock_record(4).ok()) _exit(2);
    {
      // Another open and close of the same file in this process must not drop the locks.
      std::unique_ptr<DbfTable> other;
      if (!DbfTable::open(path_, o, other).ok()) _exit(4);
    }
    st.tell('r');
    st.hear();
    t->unlock_all();
    if (!t->lock_table().ok()) _exit(5);
    st.tell('t');
    st.hear();
  });
  ASSERT_EQ(child.wait_for(), 'r');
  auto t = open(false);
  Record r0;
  Status s = t->replace(2, {{"opis", std::string("nie wolno")}});
  EXPECT_EQ(s.cond(), Cond::locked) << s.to_string();
  EXPECT_EQ(t->delete_record(4).cond(), Cond::locked);
  EXPECT_EQ(t->lock_record(2).cond(), Cond::locked);
  EXPECT_TRUE(t->replace(3, {{"opis", std::string("wolno")}}).ok());
  // A write of many records that includes a held one is refused whole.
  s = t->replace_many({{1, {{"opis", std::string("razem")}}}, {4, {{"opis", std::string("razem")}}}});
  EXPECT_EQ(s.cond(), Cond::locked) << s.to_string();
  ASSERT_TRUE(t->read(1, r0).ok());
  EXPECT_EQ(r0.text(2), "");
  EXPECT_TRUE(t->replace_many({{1, {{"opis", std::string("razem")}}}, {3, {{"opis", std::string("wolno")}}}}).ok());
  ASSERT_TRUE(t->read(1, r0).ok());
  EXPECT_EQ(r0.text(2), "razem");
  EXPECT_EQ(t->lock_table().cond(), Cond::in_use);
  Record r;
  ASSERT_TRUE(t->read(2, r).ok());
  EXPECT_EQ(r.text(2), "");
  ASSERT_TRUE(t->read(4, r).ok());  // still there
  // Appends need no record lock.
  EXPECT_TRUE(t->append_blank().ok());
  child.say('n');
  ASSERT_EQ(child.wait_for(), 't');
  s = t->replace(3, {{"opis", std::string("teraz nie")}});
  EXPECT_EQ(s.cond(), Cond::in_use) << s.to_string();
  s = t->replace_many({{3, {{"opis", std::string("teraz nie")}}}});
  EXPECT_EQ(s.cond(), Cond::in_use) << s.to_string();
  ASSERT_TRUE(t->read(3, r).ok());
  EXPECT_EQ(r.text(2), "wolno");
  child.say('n');
  EXPECT_EQ(child.join(), 0);
  // The child's locks went with it.
  EXPECT_TRUE(t->replace(2, {{"opis", std::string("już można")}}).ok());
  EXPECT_TRUE(t->lock_record(2).ok());
  EXPECT_TRUE(t->lock_record(3).ok());
  EXPECT_EQ(t->held_records(), (std::set<std::uint32_t>{2, 3}));
}

TEST_F(SharingTest, TableLockOfAnotherStationRefusesAppendsWithoutEffect) {
  Station child([&](Station& st) {
    std::unique_ptr<DbfTable> t;
    if (!DbfTable::open(path_, {}, t).ok()) _exit(1);
    if (!t->lock_table().ok()) _exit(2);
    st.tell('t');
    st.hear();
    // Holding the table lock, this station still appends itself.
    if (!t->append_blank().ok()) _exit(3);
    st.tell('a');
    st.hear();
  });
  ASSERT_EQ(child.wait_for(), 't');
  auto t = open(false);
  const auto size_before = std::filesystem::file_size(path_);
  const auto index_before = std::filesystem::file_size(index_path_for(path_));
  Record r(t->layout_ptr());
  ASSERT_TRUE(r.set(0, std::string("NOWY")).ok());
  for (int kind = 0; kind < 3; ++kind) {
    std::uint32_t recno = 12345;
    Status s = kind == 0   ? t->append(r, &recno)
               : kind == 1 ? t->append_blank(&recno)
                           : t->append_many({r, r, r}, &recno);
    EXPECT_EQ(s.cond(), Cond::in_use) << s.to_string();
    EXPECT_TRUE(recno == 12345u || (kind == 2 && recno == 0)) << "no record number is given out";
  }
  std::uint32_t n = 0;
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::filesystem::file_size(path_), size_before);
  EXPECT_EQ(std::filesystem::file_size(index_path_for(path_)), index_before);
  ASSERT_TRUE(t->validate().ok());
  ASSERT_TRUE(t->set_order(1).ok());
  ASSERT_TRUE(t->seek("NOWY").ok());
  EXPECT_FALSE(t->found());
  child.say('n');
  ASSERT_EQ(child.wait_for(), 'a');
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 6u);
  child.say('n');
  EXPECT_EQ(child.join(), 0);
  // The lock went with the station: appending works again, and its record is found.
  std::uint32_t recno = 0;
  ASSERT_TRUE(t->append(r, &recno).ok());
  EXPECT_EQ(recno, 7u);
  ASSERT_TRUE(t->seek("NOWY").ok());
  EXPECT_TRUE(t->found());
  EXPECT_TRUE(t->validate().ok());
}

TEST_F(SharingTest, ReadingInRecordOrderSeesAnotherStationsWritesOnTheWay) {
  // Enough records that the traversal reads ahead of the cursor.
  auto t = open(false);
  for (int i = 6; i <= 400; ++i) ASSERT_TRUE(t->append_blank().ok());
  ASSERT_TRUE(t->set_order(0).ok());
  ASSERT_TRUE(t->go_top().ok());
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 2u);
  Station child([&](Station& st) {
    std::unique_ptr<DbfTable> c;
    if (!DbfTable::open(path_, {}, c).ok()) _exit(1);
    // A field no tag reads, a record far ahead, a deletion and an append.
    if (!c->replace(3, {{"opis", std::string("zmienione")}}).ok()) _exit(2);
    if (!c->replace(300, {{"opis", std::string("dalej")}}).ok()) _exit(3);
    if (!c->delete_record(4).ok()) _exit(4);
    if (!c->append_blank().ok()) _exit(5);
    if (!c->replace({{"opis", std::string("nowy")}}).ok()) _exit(6);
    st.tell('d');
  });
  ASSERT_EQ(child.wait_for(), 'd');
  EXPECT_EQ(child.join(), 0);
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 3u);
  EXPECT_EQ(t->current().text(2), "zmienione");
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 5u) << "the deleted record is skipped";
  std::string at300, last;
  std::uint32_t lastno = 0;
  while (!t->eof()) {
    if (t->recno() == 300) at300 = t->current().text(2);
    last = t->current().text(2);
    lastno = t->recno();
    ASSERT_TRUE(t->skip().ok());
  }
  EXPECT_EQ(at300, "dalej");
  EXPECT_EQ(lastno, 401u);
  EXPECT_EQ(last, "nowy");
  // Backwards from the end as well.
  ASSERT_TRUE(t->go_bottom().ok());
  EXPECT_EQ(t->recno(), 401u);
  ASSERT_TRUE(t->skip(-397).ok());
  EXPECT_EQ(t->recno(), 3u);
  EXPECT_EQ(t->current().text(2), "zmienione");
}

TEST_F(SharingTest, AppendsFromSeveralStationsAreAllKept) {
  const int kStations = 4, kEach = 150;
  {
    std::vector<std::unique_ptr<Station>> st;
    for (int k = 0; k < kStations; ++k) {
      st.push_back(std::make_unique<Station>([&, k](Station& s) {
        OpenOptions o;
        std::unique_ptr<DbfTable> t;
        if (!DbfTable::open(path_, o, t).ok()) _exit(1);
        s.tell('o');
        s.hear();
        for (int i = 0; i < kEach; ++i) {
          std::uint32_t r = 0;
          if (!t->append_blank(&r).ok()) _exit(2);
          if (!t->replace(r, {{"kod", "S" + std::to_string(k)}, {"ile", i}}).ok()) _exit(3);
        }
      }));
    }
    for (auto& s : st) ASSERT_EQ(s->wait_for(), 'o');
    for (auto& s : st) s->say('g');
    for (auto& s : st) EXPECT_EQ(s->join(), 0);
  }
  auto t = open(false);
  ASSERT_TRUE(t->validate().ok());
  std::uint32_t n = 0;
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, static_cast<std::uint32_t>(5 + kStations * kEach));
  std::set<std::pair<std::string, std::int64_t>> seen;
  ASSERT_TRUE(t->set_order(1).ok());
  ASSERT_TRUE(t->go_top().ok());
  while (!t->eof()) {
    seen.insert({t->current().text(0), t->current().integer(1)});
    ASSERT_TRUE(t->skip().ok());
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(5 + kStations * kEach));
}

TEST_F(SharingTest, ChangesOfAnotherStationAreSeenWithoutReopening) {
  auto t = open(false);
  ASSERT_TRUE(t->set_order(2).ok());
  ASSERT_TRUE(t->seek("     3").ok());
  ASSERT_TRUE(t->found());
  Station child([&](Station& st) {
    OpenOptions o;
    std::unique_ptr<DbfTable> c;
    if (!DbfTable::open(path_, o, c).ok()) _exit(1);
    if (!c->append_blank().ok()) _exit(2);
    if (!c->replace({{"kod", std::string("N")}, {"ile", 77}}).ok()) _exit(3);
    if (!c->replace(4, {{"ile", 99}}).ok()) _exit(4);
    if (!c->delete_record(2).ok()) _exit(5);
    st.tell('d');
  });
  ASSERT_EQ(child.wait_for(), 'd');
  EXPECT_EQ(child.join(), 0);
  // The cursor stands on record 3 and walks on through the changed order.
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 5u);  // 4 moved to 99
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 6u);  // the new 77
  ASSERT_TRUE(t->skip().ok());
  EXPECT_EQ(t->recno(), 4u);  // 99
  ASSERT_TRUE(t->seek("    77").ok());
  EXPECT_TRUE(t->found());
  ASSERT_TRUE(t->seek("     2").ok());
  EXPECT_FALSE(t->found());
  std::uint32_t n = 0;
  ASSERT_TRUE(t->raw_count(n).ok());
  EXPECT_EQ(n, 6u);
  ASSERT_TRUE(t->set_order(0).ok());
  ASSERT_TRUE(t->go(4).ok());
  EXPECT_EQ(t->current().integer(1), 99);
}

// A station killed at any moment of its appends: the next open settles what it left (the record
// of the append it did not finish goes, with its index entries) without a repair; every append
// that returned stays.
TEST_F(SharingTest, StationKilledWhileAppendingLeavesTheTableWholeForTheNextOpen) {
  for (int round = 0; round < 3; ++round) {
    Station child([&](Station& st) {
      OpenOptions o;
      std::unique_ptr<DbfTable> t;
      if (!DbfTable::open(path_, o, t).ok()) _exit(1);
      for (int i = 0;; ++i) {
        Record r(t->layout_ptr());
        if (!r.set("kod", std::string("K")).ok() || !r.set("ile", i).ok()) _exit(2);
        if (!t->append(r).ok()) _exit(3);
        if (i == 20) st.tell('g');
      }
    });
    ASSERT_EQ(child.wait_for(), 'g');
    usleep(static_cast<useconds_t>(1000 + 3000 * round));
    child.kill_now();
    // Whatever the moment, the table opens and validates as it is.
    std::uint32_t before = 0;
    {
      OpenOptions o;
      o.exclusive = true;
      o.check_header = false;
      o.open_index = false;
      std::unique_ptr<DbfTable> raw;
      ASSERT_TRUE(DbfTable::open(path_, o, raw).ok());
      ASSERT_TRUE(raw->raw_count(before).ok());  // complete records in the file
    }
    OpenOptions o;
    o.exclusive = true;
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(path_, o, t);
    if (s.ok()) s = t->validate();
    ASSERT_TRUE(s.ok()) << "runda " << round << ": " << s.to_string();
    std::uint32_t n = 0;
    ASSERT_TRUE(t->raw_count(n).ok());
    // Only the record of the one append cut short (complete in the file or not) can be gone.
    EXPECT_TRUE(n == before || n + 1 == before) << n << " z " << before;
    EXPECT_GT(n, 20u);
    ASSERT_TRUE(t->set_order(2).ok());
    std::uint32_t walked = 0;
    ASSERT_TRUE(t->go_top().ok());
    while (!t->eof()) {
      ++walked;
      ASSERT_TRUE(t->skip().ok());
    }
    EXPECT_EQ(walked, n);
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace irv::data

#ifndef _WIN32
namespace irv::data {
namespace {

// Readers that open the table read-only (the administrator's tools) beside eight appending
// stations: every open, validation, count and traversal succeeds and sees whole records. The
// stations append until the readers have done their rounds, so both run at once.
TEST_F(SharingTest, ReadOnlyReadersWorkBesideEightAppendingStations) {
  const int kStations = 8, kRounds = 150;
  const std::string stop = (dir_ / "STOP").string();
  std::vector<std::unique_ptr<Station>> st;
  for (int k = 0; k < kStations; ++k) {
    st.push_back(std::make_unique<Station>([&, k](Station& s) {
      std::unique_ptr<DbfTable> t;
      if (!DbfTable::open(path_, {}, t).ok()) _exit(1);
      s.tell('o');
      s.hear();
      for (int i = 0; i < 20000 && !std::filesystem::exists(stop); ++i) {
        Record r(t->layout_ptr());
        if (!r.set("kod", "S" + std::to_string(k)).ok() || !r.set("ile", i).ok()) _exit(2);
        if (!t->append_many({r, r}).ok()) _exit(3);
      }
    }));
  }
  for (auto& s : st) ASSERT_EQ(s->wait_for(), 'o');
  for (auto& s : st) s->say('g');
  std::uint32_t first = 0, last = 0;
  for (int round = 0; round < kRounds; ++round) {
    OpenOptions o;
    o.read_only = true;
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::open(path_, o, t);
    ASSERT_TRUE(s.ok()) << s.to_string();
    ASSERT_TRUE((s = t->validate()).ok()) << s.to_string();
    ASSERT_TRUE((s = t->raw_count(last)).ok()) << s.to_string();
    if (round == 0) first = last;
    ASSERT_TRUE((s = t->set_order(1)).ok()) << s.to_string();
    ASSERT_TRUE((s = t->go_bottom()).ok()) << s.to_string();
    for (int i = 0; i < 20 && !t->bof(); ++i) {
      const std::string kod = t->current().text(0);
      EXPECT_TRUE(kod == "P" || (kod.size() == 2 && kod[0] == 'S')) << kod;
      ASSERT_TRUE((s = t->skip(-1)).ok()) << s.to_string();
    }
  }
  std::ofstream(stop).put('x');
  for (auto& s : st) EXPECT_EQ(s->join(), 0);
  EXPECT_GT(last, first) << "the stations appended while the readers read";
  auto t = open(false);
  EXPECT_TRUE(t->validate().ok());
}

}  // namespace
}  // namespace irv::data
#endif  // _WIN32
