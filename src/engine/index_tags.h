// The companion index file TABLE.KTG: the tags of one table, each a B+-tree of fixed-length keys
// (Windows-1250 bytes) paired with record numbers, ordered by key and then by record number, so
// that equal keys keep record order. Pages are read on demand through a small cache that is
// dropped whenever the file's change counter shows that another station changed it.
// The format is described in docs/storage.md ("Index file").
//
// Locking is the owner's business (DbfTable): readers hold the table's header lock shared,
// writers exclusively, around every call that touches pages.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/status.h"
#include "engine/dbf_record.h"
#include "engine/field_def.h"
#include "engine/file_layer.h"
#include "engine/key_expr.h"

namespace irv::data {

inline constexpr std::uint32_t kIndexPageSize = 4096;
inline constexpr int kMaxTags = 32;
inline constexpr int kMaxKeyLength = 240;

// One (key, record number) entry.
struct IndexEntry {
  std::string key;
  std::uint32_t recno = 0;
};

class IndexFile {
 public:
  ~IndexFile();

  // Creates the file with empty tags. Cond::invalid_argument for an expression that does not
  // parse, a key longer than kMaxKeyLength, too many tags or a tag name given twice.
  static Status create(Env* env, const std::string& path, const RecordLayout& layout, const std::vector<TagDef>& tags);
  // Opens the file and reads its first page. Cond::corrupted for a file that is not an index of
  // a table of this layout. `writable` false: read only.
  static Status open(Env* env, const std::string& path, std::shared_ptr<const RecordLayout> layout, bool writable,
                     std::unique_ptr<IndexFile>& out);

  // Signature of a layout (field names, types, widths) that the index file stores to recognise
  // its table.
  static std::uint32_t layout_signature(const RecordLayout& layout);

  int tag_count() const { return static_cast<int>(tags_.size()); }
  // REQUIRES: 0 <= i < tag_count().
  const TagDef& tag_def(int i) const { return tags_[static_cast<std::size_t>(i)].def; }
  int key_length(int i) const { return tags_[static_cast<std::size_t>(i)].key_len; }
  std::vector<TagDef> tag_defs() const;

  // Re-reads the first page; drops the page cache when the change counter moved. Cond::corrupted
  // when a writer died in the middle of a change (the "changing" mark is set) or the header is
  // damaged. Call under the header lock (shared at least) before using the tags.
  Status refresh();
  // The same, but a set "changing" mark is told in `changing` rather than taken for damage: for
  // the owner that settles a change a dead station left (table_count() is then the count of the
  // last change that ended).
  Status read_state(bool& changing);
  std::uint64_t change_counter() const { return counter_; }
  // Reads the change counter and the "changing" mark from the file without touching the tags or
  // the cache; safe without the header lock (a reader's quick check for another station's change).
  Status peek_counter(std::uint64_t& counter, bool& changing);
  // Record count of the table when the index was last changed.
  std::uint32_t table_count() const { return table_count_; }

  // Whether tag i's key or filter reads record bytes [from, to).
  bool tag_reads(int i, std::size_t from, std::size_t to) const {
    const Tag& t = tags_[static_cast<std::size_t>(i)];
    return t.key.reads_bytes(from, to) || t.filter.reads_bytes(from, to);
  }
  // Key of tag i for a record; `included` false when the tag's filter rejects the record.
  Status key_of(int i, std::string_view record, std::string& key, bool& included) const;

  // Writing: begin_change marks the file as being changed (on disk), end_change stores the new
  // table count, moves the change counter and clears the mark.
  Status begin_change();
  Status end_change(std::uint32_t table_count);
  Status insert(int i, const IndexEntry& e);
  // insert() of each entry in turn, giving the same pages; quick for entries in (key, recno)
  // order, which mostly stay on the leaf the entry before them went to.
  Status insert_many(int i, const std::vector<IndexEntry>& entries);
  // Removing an entry that is not there is Cond::corrupted (the index does not match).
  Status erase(int i, const IndexEntry& e);

  // Rewrites every tag from the given entries (each tag's list need not be sorted). `written`
  // (may be empty) is told, after the sorting and after each tag's pages, how many of the tags
  // are written.
  Status rebuild(std::vector<std::vector<IndexEntry>> entries, std::uint32_t table_count,
                 const std::function<void(int written)>& written = {});

  // Positioning: the first entry >= (key, recno) (lower bound), or the first whose key begins
  // with `prefix`. `ok` false: none. Positions are (leaf page, slot) pairs.
  struct Pos {
    std::uint32_t page = 0;
    int slot = 0;
    bool valid() const { return page != 0; }
  };
  Status lower_bound(int i, std::string_view key, std::uint32_t recno, Pos& pos);
  Status first(int i, Pos& pos);
  Status last(int i, Pos& pos);
  Status next(Pos& pos);
  Status prev(Pos& pos);
  // Moves `pos` (on an entry) `n` entries on (`forward`) or back, a leaf at a time, as n calls of
  // next or prev would. Past either end `pos` becomes invalid and `end` is the entry at that end;
  // otherwise `end` is left as it was.
  Status advance(Pos& pos, std::int64_t n, bool forward, Pos& end);
  Status entry_at(int i, const Pos& pos, IndexEntry& out);
  // Every entry of tag i in order (for validation and tests).
  Status scan(int i, std::vector<IndexEntry>& out);

  Status sync();
  std::uint64_t pages_read() const { return pages_read_; }

  struct Page;  // one page in memory (defined with the code)

 private:
  IndexFile() = default;
  struct Tag {
    TagDef def;
    KeyExpr key;
    KeyExpr filter;
    int key_len = 0;
    std::uint32_t root = 0;
  };
  Status read_header();
  Status write_header();
  Status load(std::uint32_t page, std::shared_ptr<Page>& out);
  Status store(const std::shared_ptr<Page>& p);
  Status write_dirty();
  void drop_pages();  // forgets cached and dirty pages (after a failed write)
  Status alloc(std::shared_ptr<Page>& out, bool leaf, int tag);
  Status insert_rec(int i, std::uint32_t page, const IndexEntry& e, bool& split, IndexEntry& up_key,
                    std::uint32_t& up_page);
  Status build_tag(int i, const std::vector<IndexEntry>& entries);  // REQUIRES: entries in order
  int entry_size(int i) const { return tags_[static_cast<std::size_t>(i)].key_len + 4; }
  void cache_put(const std::shared_ptr<Page>& p);

  Env* env_ = nullptr;
  std::string path_;
  std::unique_ptr<File> file_;
  std::shared_ptr<const RecordLayout> layout_;
  bool writable_ = false;
  std::vector<Tag> tags_;
  std::uint64_t counter_ = 0;
  std::uint32_t table_count_ = 0;
  std::uint32_t page_count_ = 1;
  std::uint32_t signature_ = 0;
  std::uint32_t version_ = 2;  // format version of the file (1: byte-wise page sums)
  bool changing_ = false;
  bool roots_dirty_ = false;  // a root moved: the whole header page is written at end_change

  // Page cache (least recently used dropped first).
  std::unordered_map<std::uint32_t, std::pair<std::shared_ptr<Page>, std::list<std::uint32_t>::iterator>> cache_;
  std::list<std::uint32_t> lru_;
  // Pages kept in memory per open index (2048 pages of 4096 bytes: 8 MiB); docs/storage.md.
  static constexpr std::size_t kPageCachePages = 2048;
  std::size_t cache_limit_ = kPageCachePages;
  // Pages changed in the current change, written once each by end_change.
  std::map<std::uint32_t, std::shared_ptr<Page>> dirty_;
  static constexpr std::size_t kDirtyLimit = 256;
  std::uint64_t pages_read_ = 0;
};

}  // namespace irv::data
