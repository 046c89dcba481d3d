// One table of the engine: its DBF-family file TABLE.DBF and its companion index file TABLE.KTG
// with the table's index tags, opened shared or exclusively by one station. The object is also the
// table's cursor (current record, current order), as an xBase work area is.
//
// Sharing between stations (processes, possibly on several machines over a network share):
//  - every lock is an operating-system byte-range lock on TABLE.DBF, in a region beyond any data
//    (see docs/storage.md, "Lock regions"), so that no lock ever blocks a plain read;
//  - a shared open excludes exclusive opens elsewhere and vice versa (Cond::in_use);
//  - each write takes the lock it needs (the record's lock unless this table holds it already,
//    the header lock for appends and index changes) and, when another station holds the record
//    (Cond::locked) or the whole table (Cond::in_use), has no effect;
//  - each operation re-reads the record count from the header and the index's change counter,
//    so that other stations' appends, key changes and deletions are seen without reopening.
// Records marked deleted are invisible to every read, search, order and count except
// raw_count(); reading one by number answers Cond::not_found.
//
// Not thread-safe: one owner (the access layer's slot).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/status.h"
#include "engine/dbf_record.h"
#include "engine/field_def.h"
#include "engine/file_layer.h"
#include "engine/index_tags.h"

namespace irv::data {

// The file flavour written on creation.
enum class DbfVariant {
  standard,  // version byte 0x30, 263-byte trailer after the descriptors; C N D T fields
  dbase3,    // version byte 0x03, no trailer, no memo; C N D fields only (the posting file)
};

// Extension of the companion index file.
inline constexpr const char* kIndexExt = ".KTG";

// "BAZA.DBF" -> "BAZA.KTG" (the extension replaced whatever its letter case; appended when the
// name has none).
std::string index_path_for(const std::string& table_path);

// Whether a failed status concerns the companion index file rather than the table file (its
// context begins "indeks '"), for the access layer's choice of handler class.
bool is_index_condition(const Status& s);

struct CreateOptions {
  DbfVariant variant = DbfVariant::standard;
  bool overwrite = false;    // false: Cond::exists when the file is there
  std::vector<TagDef> tags;  // created (empty) in the companion index; none: no index file
  Env* env = nullptr;        // nullptr: Env::posix()
};

struct OpenOptions {
  bool exclusive = false;
  bool read_only = false;  // opens the file for reading only; writes are Cond::read_only
  // false: the header's record count is not checked against the file size (used by repair),
  // and a damaged index does not prevent the open (tags are then unusable until rebuilt).
  bool check_header = true;
  bool open_index = true;  // false: the companion index is ignored (foreign tables)
  Env* env = nullptr;      // nullptr: Env::posix()
};

// What one tag of the table is, as listed in the index file.
struct TagInfo {
  std::string name;
  std::string key;     // key expression text
  std::string filter;  // filter expression text; empty: every record
  int key_length = 0;  // bytes of every key
};

// A summary of what the repair did.
struct RepairReport {
  std::uint32_t header_count = 0;  // count the header claimed
  std::uint32_t kept = 0;          // complete records kept
  bool truncated = false;          // a partial record at the end was dropped
  bool tags_rebuilt = false;
};

// What a damaged table's file still held, as the salvage found it.
struct SalvageReport {
  std::uint32_t header_count = 0;   // records the header promised (0 when it could not be read)
  std::uint32_t complete = 0;       // complete records after the header, all written to the copy
  std::uint32_t live = 0;           // of them, not marked deleted
  std::uint32_t odd_marks = 0;      // records whose deletion mark was neither ' ' nor '*' (kept live)
  std::uint32_t partial_bytes = 0;  // bytes of a record cut short at the end, which no copy holds
  bool header_rebuilt = false;      // the header was made anew
  bool schema_fields = false;       // its descriptors were unreadable: the given fields were used
  std::string header_problem;       // what was wrong with the header as it stood
  std::vector<FieldDef> fields;     // the layout of the copies
};

// The changes of one record in a write of many.
struct RecordChanges {
  std::uint32_t recno = 0;
  std::vector<FieldChange> changes;
};

class DbfTable {
 public:
  ~DbfTable();  // releases every lock of this table and closes the files
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // Creates TABLE.DBF with no records (and TABLE.KTG with the tags, when any). The file is
  // written to a temporary name, flushed and renamed, so a half-created table never exists.
  // Cond::invalid_argument for a bad field list or a tag that does not parse; Cond::exists;
  // Cond::in_use when `overwrite` and another station has the old table open.
  static Status create(const std::string& path, const std::vector<FieldDef>& fields, const CreateOptions& opt = {});

  // Opens the table. Cond::not_found (no file), Cond::in_use (exclusive elsewhere, or asked
  // exclusive while open elsewhere, including another DbfTable of this process),
  // Cond::corrupted (header that does not agree with the file, descriptors that make no sense,
  // an index that does not match the table; there is no table object after a failed open to ask,
  // so the status's detail names the file that is damaged), Cond::access_denied, Cond::read_only.
  // The open reads the header and descriptors and the index's first page only.
  // An open for writing (with check_header) settles a change that a station ended in the middle,
  // so that a kill never leaves a table for the repair: records an unfinished append wrote beyond
  // the count (or counted while its index change was still marked) are cut off, an index marked
  // as being changed is rebuilt in place from the table; both are then forced (see
  // docs/storage.md, "Changes cut short").
  // After opening the order is 0 and the table stands on its first record (or at EOF).
  static Status open(const std::string& path, const OpenOptions& opt, std::unique_ptr<DbfTable>& out);

  // Checks the file against its header and the index against the table (both under the header
  // lock, so an append in progress elsewhere is not taken for damage). Cond::corrupted. A change
  // that a station ended in the middle (killed, or failed) is settled first, as the open does.
  Status validate();

  // Walks every page of every tag: each tag must hold, in order, exactly the keys of the live
  // records its filter takes, and every entry must be found again from the tag's root.
  // Cond::corrupted naming the tag and the first thing wrong; `entries` counts what was checked.
  // Reads the whole table (for irvtool check); tells the progress, which may stop it
  // (Cond::cancelled).
  Status check_tags(std::uint64_t* entries = nullptr);

  // Rebuilds the header's record count from the file size, keeping every complete record and
  // dropping a partial one, then rebuilds the tags. Opens the table exclusively itself.
  static Status repair(const std::string& path, RepairReport* report = nullptr, Env* env = nullptr);
  // The same, rebuilding the tags from `tags` (the schema's) when the index file cannot be read.
  static Status repair(const std::string& path, const std::vector<TagDef>* tags, RepairReport* report, Env* env);

  // Reads every complete record of the table at `path` without trusting its header: the
  // descriptors from the file when they make sense (the header length and record length then
  // follow from them), otherwise `fields` (the schema's; nullptr: none known), used only when
  // every record's deletion mark agrees with them. Writes `all_path` (every complete record,
  // deletion marks kept) and `live_path` (the records not marked), each with a header made anew,
  // and forces both to disk; an empty path is not written. The table itself is not changed.
  // Takes the table's open lock exclusively for the duration (Cond::in_use when it is open
  // elsewhere). Cond::corrupted when neither the descriptors nor `fields` fit the file.
  // `progress` sees the records read and may stop the reading (Cond::cancelled; the files
  // written so far are partial and the caller drops them).
  static Status salvage(const std::string& path, const std::vector<FieldDef>* fields, const std::string& all_path,
                        const std::string& live_path, SalvageReport& rep, Env* env = nullptr,
                        Progress* progress = nullptr);

  // ---- structure
  const RecordLayout& layout() const { return *layout_; }
  const std::shared_ptr<const RecordLayout>& layout_ptr() const { return layout_; }
  const std::vector<FieldDef>& fields() const { return layout_->fields(); }
  int field_index(std::string_view name) const { return layout_->find(name); }
  int record_length() const { return layout_->record_length(); }
  const std::string& path() const { return path_; }
  // The file layer the table's files go through (for files written beside it, such as journals).
  Env* env() const { return env_; }
  // "BAZA.DBF", for the context of conditions.
  const std::string& file_name() const { return file_name_; }
  bool exclusive() const { return exclusive_; }
  bool read_only() const { return read_only_; }
  std::uint8_t version_byte() const { return version_; }
  std::uint8_t codepage_byte() const { return codepage_; }

  // ---- counts (each re-reads the header)
  // Records in the file, deleted ones included.
  Status raw_count(std::uint32_t& n);
  // Live records (reads every deletion mark: a scan of the table).
  Status live_count(std::uint32_t& n);

  // ---- tags
  bool has_index() const { return index_ != nullptr; }
  int tag_count() const;
  // REQUIRES: 1 <= n <= tag_count().
  TagInfo tag(int n) const;
  // Tag number by name without regard to letter case; 0 when there is none.
  int tag_number(std::string_view name) const;
  // Adds a tag and builds it from the records. REQUIRES: exclusive. Cond::exists,
  // Cond::invalid_argument (expression).
  Status add_tag(const TagDef& tag);
  // Removes every tag and the index file. REQUIRES: exclusive.
  Status drop_tags();
  // Rebuilds every tag from its stored key and filter (re-indexing, repair); also recreates an
  // index file whose pages are damaged, as long as its tag list can be read or `tags` is given.
  // Stops with Cond::cancelled when the progress asks to (the old index stays as it was).
  // REQUIRES: exclusive.
  Status rebuild_tags(const std::vector<TagDef>* tags = nullptr);

  // Where the long operations of this table (rebuilding tags, packing, copying its records) tell
  // how far they are, under `text`; nullptr: nowhere. The progress must outlive its use here.
  void set_progress(Progress* progress, std::string text = {}) {
    progress_ = progress;
    progress_text_ = std::move(text);
  }

  // ---- cursor
  // 0: record order; n: tag n. Cond::not_found for a tag that does not exist (order unchanged).
  // The current record stays where it was.
  Status set_order(int n);
  int order() const { return order_; }
  // Traversal direction of the current order.
  void set_descending(bool d) { descending_ = d; }
  bool descending() const { return descending_; }

  Status go_top();
  Status go_bottom();
  // Moves n live records forward (negative: back) in the current order; past the end: EOF,
  // before the first: BOF (standing on the first record).
  Status skip(std::int64_t n = 1);
  // Stands on record `recno` (re-read from the file). Cond::not_found when there is no such
  // record or it is marked deleted; the table is then at EOF.
  Status go(std::uint32_t recno);
  // Finds, in the current order (REQUIRES: order() > 0, else Cond::invalid_argument), the first
  // record whose key begins with `key` (Windows-1250 bytes). When none does: found() is false
  // and the table stands at EOF. A status other than ok is a failure, not "not found".
  Status seek(std::string_view key);
  // Re-reads the current record from the file (another station may have changed it).
  Status reload();

  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  // Current record number; raw_count()+1 at EOF.
  std::uint32_t recno() const { return recno_; }
  // The current record as last read. REQUIRES: !eof().
  const Record& current() const { return current_; }

  // ---- reading by number, without moving the cursor
  // Cond::not_found for no such record or a deleted one (unless `include_deleted`).
  Status read(std::uint32_t recno, Record& out, bool include_deleted = false);

  // The bytes of record place `recno` as the file holds them, also beyond the header's count,
  // where an append cut short leaves a complete record that the repair keeps. Cond::not_found
  // when the file holds no complete record there.
  Status read_slot(std::uint32_t recno, std::string& out);

  // ---- bulk reading in record order, without moving the cursor
  // Hands every live record to `fn` in record order, reading the file in chunks of about 1 MiB;
  // `rec` is valid during the call only. The records are those the header's count held when the
  // scan began. A chunk of a shared table is read again when the index's change counter moved (or
  // its "changing" mark was set) while it was being read, so no record is handed on half-written.
  // `fn` may write to this table (its own writes do not disturb the scan; the record handed on is
  // then the bytes read before the write). Stops at, and returns, the first failure of `fn`.
  Status scan(const std::function<Status(std::uint32_t recno, const Record& rec)>& fn);
  // The same with each live record's bytes as the file holds them (deletion mark first), for a
  // pass that decodes only a few fields in place: `bytes` is valid during the call only.
  Status scan_bytes(const std::function<Status(std::uint32_t recno, std::string_view bytes)>& fn);

  // ---- bulk reading in a tag's order, without moving the cursor
  // Hands every live record whose key in tag `n` begins with `prefix` (Windows-1250 bytes) to
  // `fn`, in the tag's order: the entries are read under one shared header lock, the records then
  // in runs of consecutive numbers read in one piece (guarded against another station's writes as
  // scan() is). A record whose key no longer begins with the prefix when it is read, because
  // another station changed it in between, is passed over. Cond::invalid_argument for a tag that
  // does not exist. Stops at, and returns, the first failure of `fn`.
  Status scan_key(int n, std::string_view prefix,
                  const std::function<Status(std::uint32_t recno, const Record& rec)>& fn);

  // ---- writing (each takes the locks it needs and has no effect when one is refused)
  // Appends a blank record and makes it current. `recno` is its number.
  Status append_blank(std::uint32_t* recno = nullptr);
  // Appends `rec`'s fields as a new live record and makes it current.
  // REQUIRES: rec has this table's layout (or one with identical field list).
  Status append(const Record& rec, std::uint32_t* recno = nullptr);
  // Appends every record of `recs` (in order) as new live records under one header lock: the
  // records and the 0x1A after them in one write, then the count, then the tags' entries inserted
  // in key order. The new records' locks are taken first, so another station's table lock or
  // record lock on one of the new numbers refuses the whole append (Cond::in_use, Cond::locked)
  // before anything is written. A station that dies in the middle leaves complete records beyond
  // the count (the repair keeps them) and an index marked as being changed (rebuilt by the
  // repair). `first_recno` is the first new number; the cursor does not move. An empty list
  // changes nothing.
  // REQUIRES: every record has this table's layout (or one with identical field list).
  Status append_many(const std::vector<Record>& recs, std::uint32_t* first_recno = nullptr);
  // Replaces fields of many records under one header lock: every value converted first (nothing
  // written when one fails), then every record's lock (one held by another station refuses the
  // whole list, Cond::locked or Cond::in_use), then each record written with its tags, and the
  // change counter moved once. A record listed twice gets both changes in order.
  Status replace_many(const std::vector<RecordChanges>& list);
  // Replaces fields of record `recno`. Nothing is written when any change fails to convert
  // (Cond::too_wide, Cond::invalid_argument, Cond::not_found for an unknown field).
  Status replace(std::uint32_t recno, const std::vector<FieldChange>& changes);
  // The same on the current record (REQUIRES: !eof()); the current record is re-read after.
  Status replace(const std::vector<FieldChange>& changes);
  // Replaces all fields of `recno` with those of `rec` (same layout).
  Status write(std::uint32_t recno, const Record& rec);
  Status delete_record(std::uint32_t recno);
  Status recall(std::uint32_t recno);
  // Removes the records marked deleted and renumbers the rest; rebuilds the tags.
  // REQUIRES: exclusive.
  Status pack();
  // Removes every record. REQUIRES: exclusive.
  Status zap();
  // Forces the table's and index's written data to the disk.
  Status flush();

  // ---- locks held by this table until released (all released by the destructor)
  // Cond::locked when another station (or another DbfTable) holds the record, Cond::in_use when
  // it holds the whole table. Locking a record this table holds already succeeds.
  Status lock_record(std::uint32_t recno);
  void unlock_record(std::uint32_t recno);
  Status lock_table();
  void unlock_table();
  void unlock_all();
  bool holds_record(std::uint32_t recno) const { return table_locked_ || held_.count(recno) != 0; }
  bool holds_table() const { return table_locked_; }
  const std::set<std::uint32_t>& held_records() const { return held_; }

  // ---- copying
  // Appends to `to` every live record of `from`, field by field by name (without regard to
  // letter case): texts cut or padded, numbers re-scaled (rounded half away from zero) with a
  // number too wide for the target left zero and counted in `too_wide`, dates and datetimes
  // converted into each other, a number into text and back as decimal text. Target fields
  // without a source stay blank. `copied` counts the records appended. `from`'s progress sees
  // the records read and may stop the copy (Cond::cancelled; `to` then holds a part).
  static Status copy_records(DbfTable& from, DbfTable& to, std::uint32_t* copied = nullptr,
                             std::uint32_t* too_wide = nullptr);

 private:
  DbfTable() = default;

  Status refresh_count();
  Status read_record_bytes(std::uint32_t recno, std::string& out);
  Status write_record_bytes(std::uint32_t recno, const std::string& bytes, int from, int len);
  Status stand_on(std::uint32_t recno);  // reads it; EOF when past the end
  // Stands on `recno` with bytes just read or written (no re-read). REQUIRES: 1 <= recno <= count_.
  Status stand_on_bytes(std::uint32_t recno, std::string&& bytes);
  // Sequential reading: record `recno` through the read-ahead window, filled `forward` or
  // backward from it. REQUIRES: refresh_count() and window_check() in this operation.
  Status read_ahead(std::uint32_t recno, bool forward, std::string& out);
  // Drops the window unless nothing can have changed it: the record count as read now and,
  // shared, the index change counter (no window for a shared table without an index).
  Status window_check();
  void window_drop() { window_n_ = 0; }
  Status stand_on_pos();  // stands on the record of the index position
  void set_eof();
  Status take_header_lock(bool exclusive_kind = true);
  void release_header_lock();
  Status lock_write_record(std::uint32_t recno, bool& took);
  Status write_appended(const std::string& records, std::uint32_t new_count);
  // A write's values converted into `probe` with their field numbers; nothing on a failure.
  Status convert_changes(const std::vector<FieldChange>& changes, Record& probe, std::vector<int>& fields) const;
  // The converted fields put into a record's bytes.
  void put_fields(std::string& bytes, const Record& probe, const std::vector<int>& fields) const;
  // Locks the records of `numbers` (ascending, distinct) that this table does not hold yet, in
  // runs of consecutive numbers; all or none (Cond::locked, Cond::in_use for a table lock).
  Status lock_ranges(const std::vector<std::uint32_t>& numbers,
                     std::vector<std::pair<std::uint32_t, std::uint32_t>>& taken, const std::string& ctx);
  void unlock_ranges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& taken);
  Status check_writable(const char* what) const;
  // A change cut short settled: settle_held() under the exclusive header lock (every write calls
  // it first, and a failed write last); settle_interrupted_change() takes the lock itself, after
  // a look without it finds something to settle. Nothing for a read-only or repair open.
  Status settle_held();
  // The file against its header's count alone (a look without the header lock).
  Status validate_table();
  Status settle_interrupted_change();
  // The file's size, the header's count and whether bytes other than the 0x1A follow the counted
  // records.
  Status table_end(std::uint64_t& size, std::uint32_t& count, bool& beyond);
  // Whether the table or the index shows a change cut short (or one in progress elsewhere, when
  // the header lock is not held).
  Status change_left(bool& left);
  // Every tag's entries of records 1..count of the live records, read in chunks of about 1 MiB;
  // `step` (may be empty) is told the records read so far and stops the reading when it answers
  // true (Cond::cancelled).
  Status tag_entries(const IndexFile& ix, std::uint32_t count, std::vector<std::vector<IndexEntry>>& entries,
                     const std::function<bool(std::uint32_t done)>& step);
  Status prepare_index_write();
  Status index_update(std::uint32_t recno, const std::string* old_bytes, const std::string* new_bytes);
  Status write_with_index(std::uint32_t recno, const std::string& old_bytes, const std::string& new_bytes);
  Status modify_record(std::uint32_t recno, const char* what, const std::function<Status(std::string&)>& change);
  Status rewrite_file(const std::function<Status(File&, std::uint32_t&)>& fill);
  Status cursor_reposition();
  Status skip_index(std::int64_t n);
  Status skip_records(std::int64_t n);
  // Tells the progress (when set) that `done` of `total` records are through; true when it asks
  // to stop.
  bool report_progress(std::uint64_t done, std::uint64_t total);
  // rebuild_tags; `cancellable` false where the table was already changed (packing, emptying),
  // so that the index is rebuilt whatever the progress asks.
  Status rebuild_index(const std::vector<TagDef>* tags, bool cancellable);

  Env* env_ = nullptr;
  Progress* progress_ = nullptr;
  std::string progress_text_;
  std::string path_;
  std::string file_name_;
  std::unique_ptr<File> file_;
  std::unique_ptr<IndexFile> index_;
  bool index_damaged_ = false;      // an index file that could not be read (repair opens only)
  std::vector<TagDef> saved_tags_;  // tags to rebuild when the index itself is unreadable
  std::shared_ptr<const RecordLayout> layout_;
  std::uint8_t version_ = 0x30;
  std::uint8_t codepage_ = 0xC8;
  std::uint32_t header_length_ = 0;
  std::uint32_t count_ = 0;  // as last read from the header
  bool exclusive_ = false;
  bool read_only_ = false;
  bool check_header_ = true;
  bool open_lock_held_ = false;

  // Cursor.
  int order_ = 0;
  bool descending_ = false;
  std::uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = false;
  bool found_ = false;
  Record current_;
  std::string current_key_;         // key of the current record in the current order
  IndexFile::Pos pos_;              // its place in the tag, valid for cursor_epoch_
  std::uint64_t cursor_epoch_ = 0;  // index change counter pos_ belongs to
  bool cursor_valid_ = false;
  bool on_entry_ = false;  // pos_ is the current record's own entry

  // Read-ahead window for traversal in record order: records [window_first_, +window_n_) as read
  // when the record count was window_count_ and the index change counter window_epoch_.
  std::string window_;
  std::uint32_t window_first_ = 0;
  std::uint32_t window_n_ = 0;
  std::uint32_t window_count_ = 0;
  std::uint64_t window_epoch_ = 0;
  bool window_usable_ = false;  // window_check() found it current in this operation

  // Locks held. The header lock guards the record count and the whole index file: shared while
  // reading tags, exclusive while appending or changing keys.
  std::set<std::uint32_t> held_;
  bool table_locked_ = false;
  int header_lock_depth_ = 0;
  bool header_exclusive_ = false;
};

// Byte offsets of the lock regions inside TABLE.DBF (beyond any data a DBF can hold).
inline constexpr std::uint64_t kLockBase = 0x7FFF0000000ULL;      // 8 TiB - 64 KiB region start
inline constexpr std::uint64_t kLockOpen = kLockBase;             // shared: open shared; excl.: open excl.
inline constexpr std::uint64_t kLockHeader = kLockBase + 1;       // appends, index changes, count
inline constexpr std::uint64_t kLockRecords = kLockBase + 16;     // + recno: the record's lock
inline constexpr std::uint64_t kLockRecordsLen = 0x100000000ULL;  // a table lock covers all

}  // namespace irv::data
