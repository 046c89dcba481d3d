// DbfTable: its index tags, the entries a record change moves, rebuilding and checking the tags.
#include "engine/dbf_table.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "common/codepage.h"
#include "common/paths.h"
#include "engine/dbf_table_shared.h"

namespace irv::data {

using namespace dbf_detail;

// ---------------------------------------------------------------------------- tags

int DbfTable::tag_count() const { return index_ ? index_->tag_count() : 0; }

TagInfo DbfTable::tag(int n) const {
  TagInfo t;
  const TagDef& d = index_->tag_def(n - 1);
  t.name = d.name;
  t.key = d.key;
  t.filter = d.filter;
  t.key_length = index_->key_length(n - 1);
  return t;
}

int DbfTable::tag_number(std::string_view name) const {
  std::string n;
  for (char c : trim(name)) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int i = 0; i < tag_count(); ++i)
    if (index_->tag_def(i).name == n) return i + 1;
  return 0;
}

namespace dbf_detail {

Status key_changes(IndexFile& ix, const std::string* old_bytes, const std::string* new_bytes,
                   std::vector<KeyChange>& out, std::size_t from, std::size_t to) {
  out.clear();
  KeyChange c;
  for (int i = 0; i < ix.tag_count(); ++i) {
    // (from 0: the deletion mark changed, which decides whether there is an entry at all.)
    if (old_bytes && new_bytes && from > 0 && !ix.tag_reads(i, from, to)) continue;
    c.tag = i;
    c.old_in = c.new_in = false;
    Status s;
    if (old_bytes && (*old_bytes)[0] != kDeletedMark) {
      if (!(s = ix.key_of(i, *old_bytes, c.old_key, c.old_in)).ok()) return s;
    }
    if (new_bytes && (*new_bytes)[0] != kDeletedMark) {
      if (!(s = ix.key_of(i, *new_bytes, c.new_key, c.new_in)).ok()) return s;
    }
    if (c.old_in == c.new_in && (!c.old_in || c.old_key == c.new_key)) continue;
    out.push_back(c);
  }
  return Status::Ok();
}

Status apply_key_changes(IndexFile& ix, std::uint32_t recno, const std::vector<KeyChange>& changes) {
  for (const KeyChange& c : changes) {
    Status s;
    if (c.old_in && !(s = ix.erase(c.tag, {c.old_key, recno})).ok()) return s;
    if (c.new_in && !(s = ix.insert(c.tag, {c.new_key, recno})).ok()) return s;
  }
  return Status::Ok();
}

}  // namespace dbf_detail

Status DbfTable::index_update(std::uint32_t recno, const std::string* old_bytes, const std::string* new_bytes) {
  std::vector<KeyChange> changes;
  Status s = key_changes(*index_, old_bytes, new_bytes, changes);
  if (s.ok()) s = apply_key_changes(*index_, recno, changes);
  return s;
}

// Writes the changed bytes of a record and keeps the tags in step. REQUIRES: the record's lock and
// the header lock (exclusive) when there are tags. A change that moves no key marks nothing as
// being changed, but still moves the index's change counter, which tells other stations that
// records they may have read ahead are stale.
Status DbfTable::write_with_index(std::uint32_t recno, const std::string& old_bytes, const std::string& new_bytes) {
  std::size_t a = 0, b = new_bytes.size();
  while (a < b && old_bytes[a] == new_bytes[a]) ++a;
  while (b > a && old_bytes[b - 1] == new_bytes[b - 1]) --b;
  if (a == b) return Status::Ok();
  Status s;
  std::vector<KeyChange> changes;
  if (index_) {
    if (!(s = key_changes(*index_, &old_bytes, &new_bytes, changes, a, b)).ok()) return s;
    if (!changes.empty() && !(s = index_->begin_change()).ok()) return s;
  }
  if (!(s = write_record_bytes(recno, new_bytes, static_cast<int>(a), static_cast<int>(b - a))).ok()) return s;
  if (index_) {
    if (!(s = apply_key_changes(*index_, recno, changes)).ok()) return s;
    if (!(s = index_->end_change(count_)).ok()) return s;
  }
  return Status::Ok();
}

Status DbfTable::prepare_index_write() {
  if (index_damaged_) return corrupt(file_name_, "indeks tabeli jest uszkodzony i wymaga odbudowy");
  if (!index_) return Status::Ok();
  Status s = index_->refresh();
  if (s.ok() && index_->table_count() != count_)
    s = Status::Error(Cond::corrupted, "indeks '" + path_file_name(index_path_for(path_)) + "'",
                      "indeks nie pasuje do tabeli (inna liczba rekordów)");
  return s;
}

// ---------------------------------------------------------------------------- rebuilding and checking tags

Status DbfTable::rebuild_tags(const std::vector<TagDef>* tags) { return rebuild_index(tags, true); }

Status DbfTable::rebuild_index(const std::vector<TagDef>* tags, bool cancellable) {
  Status s = check_writable("odbudowa indeksu");
  if (!s.ok()) return s;
  if (!exclusive_)
    return Status::Error(Cond::in_use, "odbudowa indeksu tabeli " + file_name_, "wymaga wyłącznego dostępu");
  const std::string ip = index_path_for(path_);
  std::vector<TagDef> defs;
  if (tags)
    defs = *tags;
  else if (index_)
    defs = index_->tag_defs();
  else if (!saved_tags_.empty())
    defs = saved_tags_;
  else if (env_->exists(ip)) {
    return Status::Error(Cond::corrupted, "indeks '" + path_file_name(ip) + "'",
                         "nie da się odczytać listy znaczników; podaj ją do odbudowy");
  } else {
    return Status::Ok();  // a table without tags
  }
  saved_tags_ = defs;
  if (defs.empty()) return drop_tags();
  // The new index is built beside the old one and renamed into place, so that a failure leaves
  // the old file (and its list of tags) readable.
  const std::string tmp = ip + ".$NW";
  if (!(s = IndexFile::create(env_, tmp, *layout_, defs)).ok()) {
    env_->remove(tmp).ignore();
    return s;
  }
  std::unique_ptr<IndexFile> ix;
  if (!(s = IndexFile::open(env_, tmp, layout_, true, ix)).ok()) {
    env_->remove(tmp).ignore();
    return s;
  }
  if (!(s = refresh_count()).ok()) {
    ix.reset();
    env_->remove(tmp).ignore();
    return s;
  }
  std::vector<std::vector<IndexEntry>> entries;
  // Progress in records: each read for its keys, then the sorting, the tags' pages and the
  // forced write, which take about a quarter of that time, so that they move the bar too.
  const std::uint64_t reading = count_;
  const std::uint64_t work = reading + reading / 4;
  const int n_tags = ix->tag_count();
  s = tag_entries(*ix, count_, entries, [&](std::uint32_t done) { return report_progress(done, work) && cancellable; });
  if (!s.ok()) {
    ix.reset();
    env_->remove(tmp).ignore();
    return s;
  }
  s = ix->rebuild(std::move(entries), count_, [&](int written) {
    const std::uint64_t writing = work - reading;
    (void)report_progress(
        reading + writing * static_cast<std::uint64_t>(written) / static_cast<std::uint64_t>(n_tags + 1), work);
  });
  if (s.ok()) s = ix->sync();
  if (s.ok()) (void)report_progress(work, work);
  ix.reset();
  if (s.ok()) {
    // Where an open file cannot be renamed over, the old index is let go of first and, should
    // the rename fail, opened again as it was.
    const bool lets_go = index_ && !env_->replaces_open_files();
    if (lets_go) index_.reset();
    s = replace_open_file(env_, tmp, ip, nullptr);
    if (!s.ok() && lets_go && IndexFile::open(env_, ip, layout_, true, ix).ok()) index_ = std::move(ix);
  }
  if (!s.ok()) {
    env_->remove(tmp).ignore();
    return s;
  }
  index_.reset();
  index_damaged_ = true;
  if (!(s = IndexFile::open(env_, ip, layout_, true, ix)).ok()) return s;
  index_ = std::move(ix);
  index_damaged_ = false;
  if (order_ > index_->tag_count()) order_ = 0;
  return Status::Ok();
}

Status DbfTable::tag_entries(const IndexFile& ix, std::uint32_t count, std::vector<std::vector<IndexEntry>>& entries,
                             const std::function<bool(std::uint32_t)>& step) {
  entries.assign(static_cast<std::size_t>(ix.tag_count()), {});
  const std::uint64_t rl = static_cast<std::uint64_t>(record_length());
  const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (1u << 20) / rl));
  std::string buf;
  for (std::uint32_t r = 1; r <= count; r += per) {
    std::uint32_t k = std::min(per, count - r + 1);
    buf.resize(static_cast<std::size_t>(k * rl));
    Status s = read_exact(*file_, header_length_ + (r - 1) * rl, buf.size(), buf.data());
    if (!s.ok()) return s;
    // Each tag's keys of the chunk on a thread of its own (the expressions are read-only).
    auto of_tag = [&ix, &buf, &entries, k, rl, r](int t) -> Status {
      auto& list = entries[static_cast<std::size_t>(t)];
      for (std::uint32_t i = 0; i < k; ++i) {
        std::string_view rec(buf.data() + i * rl, static_cast<std::size_t>(rl));
        if (rec[0] == kDeletedMark) continue;
        std::string key;
        bool in = false;
        Status ks = ix.key_of(t, rec, key, in);
        if (!ks.ok()) return ks;
        if (in) list.push_back({std::move(key), r + i});
      }
      return Status::Ok();
    };
    std::vector<Status> done(static_cast<std::size_t>(ix.tag_count()), Status::Ok());
    {
      std::vector<std::thread> workers;
      for (int t = 1; t < ix.tag_count(); ++t)
        workers.emplace_back([&of_tag, &done, t] { done[static_cast<std::size_t>(t)] = of_tag(t); });
      if (ix.tag_count() > 0) done[0] = of_tag(0);
      for (std::thread& w : workers) w.join();
    }
    for (const Status& ks : done)
      if (!ks.ok()) return ks;
    if (step && step(r + k - 1))
      return Status::Error(Cond::cancelled, "odbudowa indeksu tabeli " + file_name_, "przerwana przez użytkownika");
  }
  return Status::Ok();
}

bool DbfTable::report_progress(std::uint64_t done, std::uint64_t total) {
  if (progress_ == nullptr) return false;
  progress_->update(done, total,
                    progress_text_.empty() ? std::string_view(file_name_) : std::string_view(progress_text_));
  return progress_->cancel_requested();
}

Status DbfTable::check_tags(std::uint64_t* entries) {
  if (entries) *entries = 0;
  if (!index_) return Status::Ok();
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  struct Release {
    DbfTable& t;
    ~Release() { t.release_header_lock(); }
  } release{*this};
  const std::string ip = path_file_name(index_path_for(path_));
  auto bad = [&](int i, const std::string& what) {
    return Status::Error(Cond::corrupted, "indeks '" + ip + "'", "znacznik " + index_->tag_def(i).name + ": " + what);
  };
  if (!(s = index_->refresh()).ok()) return s;
  if (!(s = refresh_count()).ok()) return s;
  // The keys the records make, in the tags' order.
  std::vector<std::vector<IndexEntry>> want(static_cast<std::size_t>(index_->tag_count()));
  const std::uint64_t rl = static_cast<std::uint64_t>(record_length());
  const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (1u << 20) / rl));
  // Progress in records: the table read once, then each tag's entries.
  const std::uint64_t work = static_cast<std::uint64_t>(count_) * (1 + static_cast<std::uint64_t>(index_->tag_count()));
  auto stopped = [&] {
    return Status::Error(Cond::cancelled, "kontrola indeksu '" + ip + "'", "przerwana przez użytkownika");
  };
  std::string buf;
  for (std::uint32_t r = 1; r <= count_; r += per) {
    const std::uint32_t k = std::min(per, count_ - r + 1);
    buf.resize(static_cast<std::size_t>(k * rl));
    if (!(s = read_exact(*file_, header_length_ + (r - 1) * rl, buf.size(), buf.data())).ok()) return s;
    for (std::uint32_t i = 0; i < k; ++i) {
      std::string_view rec(buf.data() + i * rl, static_cast<std::size_t>(rl));
      if (rec[0] == kDeletedMark) continue;
      for (int t = 0; t < index_->tag_count(); ++t) {
        std::string key;
        bool in = false;
        if (!(s = index_->key_of(t, rec, key, in)).ok()) return s;
        if (in) want[static_cast<std::size_t>(t)].push_back({std::move(key), r + i});
      }
    }
    if (report_progress(r + k - 1, work)) return stopped();
  }
  const auto before = [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  };
  // Whether a tag's entries, in their order, are exactly its records' keys in the tag's order:
  // each entry after the one before it, each naming a record of the tag by its key, no record
  // twice, as many entries as records. One look at each entry (`w` is in record order, as read);
  // only when this fails are the records' keys sorted to say what is wrong.
  std::vector<std::uint32_t> entry_of;
  const auto in_order = [&](const std::vector<IndexEntry>& got, const std::vector<IndexEntry>& w) {
    if (got.size() != w.size()) return false;
    constexpr std::uint32_t kNone = UINT32_MAX;
    entry_of.assign(static_cast<std::size_t>(count_) + 1, kNone);
    for (std::size_t i = 0; i < w.size(); ++i) entry_of[w[i].recno] = static_cast<std::uint32_t>(i);
    for (std::size_t e = 0; e < got.size(); ++e) {
      if (e > 0 && !before(got[e - 1], got[e])) return false;
      const std::uint32_t r = got[e].recno;
      if (r == 0 || r > count_ || entry_of[r] == kNone || w[entry_of[r]].key != got[e].key) return false;
      entry_of[r] = kNone;
    }
    return true;
  };
  for (int t = 0; t < index_->tag_count(); ++t) {
    auto& w = want[static_cast<std::size_t>(t)];
    std::vector<IndexEntry> got;
    if (!(s = index_->scan(t, got)).ok()) return bad(t, s.detail());
    if (!in_order(got, w)) {
      std::sort(w.begin(), w.end(), before);
      for (std::size_t e = 0; e < std::min(got.size(), w.size()); ++e)
        if (got[e].key != w[e].key || got[e].recno != w[e].recno)
          return bad(t, "wpis " + std::to_string(e + 1) + " wskazuje rekord " + std::to_string(got[e].recno) +
                            ", a powinien rekord " + std::to_string(w[e].recno));
      if (got.size() != w.size())
        return bad(t, "wpisów " + std::to_string(got.size()) + ", a rekordów do niego " + std::to_string(w.size()));
    }
    // Every entry found again from the root visits every inner page on the way.
    const std::uint64_t done = static_cast<std::uint64_t>(count_) * (1 + static_cast<std::uint64_t>(t));
    std::uint64_t seen = 0;
    for (const IndexEntry& e : got) {
      if (++seen % 4096 == 0 && report_progress(done + seen, work)) return stopped();
      IndexFile::Pos pos;
      IndexEntry at;
      if (!(s = index_->lower_bound(t, e.key, e.recno, pos)).ok()) return bad(t, s.detail());
      if (!pos.valid() || !(s = index_->entry_at(t, pos, at)).ok() || at.key != e.key || at.recno != e.recno)
        return bad(t, "rekordu " + std::to_string(e.recno) + " nie da się odnaleźć od korzenia");
    }
    if (entries) *entries += got.size();
  }
  return Status::Ok();
}

Status DbfTable::add_tag(const TagDef& tag) {
  if (!exclusive_)
    return Status::Error(Cond::in_use, "dodanie znacznika do tabeli " + file_name_, "wymaga wyłącznego dostępu");
  if (tag_number(tag.name) != 0)
    return Status::Error(Cond::exists, "dodanie znacznika do tabeli " + file_name_,
                         "znacznik " + tag.name + " już jest");
  std::vector<TagDef> defs = index_ ? index_->tag_defs() : saved_tags_;
  defs.push_back(tag);
  return rebuild_tags(&defs);
}

Status DbfTable::drop_tags() {
  if (!exclusive_)
    return Status::Error(Cond::in_use, "usunięcie indeksu tabeli " + file_name_, "wymaga wyłącznego dostępu");
  index_.reset();
  index_damaged_ = false;
  saved_tags_.clear();
  order_ = 0;
  const std::string ip = index_path_for(path_);
  if (env_->exists(ip)) return env_->remove(ip);
  return Status::Ok();
}

}  // namespace irv::data
