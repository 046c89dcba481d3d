// DbfTable: the repair of a damaged table in place and the salvage of what a damaged file still holds.
#include "engine/dbf_table.h"

#include <algorithm>

#include "common/paths.h"
#include "engine/dbf_table_shared.h"

namespace irv::data {

using namespace dbf_detail;

// ---------------------------------------------------------------------------- repair, salvage

Status DbfTable::repair(const std::string& path, RepairReport* report, Env* env) {
  // Without a tag list the index is rebuilt only if the table has one or has a damaged one.
  return repair(path, nullptr, report, env);
}

Status DbfTable::repair(const std::string& path, const std::vector<TagDef>* tags, RepairReport* report, Env* env) {
  OpenOptions o;
  o.exclusive = true;
  // With the header check off, refresh_count works from the file size when the header's count does
  // not agree with it, so count_ below is what the file really holds.
  o.check_header = false;
  o.env = env;
  std::unique_ptr<DbfTable> t;
  Status s = open(path, o, t);
  if (!s.ok()) return s;
  char h[8];
  if (!(s = read_exact(*t->file_, 0, 8, h)).ok()) return s;
  RepairReport rep;
  rep.header_count = get_le32(h + 4);
  if (!(s = t->refresh_count()).ok()) return s;  // complete records from the file size
  rep.kept = t->count_;
  std::uint64_t size = 0;
  if (!(s = t->file_->size(size)).ok()) return s;
  const std::uint64_t end =
      t->header_length_ + static_cast<std::uint64_t>(t->count_) * static_cast<std::uint64_t>(t->record_length());
  bool agrees = false;
  if (!(s = size_agrees(*t->file_, t->file_name_, t->header_length_, static_cast<std::uint32_t>(t->record_length()),
                        rep.header_count, size, agrees))
           .ok())
    return s;
  // Example: a header of 296 bytes, records of 50, a count of 10 and a file of 960 bytes. If the
  // count is found not to agree, 664 / 50 gives 13 complete records and end is 296 + 650 = 946.
  // The end mark goes there, the file is cut to 947 bytes and the count becomes 13.
  if (!agrees || rep.header_count != t->count_) {
    rep.truncated = size > end + 1 || (size == end + 1 && false);
    char e = kEof;
    if (!(s = t->file_->write_at(end, &e, 1)).ok()) return s;
    if (!(s = t->file_->truncate(end + 1)).ok()) return s;
    char c[4];
    put_le32(c, t->count_);
    if (!(s = t->file_->write_at(4, c, 4)).ok()) return s;
    if (!(s = t->file_->sync()).ok()) return s;
  }
  if (t->index_ || t->index_damaged_ || tags) {
    if (!(s = t->rebuild_index(tags, false)).ok()) return s;
    rep.tags_rebuilt = true;
  }
  if (report) *report = rep;
  return Status::Ok();
}

Status DbfTable::salvage(const std::string& path, const std::vector<FieldDef>* fields, const std::string& all_path,
                         const std::string& live_path, SalvageReport& rep, Env* env, Progress* progress) {
  Env* e = env ? env : Env::posix();
  const std::string name = path_file_name(path);
  rep = SalvageReport{};
  std::unique_ptr<File> f;
  Status s = e->open(path, OpenMode::read_write, f);
  if (!s.ok()) return Status::Error(s.cond(), "odczyt tabeli '" + name + "'", s.detail());
  s = f->try_lock(kLockOpen, 1, LockKind::exclusive);
  if (!s.ok()) {
    if (s.cond() == Cond::locked)
      return Status::Error(Cond::in_use, "odczyt tabeli '" + name + "'", "tabela jest używana przez inne stanowisko");
    return s;
  }
  // Declared after f, so it is destroyed before f and unlocks while the file is still open,
  // whichever return is taken.
  struct Unlock {
    File& f;
    ~Unlock() { f.unlock(kLockOpen, 1); }
  } unlock{*f};
  std::uint64_t size = 0;
  if (!(s = f->size(size)).ok()) return s;

  // The header as far as descriptors can reach.
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 32 + 32 * 1025 + 1 + kVfpTrailer)), '\0');
  if (!(s = read_exact(*f, 0, head.size(), head.data())).ok()) return s;
  std::uint8_t version = 0x30;
  std::uint32_t hl = 0, rl = 0;
  bool own = false;
  if (head.size() >= 32) {
    rep.header_count = get_le32(&head[4]);
    const auto v = static_cast<std::uint8_t>(head[0]);
    std::size_t end = 0;
    std::uint32_t sum = 0;
    std::vector<FieldDef> mine;
    if (!known_version(v)) {
      rep.header_problem = "nieznana wersja pliku";
    } else if (Status ds = parse_descriptors(head.substr(32), name, mine, end, sum); !ds.ok()) {
      rep.header_problem = ds.detail();
    } else if (!RecordLayout::validate_fields(mine).ok()) {
      rep.header_problem = "opis pól, którego nie da się użyć";
    } else {
      // The field descriptors decide. The record length is their sum, and a different stored
      // length is noted in header_problem but not used. The stored header length is used if it
      // agrees with the descriptors and fits in the file; otherwise it is computed. Five fields
      // without the trailer give 32 + 160 + 1 = 193.
      own = true;
      version = v;
      rep.fields = std::move(mine);
      rl = sum;
      const std::uint32_t stored_hl = get_le16(&head[8]);
      if (header_length_agrees(v, end, stored_hl) && stored_hl <= size) {
        hl = stored_hl;
      } else {
        hl = static_cast<std::uint32_t>(32 + end + 1 + (vfp_version(v) ? kVfpTrailer : 0));
        rep.header_problem = "długość nagłówka " + std::to_string(stored_hl) + " zamiast " + std::to_string(hl);
      }
      if (get_le16(&head[10]) != rl) {
        if (!rep.header_problem.empty()) rep.header_problem += ", ";
        rep.header_problem +=
            "długość rekordu " + std::to_string(get_le16(&head[10])) + " zamiast " + std::to_string(rl);
      }
    }
  } else {
    rep.header_problem = "plik jest za krótki na nagłówek tabeli";
  }
  // Without a readable header the caller's field list has to give the layout; with neither,
  // nothing tells where a record begins. The record length starts at 1 for the deletion mark, so
  // widths of 10 and 8 give 19.
  if (!own) {
    if (fields == nullptr || fields->empty())
      return corrupt(name, "nagłówek jest nieczytelny (" + rep.header_problem + "), a układ tabeli jest nieznany");
    rep.fields = *fields;
    rep.schema_fields = true;
    version = 0x30;
    hl = static_cast<std::uint32_t>(32 + 32 * fields->size() + 1 + kVfpTrailer);
    rl = 1;
    for (const auto& fd : *fields) rl += static_cast<std::uint32_t>(fd.width);
  }

  // The records: every complete one, unless an end mark right after the header's count shows
  // the rest to be what some old programs leave behind the end of a table.
  const std::uint64_t body = size > hl ? size - hl : 0;
  // Example: a body of 1001 bytes and records of 50 give n = 20 and rest = 1; if that last byte is
  // kEof, no partial record is reported. With a header count of 12 and an end mark right behind
  // record 12, n falls to 12 and rest to 0.
  std::uint64_t n = body / rl;
  std::uint64_t rest = body % rl;
  if (rep.header_count < n) {
    char c = 0;
    if (read_exact(*f, hl + static_cast<std::uint64_t>(rep.header_count) * rl, 1, &c).ok() && c == kEof) {
      n = rep.header_count;
      rest = 0;
    }
  }
  if (rest == 1) {
    char c = 0;
    if (read_exact(*f, hl + n * rl, 1, &c).ok() && c == kEof) rest = 0;
  }
  if (n > 0xFFFFFFFFull) return corrupt(name, "za dużo rekordów");
  rep.complete = static_cast<std::uint32_t>(n);
  rep.partial_bytes = static_cast<std::uint32_t>(rest);

  struct Out {
    std::unique_ptr<File> f;
    std::uint64_t n = 0;
  } all, live;
  auto start = [&](const std::string& p, Out& o) -> Status {
    // An empty path means that this output is not wanted: o.f stays null and the loops below pass
    // over it.
    if (p.empty()) return Status::Ok();
    return e->open(p, OpenMode::create_trunc, o.f);
  };
  if (!(s = start(all_path, all)).ok()) return s;
  if (!(s = start(live_path, live)).ok()) return s;
  const DbfVariant variant = version == 0x03 ? DbfVariant::dbase3 : DbfVariant::standard;
  // Records are written before the header, because the number of live ones is known only at the
  // end. The header's size is needed now to leave room for it, and a run that stops early leaves
  // an output without a header.
  const std::uint64_t out_hl = make_header(rep.fields, variant, 0).size();
  const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (1u << 20) / rl));
  std::string buf, to_all, to_live;
  for (std::uint64_t r = 0; r < n; r += per) {
    const std::uint64_t k = std::min<std::uint64_t>(per, n - r);
    buf.resize(static_cast<std::size_t>(k * rl));
    if (!(s = read_exact(*f, hl + r * rl, buf.size(), buf.data())).ok()) return s;
    to_all.clear();
    to_live.clear();
    for (std::uint64_t i = 0; i < k; ++i) {
      char* rec = &buf[static_cast<std::size_t>(i * rl)];
      // With a layout from the caller, an unknown mark is taken as a sign that it does not fit the
      // file, and the salvage stops rather than cut records in the wrong places. With the file's
      // own layout the record is kept as live and counted in odd_marks.
      if (*rec != kDeletedMark && *rec != kLiveMark) {
        if (rep.schema_fields)
          return corrupt(name, "nagłówek jest nieczytelny, a rekordy nie zgadzają się z układem tabeli");
        ++rep.odd_marks;
        *rec = kLiveMark;
      }
      to_all.append(rec, rl);
      if (*rec != kDeletedMark) {
        to_live.append(rec, rl);
        ++rep.live;
      }
    }
    if (all.f) {
      if (!(s = all.f->write_at(out_hl + all.n * rl, to_all.data(), to_all.size())).ok()) return s;
      all.n += to_all.size() / rl;
    }
    if (live.f) {
      // The offset follows the number of records written so far and not r, so the live file has no
      // gaps where deleted records were.
      if (!(s = live.f->write_at(out_hl + live.n * rl, to_live.data(), to_live.size())).ok()) return s;
      live.n += to_live.size() / rl;
    }
    if (progress != nullptr) {
      progress->update(r + k, n, name);
      if (progress->cancel_requested())
        return Status::Error(Cond::cancelled, "odczyt tabeli '" + name + "'", "przerwany przez użytkownika");
    }
  }
  for (Out* o : {&all, &live}) {
    if (!o->f) continue;
    const std::string h = make_header(rep.fields, variant, static_cast<std::uint32_t>(o->n));
    const char eof = kEof;
    s = o->f->write_at(0, h.data(), h.size());
    if (s.ok()) s = o->f->write_at(out_hl + o->n * rl, &eof, 1);
    if (s.ok()) s = o->f->truncate(out_hl + o->n * rl + 1);
    if (s.ok()) s = o->f->sync();
    if (!s.ok()) return s;
  }
  // Set when something in the header was off, when its count differs from the complete records
  // taken, or when part of a record was left over at the end.
  rep.header_rebuilt = !rep.header_problem.empty() || rep.header_count != rep.complete || rep.partial_bytes != 0;
  return Status::Ok();
}

}  // namespace irv::data
