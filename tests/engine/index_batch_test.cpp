// A batch of entries put into a tag at once: the same pages as the entries inserted one by one,
// whatever their order, and a table whose batch appends leave tags that check out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/index_tags.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

using test::TempDir;

// A long key (100 bytes: 39 entries a leaf) makes a few thousand entries split leaves and
// inner pages and grow new roots; the short one holds the same month for every entry.
std::vector<FieldDef> fields() {
  return {
      {"poz", FieldType::numeric, 8, 0}, {"opis", FieldType::character, 92, 0}, {"mies", FieldType::character, 6, 0}};
}
std::vector<TagDef> tags() { return {{"t_poz", "str(poz,8)+opis", ""}, {"t_mies", "mies", ""}}; }

std::string pos_key(int pos) {
  std::string k = std::to_string(pos);
  k.insert(0, 8 - k.size(), ' ');
  return k + "opis " + std::string(87, static_cast<char>('a' + pos % 26));
}

// The record of position `p` whose keys pos_key(p) and "202401" the two tags hold.
Record pos_record(const DbfTable& t, int p) {
  Record r(t.layout_ptr());
  EXPECT_TRUE(r.set(0, p).ok());
  EXPECT_TRUE(r.set(1, std::string("opis ") + std::string(87, static_cast<char>('a' + p % 26))).ok());
  EXPECT_TRUE(r.set(2, std::string("202401")).ok());
  return r;
}

// A table of the two tags in a file of its own.
std::unique_ptr<DbfTable> new_table(const std::string& path) {
  CreateOptions c;
  c.tags = tags();
  EXPECT_TRUE(DbfTable::create(path, fields(), c).ok());
  std::unique_ptr<DbfTable> t;
  EXPECT_TRUE(DbfTable::open(path, OpenOptions{}, t).ok());
  return t;
}

bool before(const IndexEntry& a, const IndexEntry& b) {
  const int c = a.key.compare(b.key);
  return c != 0 ? c < 0 : a.recno < b.recno;
}

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Batch {
  const char* name;
  int tag;
  std::vector<IndexEntry> existing;  // inserted one by one beforehand, in this order
  std::vector<IndexEntry> batch;
};

std::vector<Batch> batches() {
  std::vector<Batch> out;
  {
    Batch b{"equal keys at the right end", 1, {}, {}};
    for (std::uint32_t r = 1; r <= 500; ++r) b.existing.push_back({"202401", r});
    for (std::uint32_t r = 501; r <= 6000; ++r) b.batch.push_back({"202401", r});
    out.push_back(std::move(b));
  }
  {
    Batch b{"sorted keys spread between existing ones", 0, {}, {}};
    std::uint32_t r = 1;
    for (int p = 0; p < 1000; ++p) b.existing.push_back({pos_key(p * 10), r++});
    for (int p = 0; p < 10000; ++p)
      if (p % 10 != 0) b.batch.push_back({pos_key(p), r++});
    out.push_back(std::move(b));
  }
  {
    Batch b{"into an empty tag", 0, {}, {}};
    for (int p = 0; p < 4000; ++p) b.batch.push_back({pos_key(p), static_cast<std::uint32_t>(p + 1)});
    out.push_back(std::move(b));
  }
  {
    // Before every existing key, equal to existing keys (after them by number), and beyond all.
    Batch b{"before, among and after", 0, {}, {}};
    std::uint32_t r = 1;
    for (int p = 2000; p < 3000; p += 3) b.existing.push_back({pos_key(p), r++});
    for (int p = 0; p < 5000; p += 2) b.batch.push_back({pos_key(p), r++});
    std::sort(b.batch.begin(), b.batch.end(), before);
    out.push_back(std::move(b));
  }
  {
    Batch b{"in no order", 0, {}, {}};
    std::uint32_t r = 1;
    for (int p = 0; p < 3000; p += 2) b.existing.push_back({pos_key(p), r++});
    for (int p = 0; p < 3000; ++p) b.batch.push_back({pos_key(p), r++});
    std::shuffle(b.batch.begin(), b.batch.end(), std::mt19937(5));
    out.push_back(std::move(b));
  }
  return out;
}

Status open_index(const std::string& path, std::unique_ptr<IndexFile>& out) {
  const auto layout = std::make_shared<RecordLayout>(fields());
  Status s = IndexFile::create(Env::posix(), path, *layout, tags());
  if (s.ok()) s = IndexFile::open(Env::posix(), path, layout, true, out);
  return s;
}

TEST(IndexBatch, SameTreeAsInsertingOneByOne) {
  for (const Batch& c : batches()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto one_path = dir / "ONE.KTG", many_path = dir / "MANY.KTG";
    std::unique_ptr<IndexFile> one, many;
    ASSERT_TRUE(open_index(one_path.string(), one).ok());
    ASSERT_TRUE(open_index(many_path.string(), many).ok());
    const auto existing = static_cast<std::uint32_t>(c.existing.size());
    const auto total = static_cast<std::uint32_t>(c.existing.size() + c.batch.size());
    for (IndexFile* ix : {one.get(), many.get()}) {
      ASSERT_TRUE(ix->begin_change().ok());
      for (const IndexEntry& e : c.existing) ASSERT_TRUE(ix->insert(c.tag, e).ok());
      ASSERT_TRUE(ix->end_change(existing).ok());
    }
    ASSERT_TRUE(one->begin_change().ok());
    for (const IndexEntry& e : c.batch) ASSERT_TRUE(one->insert(c.tag, e).ok());
    ASSERT_TRUE(one->end_change(total).ok());
    ASSERT_TRUE(many->begin_change().ok());
    ASSERT_TRUE(many->insert_many(c.tag, c.batch).ok());
    ASSERT_TRUE(many->end_change(total).ok());
    ASSERT_TRUE(one->sync().ok());
    ASSERT_TRUE(many->sync().ok());

    // Page by page the same file, and so the same order of the same entries.
    const std::string a = file_bytes(one_path), b = file_bytes(many_path);
    EXPECT_GT(a.size(), 8u * kIndexPageSize);  // split leaves and inner pages
    EXPECT_TRUE(a == b) << "the files differ";
    std::vector<IndexEntry> want = c.existing;
    want.insert(want.end(), c.batch.begin(), c.batch.end());
    std::sort(want.begin(), want.end(), before);
    std::vector<IndexEntry> got;
    ASSERT_TRUE(many->scan(c.tag, got).ok());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      ASSERT_EQ(got[k].key, want[k].key) << k;
      ASSERT_EQ(got[k].recno, want[k].recno) << k;
    }
    // Every entry is found again from the root, read back from the file.
    std::unique_ptr<IndexFile> again;
    ASSERT_TRUE(
        IndexFile::open(Env::posix(), many_path.string(), std::make_shared<RecordLayout>(fields()), false, again).ok());
    for (std::size_t k = 0; k < want.size(); k += 7) {
      IndexFile::Pos pos;
      ASSERT_TRUE(again->lower_bound(c.tag, want[k].key, want[k].recno, pos).ok());
      IndexEntry e;
      ASSERT_TRUE(pos.valid()) << k;
      ASSERT_TRUE(again->entry_at(c.tag, pos, e).ok());
      EXPECT_EQ(e.recno, want[k].recno) << k;
    }
  }
}

// Batches appended to a table that has records: every tag checks out against the records, and
// walks them in key order, equal keys by record number.
TEST(IndexBatch, AppendedBatchesLeaveSoundTags) {
  TempDir dir;
  const std::string path = (dir / "ODP.DBF").string();
  CreateOptions c;
  c.tags = tags();
  ASSERT_TRUE(DbfTable::create(path, fields(), c).ok());
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::open(path, OpenOptions{}, t).ok());
  auto batch = [&](int from, int to, int step) {
    std::vector<Record> recs;
    for (int p = from; p < to; p += step) recs.push_back(pos_record(*t, p));
    return recs;
  };
  ASSERT_TRUE(t->append_many(batch(0, 6000, 4)).ok());     // 1500 records
  ASSERT_TRUE(t->append_many(batch(1, 6000, 2)).ok());     // 3000 between them
  ASSERT_TRUE(t->append_many(batch(5000, 9000, 1)).ok());  // 4000 among and beyond
  std::uint64_t entries = 0;
  const Status s = t->check_tags(&entries);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_EQ(entries, 2u * 8500u);
  ASSERT_TRUE(t->validate().ok());

  std::vector<std::pair<int, std::uint32_t>> want;  // (position, record number)
  std::uint32_t r = 1;
  for (int p = 0; p < 6000; p += 4) want.emplace_back(p, r++);
  for (int p = 1; p < 6000; p += 2) want.emplace_back(p, r++);
  for (int p = 5000; p < 9000; ++p) want.emplace_back(p, r++);
  std::sort(want.begin(), want.end());
  ASSERT_TRUE(t->set_order(1).ok());
  ASSERT_TRUE(t->go_top().ok());
  for (std::size_t k = 0; k < want.size(); ++k) {
    ASSERT_FALSE(t->eof()) << k;
    ASSERT_EQ(t->recno(), want[k].second) << k;
    ASSERT_TRUE(t->skip(1).ok());
  }
  EXPECT_TRUE(t->eof());
  ASSERT_TRUE(t->set_order(2).ok());
  ASSERT_TRUE(t->go_top().ok());
  for (std::uint32_t k = 1; k <= 8500; ++k) {
    ASSERT_FALSE(t->eof()) << k;
    ASSERT_EQ(t->recno(), k);
    ASSERT_TRUE(t->skip(1).ok());
  }
  EXPECT_TRUE(t->eof());
}

// The check of the tags against the records, on an index left as it was while the table's file
// changed under it: what each tag's first wrong entry is said to be, and a sound index passing
// with every entry counted (300 records, positions 1..300, every record the same month).
TEST(IndexBatch, TagCheckNamesTheFirstEntryThatDisagreesWithTheRecords) {
  struct Case {
    const char* name;
    std::function<void(std::string& dbf, std::size_t header, std::size_t length)> change;
    std::string detail;  // empty: the check passes
  };
  const auto field = [](std::string& dbf, std::size_t header, std::size_t length, std::uint32_t r) {
    return dbf.begin() + static_cast<std::ptrdiff_t>(header + (r - 1) * length);
  };
  const Case cases[] = {
      {"untouched", [](std::string&, std::size_t, std::size_t) {}, ""},
      {"a record's month changed",
       [&](std::string& dbf, std::size_t h, std::size_t l) { std::copy_n("202402", 6, field(dbf, h, l, 10) + 101); },
       "znacznik t_mies: wpis 10 wskazuje rekord 10, a powinien rekord 11"},
      {"a record deleted", [&](std::string& dbf, std::size_t h, std::size_t l) { *field(dbf, h, l, 5) = '*'; },
       "znacznik t_poz: wpis 5 wskazuje rekord 5, a powinien rekord 6"},
      {"two records swapped",
       [&](std::string& dbf, std::size_t h, std::size_t l) {
         std::swap_ranges(field(dbf, h, l, 3), field(dbf, h, l, 4), field(dbf, h, l, 4));
       },
       "znacznik t_poz: wpis 3 wskazuje rekord 3, a powinien rekord 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = (dir / "ODP.DBF").string();
    {
      std::unique_ptr<DbfTable> t = new_table(path);
      ASSERT_NE(t, nullptr);
      std::vector<Record> recs;
      for (int p = 1; p <= 300; ++p) recs.push_back(pos_record(*t, p));
      ASSERT_TRUE(t->append_many(std::move(recs)).ok());
    }
    std::string dbf = file_bytes(path);
    const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(dbf[i])); };
    c.change(dbf, byte(8) | byte(9) << 8, byte(10) | byte(11) << 8);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << dbf;

    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::open(path, OpenOptions{}, t).ok());
    std::uint64_t entries = 0;
    const Status s = t->check_tags(&entries);
    if (c.detail.empty()) {
      EXPECT_TRUE(s.ok()) << s.to_string();
      EXPECT_EQ(entries, 600u);
    } else {
      EXPECT_EQ(s.cond(), Cond::corrupted) << s.to_string();
      EXPECT_EQ(s.detail(), c.detail);
    }
  }
}

// A skip of any length through a tag of many leaves lands where as many steps of one would: on
// the entry that many places on, at EOF past the end, at BOF on the first entry before the top.
TEST(IndexBatch, SkipsOfAnyLengthLandOnTheEntryThatManyPlacesOn) {
  TempDir dir;
  std::unique_ptr<DbfTable> t = new_table((dir / "ODP.DBF").string());
  ASSERT_NE(t, nullptr);
  constexpr int kN = 3000;  // 77 leaves of the position tag
  std::vector<Record> recs;
  std::vector<std::pair<int, std::uint32_t>> by_position;
  for (int i = 0; i < kN; ++i) {
    const int p = (i * 7919) % kN;
    recs.push_back(pos_record(*t, p));
    by_position.emplace_back(p, static_cast<std::uint32_t>(i + 1));
  }
  ASSERT_TRUE(t->append_many(std::move(recs)).ok());
  std::sort(by_position.begin(), by_position.end());
  ASSERT_TRUE(t->set_order(1).ok());
  for (int from : {0, 1, 38, 39, 40, 1500, kN - 1}) {
    for (int n : {-kN - 5, -kN, -1541, -41, -40, -39, -1, 0, 1, 38, 39, 40, 777, kN - 1, kN, kN + 5}) {
      SCOPED_TRACE(std::to_string(from) + " + " + std::to_string(n));
      ASSERT_TRUE(t->go_top().ok());
      ASSERT_TRUE(t->skip(from).ok());
      ASSERT_EQ(t->recno(), by_position[static_cast<std::size_t>(from)].second);
      ASSERT_TRUE(t->skip(n).ok());
      const int to = from + n;
      if (to >= kN) {
        EXPECT_TRUE(t->eof());
      } else if (to < 0) {
        EXPECT_TRUE(t->bof());
        EXPECT_EQ(t->recno(), by_position[0].second);
      } else {
        EXPECT_FALSE(t->eof());
        EXPECT_EQ(t->recno(), by_position[static_cast<std::size_t>(to)].second);
      }
    }
  }
}

}  // namespace
}  // namespace irv::data
