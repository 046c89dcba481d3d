// DbfTable: its locks, reading records by number and in order, writing and appending one record.
#include "engine/dbf_table.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/dbf_table_shared.h"
#include "engine/key_expr.h"

namespace irv::data {

using namespace dbf_detail;

namespace {

void sleep_us(int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

}  // namespace

// ---------------------------------------------------------------------------- locks

Status DbfTable::take_header_lock(bool exclusive_kind) {
  // Nested calls are counted in header_lock_depth_, and the file lock goes back when the outermost
  // caller releases it. A shared request inside an exclusive hold is granted, since the stronger
  // lock covers it. An exclusive request inside a shared hold is refused with invalid_argument,
  // because the lock is not upgraded here.
  if (header_lock_depth_ > 0) {
    if (exclusive_kind && !header_exclusive_)
      return Status::Error(Cond::invalid_argument, "blokada nagłówka " + file_name_,
                           "zmiana rodzaju blokady w trakcie");
    ++header_lock_depth_;
    return Status::Ok();
  }
  // The header lock is held only for the length of one operation; a few seconds of waiting is
  // generous. A station that died has lost its locks already.
  int wait = 20;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    Status s = file_->try_lock(kLockHeader, 1, exclusive_kind ? LockKind::exclusive : LockKind::shared);
    if (s.ok()) break;
    if (s.cond() != Cond::locked) return s;
    if (std::chrono::steady_clock::now() > deadline)
      return Status::Error(Cond::locked, "blokada nagłówka " + file_name_, "zajęte przez inne stanowisko");
    // The pause doubles from 20 microseconds: 20, 40, 80 and so on to 2560, then 5000, where it
    // stays. The deadline is looked at after a failed attempt, so the lock is tried at least once.
    sleep_us(wait);
    wait = std::min(wait * 2, 5000);
  }
  header_exclusive_ = exclusive_kind;
  header_lock_depth_ = 1;
  return Status::Ok();
}

void DbfTable::release_header_lock() {
  // A release without a matching take does nothing, so the depth does not fall below zero. With a
  // depth of 2 the first release lowers it to 1 and keeps the file lock for the outer caller.
  if (header_lock_depth_ == 0) return;
  if (--header_lock_depth_ == 0) file_->unlock(kLockHeader, 1);
}

Status DbfTable::lock_record(std::uint32_t recno) {
  // The record is already covered if the table is open exclusively, if the whole table is locked
  // or if its number is in held_. No file lock is asked for then, so asking twice for the same
  // record is harmless and does not nest.
  if (exclusive_ || table_locked_ || held_.count(recno) != 0) {
    if (!table_locked_ && !exclusive_) held_.insert(recno);
    return Status::Ok();
  }
  if (recno == 0)
    return Status::Error(Cond::invalid_argument, "blokada rekordu 0 tabeli " + file_name_, "niemożliwy numer rekordu");
  // Record n is represented by the single byte at kLockRecords + n. One attempt is made and a
  // refusal is reported at once, without the waiting that take_header_lock does.
  Status s = file_->try_lock(kLockRecords + recno, 1, LockKind::exclusive);
  if (s.ok()) {
    held_.insert(recno);
    return s;
  }
  const std::string ctx = "blokada rekordu " + std::to_string(recno) + " tabeli " + file_name_;
  if (s.cond() != Cond::locked) return Status::Error(s.cond(), ctx, s.detail());
  bool held = false;
  std::uint64_t off = 0, len = 0;
  // A single record's lock is 1 byte long, so a foreign lock with a length above 1, or with length
  // 0, is taken for a lock of the whole table and reported as in_use. If the probe fails, or the
  // lock has gone by then, the answer stays locked.
  if (file_->probe_lock(kLockRecords + recno, 1, held, off, len).ok() && held && (len == 0 || len > 1))
    return Status::Error(Cond::in_use, ctx, "cała tabela jest zablokowana przez inne stanowisko");
  return Status::Error(Cond::locked, ctx, "rekord jest zablokowany przez inne stanowisko");
}

void DbfTable::unlock_record(std::uint32_t recno) {
  // The number leaves held_ either way, but the byte is not unlocked under a table lock, as that
  // would open a hole in the range lock_table holds. A number that is not in held_ is ignored, so
  // a second unlock does nothing.
  if (held_.erase(recno) != 0 && !table_locked_) file_->unlock(kLockRecords + recno, 1);
}

Status DbfTable::lock_table() {
  // An exclusively open table needs no file lock, yet the flag is set so that unlock_table has a
  // state to undo. Calls do not nest: after two lock_table calls a single unlock_table frees the
  // table.
  if (exclusive_ || table_locked_) {
    table_locked_ = true;
    return Status::Ok();
  }
  Status s = file_->try_lock(kLockRecords, kLockRecordsLen, LockKind::exclusive);
  if (!s.ok()) {
    if (s.cond() == Cond::locked)
      return Status::Error(Cond::in_use, "blokada tabeli " + file_name_, "inne stanowisko blokuje rekordy tej tabeli");
    return s;
  }
  table_locked_ = true;
  return Status::Ok();
}

void DbfTable::unlock_table() {
  if (!table_locked_) return;
  table_locked_ = false;
  if (exclusive_) return;
  file_->unlock(kLockRecords, kLockRecordsLen);
  // Record locks taken while the table was locked are kept as single locks again.
  for (auto it = held_.begin(); it != held_.end();) {
    // Freeing the range also frees the bytes of the single records inside it, so the numbers in
    // held_ have to be locked anew. Another station can get in between the two calls; such a
    // number is dropped from held_, and this table no longer owns that record.
    if (file_->try_lock(kLockRecords + *it, 1, LockKind::exclusive).ok())
      ++it;
    else
      it = held_.erase(it);
  }
}

void DbfTable::unlock_all() {
  if (table_locked_) {
    table_locked_ = false;
    if (!exclusive_) file_->unlock(kLockRecords, kLockRecordsLen);
    // The range unlock above covers the single records too, so held_ is just emptied here, whereas
    // unlock_table tries to take them back.
    held_.clear();
    return;
  }
  if (!exclusive_)
    for (std::uint32_t r : held_) file_->unlock(kLockRecords + r, 1);
  held_.clear();
}

Status DbfTable::lock_write_record(std::uint32_t recno, bool& took) {
  took = false;
  // took tells the caller whether this call added the lock. For a record that was already covered
  // it stays false, so modify_record and append, which unlock only when it is true, leave alone a
  // lock taken earlier with lock_record or lock_table.
  if (exclusive_ || table_locked_ || held_.count(recno) != 0) return Status::Ok();
  Status s = lock_record(recno);
  if (s.ok()) took = true;
  return s;
}

Status DbfTable::check_writable(const char* what) const {
  if (read_only_)
    return Status::Error(Cond::read_only, std::string(what) + " w tabeli " + file_name_,
                         "tabela otwarta tylko do odczytu");
  return Status::Ok();
}

// ---------------------------------------------------------------------------- records

Status DbfTable::refresh_count() {
  char h[8];
  Status s = read_exact(*file_, 0, 8, h);
  if (!s.ok()) return s;
  // The count sits in header bytes 4 to 7, little-endian. It is read from the file on each call
  // because another station may have appended since the last one. If a read fails, count_ keeps
  // its earlier value.
  std::uint32_t c = get_le32(h + 4);
  if (!check_header_) {
    // Repair reading: every complete record the file holds counts.
    std::uint64_t size = 0;
    if (!(s = file_->size(size)).ok()) return s;
    bool agrees = false;
    if (!(s = size_agrees(*file_, file_name_, header_length_, static_cast<std::uint32_t>(record_length()), c, size,
                          agrees))
             .ok())
      return s;
    // Example: with a header of 296 bytes, records of 50 and a file of 1000 bytes, 704 / 50 gives
    // 14 complete records, and the 4 bytes left over are not counted. A file no longer than its
    // header gives 0.
    if (!agrees)
      c = size > header_length_
              ? static_cast<std::uint32_t>((size - header_length_) / static_cast<std::uint64_t>(record_length()))
              : 0;
  }
  count_ = c;
  return Status::Ok();
}

Status DbfTable::raw_count(std::uint32_t& n) {
  Status s = refresh_count();
  // n is set even when the refresh fails and then holds the earlier count, so the status has to be
  // looked at first.
  n = count_;
  return s;
}

Status DbfTable::read_record_bytes(std::uint32_t recno, std::string& out) {
  // Numbers start at 1: with a header of 296 bytes and records of 50, record 3 begins at 296 + 2 *
  // 50 = 396. The caller must rule out 0, for which recno - 1 would wrap to 4294967295. There is
  // no comparison with count_ here; a record that reaches past the end of the file comes back as
  // corrupted.
  out.resize(static_cast<std::size_t>(record_length()));
  Status s = read_exact(
      *file_, header_length_ + static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(record_length()),
      out.size(), out.data());
  if (s.cond() == Cond::corrupted)
    return corrupt(file_name_, "rekord " + std::to_string(recno) + " wychodzi poza plik");
  return s;
}

Status DbfTable::write_record_bytes(std::uint32_t recno, const std::string& bytes, int from, int len) {
  // The read-ahead window may hold the old bytes of this record, so it goes before the write,
  // which also covers a write that fails halfway. bytes is the full record; from and len pick the
  // part to write, at the same offset in the string and in the file's record.
  window_drop();
  std::uint64_t off =
      header_length_ + static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(record_length());
  return file_->write_at(off + static_cast<std::uint64_t>(from), bytes.data() + from, static_cast<std::size_t>(len));
}

Status DbfTable::window_check() {
  // Decides whether read_ahead may serve records from memory. It starts from no, and the early
  // returns leave it so. In shared use the index's change counter stands for the state of the
  // table: while its value is the same as at the last check, the bytes in the window still hold.
  window_usable_ = false;
  if (!exclusive_) {
    if (!index_) {
      // Another station's change of a record leaves no trace to check: read each record afresh.
      window_drop();
      return Status::Ok();
    }
    std::uint64_t c = 0;
    bool changing = false;
    if (!index_->peek_counter(c, changing).ok() || changing) {
      // A change in progress (or an unreadable index): no window now.
      window_drop();
      return Status::Ok();
    }
    if (c != window_epoch_) {
      window_drop();
      window_epoch_ = c;
    }
  }
  // This check applies to exclusive use as well, where the counter is not consulted: a window
  // filled under a different count is dropped.
  if (count_ != window_count_) {
    window_drop();
    window_count_ = count_;
  }
  window_usable_ = true;
  return Status::Ok();
}

Status DbfTable::read_ahead(std::uint32_t recno, bool forward, std::string& out) {
  const std::size_t rl = static_cast<std::size_t>(record_length());
  if (!window_usable_) return read_record_bytes(recno, out);
  // recno must lie between 1 and count_, or count_ - recno wraps. A miss loads about 256 KB in the
  // direction of travel. Records of 100 bytes give 2621 per window: forward from 10 in a table of
  // 50 it loads 10 to 50, backward from 3000 it loads 380 to 3000, and backward from 100 it loads
  // 1 to 100.
  if (window_n_ == 0 || recno < window_first_ || recno - window_first_ >= window_n_) {
    constexpr std::size_t kWindowBytes = 256 * 1024;
    const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / rl));
    std::uint32_t first = recno, last = recno;
    if (forward)
      last = recno + std::min(per - 1, count_ - recno);
    else
      first = recno > per ? recno - per + 1 : 1;
    window_drop();
    window_.resize(static_cast<std::size_t>(last - first + 1) * rl);
    Status s =
        read_exact(*file_, header_length_ + static_cast<std::uint64_t>(first - 1) * rl, window_.size(), window_.data());
    if (s.cond() == Cond::corrupted)
      return corrupt(file_name_, "rekord " + std::to_string(last) + " wychodzi poza plik");
    if (!s.ok()) return s;
    // The bounds are set after the read has succeeded, so a failed read does not record a range
    // whose bytes it did not deliver.
    window_first_ = first;
    window_n_ = last - first + 1;
  }
  out.assign(window_.data() + static_cast<std::size_t>(recno - window_first_) * rl, rl);
  return Status::Ok();
}

Status DbfTable::live_count(std::uint32_t& n) {
  n = 0;
  Status s = refresh_count();
  if (!s.ok()) return s;
  const std::uint64_t rl = static_cast<std::uint64_t>(record_length());
  const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (1u << 20) / rl));
  std::string buf;
  // The file is read in chunks of about 1 MB and the first byte of each record is tested. Anything
  // but kDeletedMark counts as live, an unknown mark included. No lock is held and the change
  // counter is not checked, so in shared use the number can be out of date when it is returned.
  for (std::uint32_t r = 1; r <= count_; r += per) {
    std::uint32_t k = std::min(per, count_ - r + 1);
    buf.resize(static_cast<std::size_t>(k * rl));
    if (!(s = read_exact(*file_, header_length_ + (r - 1) * rl, buf.size(), buf.data())).ok()) return s;
    for (std::uint32_t i = 0; i < k; ++i)
      if (buf[static_cast<std::size_t>(i * rl)] != kDeletedMark) ++n;
  }
  return Status::Ok();
}

Status DbfTable::read(std::uint32_t recno, Record& out, bool include_deleted) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  const std::string ctx = "odczyt rekordu " + std::to_string(recno) + " tabeli " + file_name_;
  // The count was refreshed just above, so a record appended by another station is found. The
  // bytes go into a local record that moves to out at the end; on not_found or a read error out
  // keeps what it had.
  if (recno < 1 || recno > count_) return Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  Record r(layout_);
  if (!(s = read_record_bytes(recno, r.mutable_bytes())).ok()) return s;
  if (r.deleted() && !include_deleted) return Status::Error(Cond::not_found, ctx, "rekord jest usunięty");
  out = std::move(r);
  return Status::Ok();
}

Status DbfTable::read_slot(std::uint32_t recno, std::string& out) {
  if (recno < 1) return Status::Error(Cond::not_found, "odczyt rekordu 0 tabeli " + file_name_, "brak takiego rekordu");
  // Unlike read, this goes by the file and not by the header's count: a complete record beyond the
  // count is returned, and so is a deleted one. A record the file does not hold in full is
  // not_found here rather than corrupted.
  Status s = read_record_bytes(recno, out);
  if (s.cond() == Cond::corrupted)
    return Status::Error(Cond::not_found, "odczyt rekordu " + std::to_string(recno) + " tabeli " + file_name_,
                         "plik nie ma tam całego rekordu");
  return s;
}

Status DbfTable::scan(const std::function<Status(std::uint32_t, const Record&)>& fn) {
  // One Record serves the whole scan, so fn must copy what it wants to keep after it returns.
  // scan_bytes has already left out the deleted records.
  Record rec(layout_);
  return scan_bytes([&](std::uint32_t recno, std::string_view bytes) {
    rec.mutable_bytes().assign(bytes.data(), bytes.size());
    return fn(recno, rec);
  });
}

Status DbfTable::scan_bytes(const std::function<Status(std::uint32_t, std::string_view)>& fn) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  // The end is fixed here: records appended during the scan, by fn or by another station, are not
  // visited.
  const std::uint32_t total = count_;
  const std::size_t rl = static_cast<std::size_t>(record_length());
  const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::size_t>(1, (std::size_t{1} << 20) / rl));
  // Another station's write leaves its trace in the index's change counter only; without an
  // index (or open exclusively) a chunk is as good as the records read one by one.
  const bool guarded = !exclusive_ && index_ != nullptr;
  std::string buf, one;
  for (std::uint32_t r = 1; r <= total; r += per) {
    const std::uint32_t k = std::min(per, total - r + 1);
    buf.resize(static_cast<std::size_t>(k) * rl);
    const std::uint64_t at = header_length_ + static_cast<std::uint64_t>(r - 1) * rl;
    bool whole = false;
    for (int attempt = 0; attempt < 4 && !whole; ++attempt) {
      std::uint64_t c0 = 0, c1 = 0;
      bool m0 = false, m1 = false;
      // A chunk is accepted when the counter shows no change in progress before and after the read
      // and has the same value both times; otherwise the buffer could mix records from before and
      // after a change. After four tries without success whole stays false and the records are
      // read one by one below.
      if (guarded && (!index_->peek_counter(c0, m0).ok() || m0)) continue;
      s = read_exact(*file_, at, buf.size(), buf.data());
      if (s.cond() == Cond::corrupted)
        return corrupt(file_name_, "rekord " + std::to_string(r + k - 1) + " wychodzi poza plik");
      if (!s.ok()) return s;
      whole = !guarded || (index_->peek_counter(c1, m1).ok() && !m1 && c1 == c0);
    }
    for (std::uint32_t i = 0; i < k; ++i) {
      std::string_view bytes;
      if (whole) {
        bytes = std::string_view(buf.data() + static_cast<std::size_t>(i) * rl, rl);
      } else if (!(s = read_record_bytes(r + i, one)).ok()) {
        // Another station kept changing the table: each record as a single read gives it.
        return s;
      } else {
        bytes = one;
      }
      if (bytes[0] == kDeletedMark) continue;
      // fn gets a view into a buffer that a later read overwrites, so it must not keep the view.
      // Its first status other than OK ends the scan and goes back to the caller.
      if (!(s = fn(r + i, bytes)).ok()) return s;
    }
  }
  return Status::Ok();
}

Status DbfTable::scan_key(int n, std::string_view prefix,
                          const std::function<Status(std::uint32_t, const Record&)>& fn) {
  if (!index_ || n < 1 || n > index_->tag_count())
    return Status::Error(Cond::invalid_argument, "odczyt tabeli " + file_name_ + " według znacznika",
                         "nie ma znacznika " + std::to_string(n));
  // Callers count tags from 1, the index from 0. The work has two steps: the record numbers are
  // gathered in key order under a shared header lock, then the records are read with that lock
  // released, so a slow fn does not keep other stations from the header.
  const int t = n - 1;
  std::vector<std::uint32_t> recnos;
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  // A prefix longer than the tag's key cannot match, so there is no search and the scan ends with
  // OK without calling fn.
  if (s.ok() && prefix.size() <= static_cast<std::size_t>(index_->key_length(t))) {
    IndexFile::Pos pos;
    IndexEntry e;
    s = index_->lower_bound(t, prefix, 0, pos);
    while (s.ok() && pos.valid()) {
      // Entries are in key order, so the matching ones lie side by side from lower_bound on, and
      // the first that does not match ends the walk.
      if (!(s = index_->entry_at(t, pos, e)).ok() || !text_equal_prefix(e.key, prefix)) break;
      recnos.push_back(e.recno);
      s = index_->next(pos);
    }
  }
  const std::uint32_t total = count_;
  release_header_lock();
  if (!s.ok()) return s;

  const std::size_t rl = static_cast<std::size_t>(record_length());
  const std::size_t per = std::max<std::size_t>(1, (std::size_t{1} << 20) / rl);
  const bool guarded = !exclusive_;
  std::string buf, key;
  Record rec(layout_);
  // Neighbouring entries whose record numbers rise by one are read together, up to about 1 MB.
  // Entries 5, 6, 7, 12 give one read of 5 to 7 and one of 12. The index order is kept for fn:
  // entries 12, 5 stay two reads, with 12 first.
  for (std::size_t i = 0; i < recnos.size();) {
    std::size_t j = i + 1;
    while (j < recnos.size() && j - i < per && recnos[j] == recnos[j - 1] + 1) ++j;
    const std::uint32_t first = recnos[i];
    const std::uint32_t k = static_cast<std::uint32_t>(j - i);
    i = j;
    if (first == 0 || first + k - 1 > total) continue;  // an entry the table does not hold
    buf.resize(static_cast<std::size_t>(k) * rl);
    const std::uint64_t at = header_length_ + static_cast<std::uint64_t>(first - 1) * rl;
    bool whole = false;
    for (int attempt = 0; attempt < 4 && !whole; ++attempt) {
      std::uint64_t c0 = 0, c1 = 0;
      bool m0 = false, m1 = false;
      if (guarded && (!index_->peek_counter(c0, m0).ok() || m0)) continue;
      s = read_exact(*file_, at, buf.size(), buf.data());
      if (s.cond() == Cond::corrupted)
        return corrupt(file_name_, "rekord " + std::to_string(first + k - 1) + " wychodzi poza plik");
      if (!s.ok()) return s;
      whole = !guarded || (index_->peek_counter(c1, m1).ok() && !m1 && c1 == c0);
    }
    for (std::uint32_t m = 0; m < k; ++m) {
      std::string& bytes = rec.mutable_bytes();
      if (whole) {
        bytes.assign(buf.data() + static_cast<std::size_t>(m) * rl, rl);
      } else if (!(s = read_record_bytes(first + m, bytes)).ok()) {
        return s;
      }
      if (bytes[0] == kDeletedMark) continue;
      bool included = false;
      // The header lock was released after the entries were gathered, so a record may have changed
      // since. Its key is built again from the bytes just read, and a record that has left the tag
      // or no longer has the prefix is skipped.
      if (!(s = index_->key_of(t, bytes, key, included)).ok()) return s;
      if (!included || !text_equal_prefix(key, prefix)) continue;
      if (!(s = fn(first + m, rec)).ok()) return s;
    }
  }
  return Status::Ok();
}

// ---------------------------------------------------------------------------- writing records

Status DbfTable::modify_record(std::uint32_t recno, const char* what,
                               const std::function<Status(std::string&)>& change) {
  // The common path of replace, write, delete_record and recall; change edits a copy of the record
  // as the file holds it at that moment. The record lock comes before the header lock, so a record
  // locked by another station ends the call without touching the header.
  Status s = check_writable(what);
  if (!s.ok()) return s;
  auto ctx_of = [&] { return std::string(what) + " rekordu " + std::to_string(recno) + " tabeli " + file_name_; };
  // Records never go away while the table is shared, so a number within the count last read
  // needs no look at the header before the lock; the count is read again under the header lock.
  if (recno < 1 || recno > count_) {
    if (!(s = refresh_count()).ok()) return s;
    if (recno < 1 || recno > count_) return Status::Error(Cond::not_found, ctx_of(), "brak takiego rekordu");
  }
  bool took = false;
  if (!(s = lock_write_record(recno, took)).ok()) return s;
  s = take_header_lock(true);
  if (s.ok()) {
    std::string old_bytes, new_bytes;
    // The count and the old bytes are read after the exclusive header lock is held. Read earlier,
    // they could be out of date by the time of the write, and change would then bring back values
    // another station had replaced.
    s = settle_held();
    if (s.ok()) s = refresh_count();
    if (s.ok() && recno > count_) s = Status::Error(Cond::not_found, ctx_of(), "brak takiego rekordu");
    if (s.ok()) s = prepare_index_write();
    if (s.ok()) s = read_record_bytes(recno, old_bytes);
    if (s.ok()) {
      new_bytes = old_bytes;
      s = change(new_bytes);
    }
    if (s.ok()) s = write_with_index(recno, old_bytes, new_bytes);
    // A step that failed may have left a change half done, so it is settled before the header lock
    // is let go. The status of this call is dropped to keep the first error for the caller.
    if (!s.ok()) settle_held().ignore();
    release_header_lock();
  }
  if (took) unlock_record(recno);
  // An error that arrives without a context gets the operation, the record and the table here; one
  // that already has a context is passed on as it is.
  if (!s.ok() && s.context().empty()) return Status::Error(s.cond(), ctx_of(), s.detail());
  return s;
}

Status DbfTable::convert_changes(const std::vector<FieldChange>& changes, Record& probe,
                                 std::vector<int>& fields) const {
  for (const FieldChange& c : changes) {
    // The values are converted into probe, and fields collects the indexes of what was set, in the
    // order of changes. The first unknown name or unfit value stops the work, and replace then
    // returns before modify_record is called.
    const int i = layout_->find(c.field);
    if (i < 0)
      return Status::Error(Cond::not_found, "zapis w tabeli " + file_name_, "brak pola " + upper_utf8(c.field));
    Status s = probe.set(i, c.value);
    if (!s.ok())
      return Status::Error(s.cond(), "zapis w tabeli " + file_name_ + ", pole " + upper_utf8(c.field), s.detail());
    fields.push_back(i);
  }
  return Status::Ok();
}

void DbfTable::put_fields(std::string& bytes, const Record& probe, const std::vector<int>& fields) const {
  // Only the bytes of the listed fields are copied. The rest stays as just read from the file, so
  // another station's change to a different field of the same record survives.
  for (int i : fields) {
    const std::size_t off = static_cast<std::size_t>(layout_->offset(i));
    const std::size_t w = static_cast<std::size_t>(layout_->field(i).width);
    bytes.replace(off, w, probe.bytes(), off, w);
  }
}

Status DbfTable::replace(std::uint32_t recno, const std::vector<FieldChange>& changes) {
  // Convert first, so that a value that does not fit changes nothing and takes no lock.
  Record probe(layout_);
  std::vector<int> idx;
  Status s = convert_changes(changes, probe, idx);
  if (!s.ok()) return s;
  s = modify_record(recno, "zapis", [&](std::string& bytes) {
    put_fields(bytes, probe, idx);
    return Status::Ok();
  });
  // When the record written is the current one, it is loaded again; otherwise the table would go
  // on showing the values from before the write.
  if (s.ok() && !eof_ && recno == recno_) s = reload();
  return s;
}

Status DbfTable::replace(const std::vector<FieldChange>& changes) {
  if (eof_)
    return Status::Error(Cond::not_found, "zapis w tabeli " + file_name_, "brak bieżącego rekordu (koniec tabeli)");
  return replace(recno_, changes);
}

Status DbfTable::write(std::uint32_t recno, const Record& rec) {
  if (rec.bytes().size() != static_cast<std::size_t>(record_length()))
    return Status::Error(Cond::invalid_argument, "zapis w tabeli " + file_name_, "rekord innej tabeli");
  Status s = modify_record(recno, "zapis", [&](std::string& bytes) {
    // The mark in byte 0 is kept from the file and not taken from rec, so writing a record neither
    // deletes nor restores it; delete_record and recall do that.
    char mark = bytes[0];
    bytes = rec.bytes();
    bytes[0] = mark;
    return Status::Ok();
  });
  if (s.ok() && !eof_ && recno == recno_) s = reload();
  return s;
}

Status DbfTable::delete_record(std::uint32_t recno) {
  return modify_record(recno, "usunięcie", [](std::string& bytes) {
    // Deleting changes the first byte alone. The record keeps its number and its data, which is
    // what lets recall bring it back.
    bytes[0] = kDeletedMark;
    return Status::Ok();
  });
}

Status DbfTable::recall(std::uint32_t recno) {
  return modify_record(recno, "przywrócenie", [](std::string& bytes) {
    bytes[0] = kLiveMark;
    return Status::Ok();
  });
}

// The records after the last one (and the 0x1A after them) first, then the count and the date
// of the change in the header.
Status DbfTable::write_appended(const std::string& records, std::uint32_t new_count) {
  Status s =
      file_->write_at(header_length_ + static_cast<std::uint64_t>(count_) * static_cast<std::uint64_t>(record_length()),
                      records.data(), records.size());
  if (!s.ok()) return s;
  // These seven bytes land at offsets 1 to 7: the date in 1 to 3 and the new count in 4 to 7,
  // where refresh_count reads it. count_ must still be the old count in this method, as it gives
  // the place of the new records; append raises it afterwards.
  char h[7];
  today(h);
  put_le32(h + 3, new_count);
  return file_->write_at(1, h, 7);
}

Status DbfTable::append(const Record& rec, std::uint32_t* recno) {
  Status s = check_writable("dopisanie");
  if (!s.ok()) return s;
  if (rec.bytes().size() != static_cast<std::size_t>(record_length()))
    return Status::Error(Cond::invalid_argument, "dopisanie do tabeli " + file_name_, "rekord innej tabeli");
  // The exclusive header lock is held from before the count is read until after the new one is
  // written. Without it two stations could both read 20 and both write record 21.
  if (!(s = take_header_lock(true)).ok())
    return Status::Error(s.cond(), "dopisanie do tabeli " + file_name_, s.detail());
  std::uint32_t n = 0;
  bool took = false;
  std::string bytes;
  s = settle_held();
  if (s.ok()) s = refresh_count();
  // Record numbers have 32 bits, so with 4294967295 records count_ + 1 would wrap to 0.
  if (s.ok() && count_ == 0xFFFFFFFFu)
    s = Status::Error(Cond::invalid_argument, "dopisanie do tabeli " + file_name_, "tabela pełna");
  if (s.ok()) {
    // The new record's lock, as for any record write: another station's table lock (or its lock
    // of this very number) refuses the append before anything is written.
    n = count_ + 1;
    s = lock_write_record(n, took);
    if (!s.ok()) s = Status::Error(s.cond(), "dopisanie do tabeli " + file_name_, s.detail());
  }
  if (s.ok()) s = prepare_index_write();
  // begin_change comes before the first byte is written and end_change after the index is updated,
  // so the whole append lies between them. Scans compare the index's change counter around their
  // reads to notice such a change.
  if (s.ok() && index_) s = index_->begin_change();
  if (s.ok()) {
    window_drop();
    bytes.reserve(rec.bytes().size() + 1);
    bytes = rec.bytes();
    bytes[0] = kLiveMark;
    bytes += kEof;
    // The record first, then the count: a station that dies between the two leaves a complete
    // record beyond the count, which the repair keeps.
    s = write_appended(bytes, n);
    // The end mark was written together with the record but is no part of it. It is cut off before
    // the bytes go to the index and become the current record.
    bytes.pop_back();
    if (s.ok()) {
      count_ = n;
      if (index_) {
        s = index_update(n, nullptr, &bytes);
        if (s.ok()) s = index_->end_change(n);
      }
    }
  }
  // A failure in the middle (a full disk, an I/O error) takes the append back at once.
  if (!s.ok()) settle_held().ignore();
  if (took) unlock_record(n);
  release_header_lock();
  if (!s.ok()) return s;
  if (recno) *recno = n;
  // The table now stands on the new record, with the bytes at hand instead of a second read. A
  // failed append returns above and leaves both *recno and the current position alone.
  return stand_on_bytes(n, std::move(bytes));
}

Status DbfTable::append_blank(std::uint32_t* recno) {
  Record r(layout_);
  return append(r, recno);
}

Status DbfTable::flush() {
  // The table file goes first; if its sync fails, the index is not synced and that error is
  // returned.
  Status s = file_->sync();
  if (s.ok() && index_) s = index_->sync();
  return s;
}

}  // namespace irv::data
