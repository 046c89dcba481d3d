// DbfTable: writes of many records at once, the rewriting of the file (pack, zap) and copying.
#include "engine/dbf_table.h"

#include <algorithm>
#include <cstring>

#include "engine/dbf_table_shared.h"

namespace irv::data {

using namespace dbf_detail;

// ---------------------------------------------------------------------------- writing many records

Status DbfTable::replace_many(const std::vector<RecordChanges>& list) {
  Status s = check_writable("zapis");
  if (!s.ok()) return s;
  const std::string ctx = "zapis w tabeli " + file_name_;
  if (list.empty()) return Status::Ok();
  // Every value converted first, so that one that does not fit changes nothing and takes no lock.
  // Each record keeps only the converted bytes of its changed fields, not a whole record: a
  // month's registration lists every card of the register. All records' fields and bytes are kept
  // in two shared arrays, each record holding its place in them.
  struct Prepared {
    std::uint32_t recno;
    std::size_t first_field, fields_end;  // in `all_fields`
    std::size_t first_byte;               // in `all_bytes`, the fields' bytes one after another
  };
  std::vector<Prepared> work;
  work.reserve(list.size());
  std::vector<int> all_fields, one;
  std::string all_bytes;
  Record probe(layout_);
  for (const RecordChanges& rc : list) {
    Prepared p{rc.recno, all_fields.size(), 0, all_bytes.size()};
    one.clear();
    if (!(s = convert_changes(rc.changes, probe, one)).ok()) return s;
    for (int i : one) {
      all_fields.push_back(i);
      all_bytes.append(probe.bytes(), static_cast<std::size_t>(layout_->offset(i)),
                       static_cast<std::size_t>(layout_->field(i).width));
    }
    p.fields_end = all_fields.size();
    work.push_back(p);
  }
  std::vector<std::uint32_t> numbers;
  numbers.reserve(work.size());
  for (const Prepared& p : work) numbers.push_back(p.recno);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  if (numbers.front() < 1) return Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  if (numbers.back() > count_ && !(s = refresh_count()).ok()) return s;
  if (numbers.back() > count_) return Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  // Every record's lock before anything is written: one held elsewhere refuses the whole list.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> taken;
  if (!(s = lock_ranges(numbers, taken, ctx)).ok()) return s;
  if (!(s = take_header_lock(true)).ok()) {
    unlock_ranges(taken);
    return Status::Error(s.cond(), ctx, s.detail());
  }
  s = settle_held();
  if (s.ok()) s = refresh_count();
  if (s.ok() && numbers.back() > count_) s = Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  if (s.ok()) s = prepare_index_write();
  bool marked = false;
  bool current_changed = false;
  const std::size_t rl = static_cast<std::size_t>(record_length());
  const std::size_t run_max = std::max<std::size_t>(1, (std::size_t{1} << 20) / rl);
  std::string buf, old_bytes, new_bytes;
  std::vector<KeyChange> changes;
  window_drop();
  // Runs of the list with consecutive record numbers are read in one piece, changed in memory and
  // written back from the first to the last changed byte (all of it under this table's locks).
  for (std::size_t w = 0; s.ok() && w < work.size();) {
    std::size_t e = w + 1;
    while (e < work.size() && e - w < run_max && work[e].recno == work[e - 1].recno + 1) ++e;
    const std::uint32_t first = work[w].recno;
    const std::uint64_t at = header_length_ + static_cast<std::uint64_t>(first - 1) * rl;
    buf.resize((e - w) * rl);
    s = read_exact(*file_, at, buf.size(), buf.data());
    if (s.cond() == Cond::corrupted)
      s = corrupt(file_name_, "rekord " + std::to_string(work[e - 1].recno) + " wychodzi poza plik");
    std::size_t lo = buf.size(), hi = 0;
    for (std::size_t i = w; s.ok() && i < e; ++i) {
      const Prepared& p = work[i];
      const std::size_t base = (i - w) * rl;
      // Only the fields written can differ: the changed range is found from them alone, and the
      // record is copied aside only when a tag reads that range.
      std::size_t a = rl, b = 0;
      for (std::size_t k = p.first_field, from = p.first_byte; k < p.fields_end; ++k) {
        const std::size_t off = static_cast<std::size_t>(layout_->offset(all_fields[k]));
        const std::size_t width = static_cast<std::size_t>(layout_->field(all_fields[k]).width);
        if (std::memcmp(buf.data() + base + off, all_bytes.data() + from, width) != 0) {
          a = std::min(a, off);
          b = std::max(b, off + width);
        }
        from += width;
      }
      if (a >= b) continue;
      bool keys = false;
      for (int tag = 0; index_ && !keys && tag < index_->tag_count(); ++tag) keys = index_->tag_reads(tag, a, b);
      if (keys) old_bytes.assign(buf, base, rl);
      for (std::size_t k = p.first_field, from = p.first_byte; k < p.fields_end; ++k) {
        const std::size_t off = static_cast<std::size_t>(layout_->offset(all_fields[k]));
        const std::size_t width = static_cast<std::size_t>(layout_->field(all_fields[k]).width);
        std::memcpy(buf.data() + base + off, all_bytes.data() + from, width);
        from += width;
      }
      if (keys) {
        new_bytes.assign(buf, base, rl);
        if (!(s = key_changes(*index_, &old_bytes, &new_bytes, changes, a, b)).ok()) break;
        if (!changes.empty() && !marked) {
          if (!(s = index_->begin_change()).ok()) break;
          marked = true;
        }
        if (!(s = apply_key_changes(*index_, p.recno, changes)).ok()) break;
      }
      lo = std::min(lo, base + a);
      hi = std::max(hi, base + b);
      current_changed = current_changed || p.recno == recno_;
    }
    if (s.ok() && lo < hi) s = file_->write_at(at + lo, buf.data() + lo, hi - lo);
    w = e;
  }
  // Once for the whole list: the change counter tells the other stations the records changed.
  if (s.ok() && index_) s = index_->end_change(count_);
  if (!s.ok()) settle_held().ignore();
  release_header_lock();
  unlock_ranges(taken);
  if (!s.ok()) return s.context().empty() ? Status::Error(s.cond(), ctx, s.detail()) : s;
  if (current_changed && !eof_) s = reload();
  return s;
}

Status DbfTable::lock_ranges(const std::vector<std::uint32_t>& numbers,
                             std::vector<std::pair<std::uint32_t, std::uint32_t>>& taken, const std::string& ctx) {
  taken.clear();
  if (exclusive_ || table_locked_) return Status::Ok();
  Status s;
  // Runs of consecutive numbers this table does not hold yet, each locked in one call (a lock of
  // our own inside a run must survive the release afterwards, so runs stop at it).
  for (std::size_t i = 0; i < numbers.size();) {
    if (held_.count(numbers[i]) != 0) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1 && held_.count(numbers[j]) == 0) ++j;
    const std::uint32_t from = numbers[i], to = numbers[j - 1];
    const std::uint64_t off = kLockRecords + from, len = static_cast<std::uint64_t>(to - from) + 1;
    s = file_->try_lock(off, len, LockKind::exclusive);
    if (!s.ok()) {
      if (s.cond() == Cond::locked) {
        bool held = false;
        std::uint64_t hoff = 0, hlen = 0;
        if (file_->probe_lock(off, len, held, hoff, hlen).ok() && held && (hlen == 0 || hlen > len))
          s = Status::Error(Cond::in_use, ctx, "cała tabela jest zablokowana przez inne stanowisko");
        else
          s = Status::Error(Cond::locked, ctx, "rekord jest zablokowany przez inne stanowisko");
      } else {
        s = Status::Error(s.cond(), ctx, s.detail());
      }
      unlock_ranges(taken);
      return s;
    }
    taken.emplace_back(from, to);
    i = j;
  }
  return Status::Ok();
}

void DbfTable::unlock_ranges(std::vector<std::pair<std::uint32_t, std::uint32_t>>& taken) {
  for (const auto& r : taken) file_->unlock(kLockRecords + r.first, static_cast<std::uint64_t>(r.second - r.first) + 1);
  taken.clear();
}

Status DbfTable::append_many(const std::vector<Record>& recs, std::uint32_t* first_recno) {
  Status s = check_writable("dopisanie");
  if (!s.ok()) return s;
  const std::string ctx = "dopisanie do tabeli " + file_name_;
  const std::size_t rl = static_cast<std::size_t>(record_length());
  for (const Record& r : recs)
    if (r.bytes().size() != rl) return Status::Error(Cond::invalid_argument, ctx, "rekord innej tabeli");
  if (first_recno) *first_recno = 0;
  if (recs.empty()) return Status::Ok();
  if (recs.size() > 0xFFFFFFFEu) return Status::Error(Cond::invalid_argument, ctx, "tabela pełna");
  if (!(s = take_header_lock(true)).ok()) return Status::Error(s.cond(), ctx, s.detail());
  const std::uint32_t k = static_cast<std::uint32_t>(recs.size());
  s = settle_held();
  if (s.ok()) s = refresh_count();
  if (s.ok() && count_ > 0xFFFFFFFFu - k) s = Status::Error(Cond::invalid_argument, ctx, "tabela pełna");
  const std::uint32_t first = count_ + 1, last = count_ + k;
  // The new records' locks first: another station's table lock, or its lock of one of the new
  // numbers, refuses the whole append before anything is written.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> taken;  // [from, to]
  if (s.ok()) {
    std::vector<std::uint32_t> numbers(k);
    for (std::uint32_t i = 0; i < k; ++i) numbers[i] = first + i;
    s = lock_ranges(numbers, taken, ctx);
  }
  if (s.ok()) s = prepare_index_write();
  // The tags' entries, computed before anything is written so that a key that cannot be evaluated
  // changes nothing; sorted so that the inserts walk each tag's pages once, left to right.
  std::vector<std::vector<IndexEntry>> entries;
  if (s.ok() && index_) {
    entries.resize(static_cast<std::size_t>(index_->tag_count()));
    std::string bytes;
    const auto before = [](const IndexEntry& a, const IndexEntry& b) {
      const int c = a.key.compare(b.key);  // as unsigned bytes
      return c != 0 ? c < 0 : a.recno < b.recno;
    };
    for (int t = 0; s.ok() && t < index_->tag_count(); ++t) {
      auto& list = entries[static_cast<std::size_t>(t)];
      list.reserve(recs.size());
      for (std::uint32_t i = 0; s.ok() && i < k; ++i) {
        // Keys of the record as it will be written: live.
        std::string_view live = recs[i].bytes();
        if (live[0] != kLiveMark) {
          bytes = live;
          bytes[0] = kLiveMark;
          live = bytes;
        }
        IndexEntry e;
        bool included = false;
        s = index_->key_of(t, live, e.key, included);
        e.recno = first + i;
        if (s.ok() && included) list.push_back(std::move(e));
      }
      // Batches often come in key order already (write-offs by position, one month).
      if (!std::is_sorted(list.begin(), list.end(), before)) std::sort(list.begin(), list.end(), before);
    }
  }
  if (s.ok() && index_) s = index_->begin_change();
  if (s.ok()) {
    window_drop();
    std::string out;
    out.reserve(static_cast<std::size_t>(k) * rl + 1);
    for (const Record& r : recs) {
      const std::size_t at = out.size();
      out += r.bytes();
      out[at] = kLiveMark;
    }
    out += kEof;
    // The records first, then the count: a station that dies between the two leaves complete
    // records beyond the count, which the repair keeps.
    s = write_appended(out, last);
    if (s.ok()) {
      count_ = last;
      if (index_) {
        for (int t = 0; s.ok() && t < index_->tag_count(); ++t)
          s = index_->insert_many(t, entries[static_cast<std::size_t>(t)]);
        if (s.ok()) s = index_->end_change(last);
      }
    }
  }
  if (!s.ok()) settle_held().ignore();
  unlock_ranges(taken);
  release_header_lock();
  if (!s.ok()) return s.context().empty() ? Status::Error(s.cond(), ctx, s.detail()) : s;
  if (first_recno) *first_recno = first;
  return Status::Ok();
}

// ---------------------------------------------------------------------------- pack, zap

// Writes a new table file beside the old one holding the given records, takes its open lock, and
// renames it into place, so that a failure at any point leaves the old table as it was.
Status DbfTable::rewrite_file(const std::function<Status(File&, std::uint32_t&)>& fill) {
  const std::string tmp = path_ + ".$PK";
  std::unique_ptr<File> f;
  Status s = env_->open(tmp, OpenMode::create_trunc, f);
  if (!s.ok()) return s;
  s = f->try_lock(kLockOpen, 1, LockKind::exclusive);
  std::uint32_t n = 0;
  std::string head;
  if (s.ok()) {
    // The old header as it stands (its flavour and descriptors), with the new count.
    head.resize(header_length_);
    s = read_exact(*file_, 0, header_length_, head.data());
  }
  if (s.ok()) s = f->write_at(0, head.data(), head.size());
  if (s.ok()) s = fill(*f, n);
  if (s.ok()) {
    char e = kEof;
    s = f->write_at(header_length_ + static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(record_length()), &e,
                    1);
  }
  if (s.ok()) {
    char h[7];
    today(h);
    put_le32(h + 3, n);
    s = f->write_at(1, h, 7);
  }
  if (s.ok()) s = f->sync();
  if (s.ok()) {
    // Where the old file has to be let go of before the rename, its locks go with it; should the
    // rename fail, it is taken back with its open lock alone.
    const bool lets_go = !env_->replaces_open_files();
    if (lets_go) {
      window_drop();
      held_.clear();
      table_locked_ = false;
      header_lock_depth_ = 0;
    }
    bool relocked = false;
    s = replace_open_file(env_, tmp, path_, &file_, [&relocked](File& back) {
      Status ls = back.try_lock(kLockOpen, 1, LockKind::exclusive);
      relocked = ls.ok();
      return ls;
    });
    if (!s.ok() && lets_go) {
      open_lock_held_ = relocked;
      if (!file_) {
        // The old file could not even be opened again: the new one, complete, stays under its
        // temporary name for the repair, and the table reads it until it is closed.
        file_ = std::move(f);
        read_only_ = true;
        return s;
      }
    }
  }
  if (!s.ok()) {
    f.reset();
    env_->remove(tmp).ignore();
    return s;
  }
  // The new file is ours with its exclusive lock; the old one goes with its locks.
  window_drop();
  held_.clear();
  table_locked_ = false;
  header_lock_depth_ = 0;
  file_ = std::move(f);
  open_lock_held_ = true;
  count_ = n;
  return Status::Ok();
}

Status DbfTable::pack() {
  Status s = check_writable("pakowanie");
  if (!s.ok()) return s;
  if (!exclusive_) return Status::Error(Cond::in_use, "pakowanie tabeli " + file_name_, "wymaga wyłącznego dostępu");
  if (!(s = refresh_count()).ok()) return s;
  const std::uint64_t rl = static_cast<std::uint64_t>(record_length());
  s = rewrite_file([&](File& f, std::uint32_t& n) {
    const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (1u << 20) / rl));
    std::string buf, out;
    for (std::uint32_t r = 1; r <= count_; r += per) {
      std::uint32_t k = std::min(per, count_ - r + 1);
      buf.resize(static_cast<std::size_t>(k * rl));
      Status rs = read_exact(*file_, header_length_ + (r - 1) * rl, buf.size(), buf.data());
      if (!rs.ok()) return rs;
      out.clear();
      for (std::uint32_t i = 0; i < k; ++i)
        if (buf[static_cast<std::size_t>(i * rl)] != kDeletedMark)
          out.append(buf, static_cast<std::size_t>(i * rl), static_cast<std::size_t>(rl));
      if (!out.empty()) {
        rs = f.write_at(header_length_ + n * rl, out.data(), out.size());
        if (!rs.ok()) return rs;
        n += static_cast<std::uint32_t>(out.size() / rl);
      }
      (void)report_progress(r + k - 1, count_);  // packing goes on to its end
    }
    return Status::Ok();
  });
  if (!s.ok()) return s;
  if (index_ || index_damaged_ || !saved_tags_.empty()) {
    if (!(s = rebuild_index(nullptr, false)).ok()) return s;
  }
  return go_top();
}

Status DbfTable::zap() {
  Status s = check_writable("opróżnienie");
  if (!s.ok()) return s;
  if (!exclusive_) return Status::Error(Cond::in_use, "opróżnienie tabeli " + file_name_, "wymaga wyłącznego dostępu");
  s = rewrite_file([](File&, std::uint32_t& n) {
    n = 0;
    return Status::Ok();
  });
  if (!s.ok()) return s;
  if (index_ || index_damaged_ || !saved_tags_.empty()) {
    if (!(s = rebuild_index(nullptr, false)).ok()) return s;
  }
  return go_top();
}

// ---------------------------------------------------------------------------- copying

Status DbfTable::copy_records(DbfTable& from, DbfTable& to, std::uint32_t* copied, std::uint32_t* too_wide) {
  std::uint32_t n_copied = 0, n_wide = 0;
  const RecordLayout& sl = from.layout();
  const RecordLayout& tl = to.layout();
  std::vector<int> src(static_cast<std::size_t>(tl.field_count()), -1);
  for (int i = 0; i < tl.field_count(); ++i) src[static_cast<std::size_t>(i)] = sl.find(tl.field(i).name);
  std::uint32_t count = 0;
  Status s = from.raw_count(count);
  if (!s.ok()) return s;
  Record in(from.layout_ptr());
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (!(s = from.read_record_bytes(r, in.mutable_bytes())).ok()) return s;
    if (in.deleted()) continue;
    Record out(to.layout_ptr());
    for (int i = 0; i < tl.field_count(); ++i) {
      int j = src[static_cast<std::size_t>(i)];
      if (j < 0) continue;
      const FieldType st = sl.field(j).type, tt = tl.field(i).type;
      Status fs;
      if (st == tt && (st == FieldType::character || st == FieldType::date || st == FieldType::datetime)) {
        fs = out.set_raw(i, in.raw(j));
      } else if (st == FieldType::numeric) {
        fs = out.set(i, in.decimal(j));
      } else if (st == FieldType::date) {
        fs = out.set(i, in.date(j));
      } else if (st == FieldType::datetime) {
        fs = out.set(i, in.datetime(j));
      } else if (tt == FieldType::character) {
        fs = out.set_raw(i, in.raw(j));
      } else {
        fs = out.set(i, in.text(j));
      }
      if (fs.cond() == Cond::too_wide) ++n_wide;
    }
    if (!(s = to.append(out)).ok()) return s;
    ++n_copied;
    if (from.report_progress(r, count)) {
      if (copied) *copied = n_copied;
      return Status::Error(Cond::cancelled, "kopiowanie rekordów tabeli " + from.file_name_,
                           "przerwane przez użytkownika");
    }
  }
  if (copied) *copied = n_copied;
  if (too_wide) *too_wide = n_wide;
  return Status::Ok();
}

}  // namespace irv::data
