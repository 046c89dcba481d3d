// The table file as written here (docs/storage.md, "Table file", has the full description):
//   0 version (0x30; 0x03 for the dBASE III variant)   1..3 date of the last change (YY-1900, M, D)
//   4 record count (32 bits)  8 header length (16)  10 record length (16)
//   28 table flags (always 0: no structural index, no memo, not part of a foreign container)
//   29 code-page mark 0xC8 (Windows-1250)
//   32.. field descriptors of 32 bytes: name (11, NUL-padded, upper case), type letter,
//        offset in the record (4; 0 in the dBASE III variant), width, decimals, flags, 13 zeros
//   0x0D, then (0x30 only) 263 zero bytes where other programs keep a container's name
//   records from the header length on: the deletion mark (' ' or '*') and the fields
//   0x1A after the last record.
// Here: the header written and checked, creating and opening a table, settling a change cut short,
// validation. DbfTable's locks and records, cursor, tags, writes of many records and salvage have
// their files beside this one (dbf_table_*.cpp).
#include "engine/dbf_table.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "common/codepage.h"
#include "common/paths.h"
#include "engine/dbf_table_shared.h"
#include "engine/index_tags.h"

namespace irv::data {

namespace dbf_detail {

void today(char out[3]) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  out[0] = static_cast<char>(tm.tm_year % 256);
  out[1] = static_cast<char>(tm.tm_mon + 1);
  out[2] = static_cast<char>(tm.tm_mday);
}

bool known_version(std::uint8_t v) {
  switch (v) {
    case 0x02:
    case 0x03:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xF5:
    case 0xFB: return true;
    default: return false;
  }
}

Status corrupt(const std::string& file, std::string detail) {
  return Status::Error(Cond::corrupted, "tabela '" + file + "'", std::move(detail));
}

std::string make_header(const std::vector<FieldDef>& fields, DbfVariant variant, std::uint32_t count) {
  const bool vfp = variant == DbfVariant::standard;
  const std::uint32_t n = static_cast<std::uint32_t>(fields.size());
  const std::uint32_t hl = 32 + 32 * n + 1 + (vfp ? kVfpTrailer : 0);
  std::string h(hl, '\0');
  h[0] = static_cast<char>(vfp ? 0x30 : 0x03);
  today(&h[1]);
  put_le32(&h[4], count);
  put_le16(&h[8], hl);
  std::uint32_t rl = 1;
  for (const auto& f : fields) rl += static_cast<std::uint32_t>(f.width);
  put_le16(&h[10], rl);
  h[29] = static_cast<char>(kCodepage1250);
  std::uint32_t off = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    char* d = &h[32 + 32 * i];
    const FieldDef& f = fields[i];
    for (std::size_t k = 0; k < f.name.size() && k < 10; ++k)
      d[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(f.name[k])));
    d[11] = static_cast<char>(f.type);
    if (vfp) put_le32(d + 12, off);
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    off += static_cast<std::uint32_t>(f.width);
  }
  h[32 + 32 * n] = 0x0D;
  return h;
}

Status parse_descriptors(const std::string& d, const std::string& name, std::vector<FieldDef>& fields, std::size_t& end,
                         std::uint32_t& sum) {
  sum = 1;
  fields.clear();
  std::size_t p = 0;
  for (;;) {
    if (p >= d.size()) return corrupt(name, "brak końca opisu pól");
    if (d[p] == 0x0D) break;
    if (p + 32 > d.size()) return corrupt(name, "opis pól wychodzi poza nagłówek");
    const char* e = &d[p];
    std::string fname;
    for (int k = 0; k < 11 && e[k] != '\0'; ++k)
      fname += static_cast<char>(std::tolower(static_cast<unsigned char>(e[k])));
    fname = trim(fname);
    char type = static_cast<char>(std::toupper(static_cast<unsigned char>(e[11])));
    int width = static_cast<unsigned char>(e[16]);
    int dec = static_cast<unsigned char>(e[17]);
    FieldDef fd;
    fd.name = fname;
    fd.width = width;
    switch (type) {
      case 'C':
        fd.type = FieldType::character;
        // Clipper and FoxPro keep the high byte of long character fields in the decimals.
        if (dec != 0) fd.width = width + 256 * dec;
        break;
      case 'N':
      case 'F':
        fd.type = FieldType::numeric;
        fd.decimals = dec;
        if (width > 32 || dec >= std::max(width, 1)) return corrupt(name, "niemożliwy rozmiar pola " + fname);
        break;
      case 'D':
        fd.type = FieldType::date;
        if (width != 8) return corrupt(name, "pole daty " + fname + " nie ma 8 znaków");
        break;
      case 'T':
        fd.type = FieldType::datetime;
        if (width != 8) return corrupt(name, "pole daty i czasu " + fname + " nie ma 8 znaków");
        break;
      case 'L':
      case 'M':
      case 'G':
      case 'B':
      case 'I':
      case 'Y':
      case 'P':
      case '0':
      case 'Q':
      case 'V':
      case 'W':
        // Kept as raw bytes; the DOS import and copies take them as text.
        fd.type = static_cast<FieldType>(type);
        break;
      default: return corrupt(name, "nieznany typ pola " + fname);
    }
    if (fname.empty()) return corrupt(name, "pole bez nazwy");
    if (fd.width < 1) return corrupt(name, "pole " + fname + " o zerowej szerokości");
    for (const auto& o : fields)
      if (o.name == fname) return corrupt(name, "pole " + fname + " podane dwa razy");
    sum += static_cast<std::uint32_t>(fd.width);
    fields.push_back(fd);
    if (fields.size() > 1024) return corrupt(name, "za dużo pól");
    p += 32;
  }
  if (fields.empty()) return corrupt(name, "tabela bez pól");
  end = p;
  return Status::Ok();
}

bool vfp_version(std::uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

bool header_length_agrees(std::uint8_t version, std::size_t end, std::uint32_t hl) {
  const std::uint64_t least = 32 + end + 1;
  if (vfp_version(version)) return hl == least + kVfpTrailer;
  return hl >= least && hl <= least + kVfpTrailer;
}

Status size_agrees(File& f, const std::string& name, std::uint32_t hl, std::uint32_t rl, std::uint32_t count,
                   std::uint64_t size, bool& agrees) {
  std::uint64_t expect = hl + static_cast<std::uint64_t>(count) * rl;
  agrees = false;
  if (size == expect) {
    agrees = true;
  } else if (size > expect) {
    char c = 0;
    Status s = read_exact(f, expect, 1, &c);
    if (!s.ok()) return s;
    agrees = c == kEof;
  }
  (void)name;
  return Status::Ok();
}

}  // namespace dbf_detail

using namespace dbf_detail;

namespace {

struct ParsedHeader {
  std::uint8_t version = 0;
  std::uint8_t codepage = 0;
  std::uint32_t count = 0;
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;
  std::vector<FieldDef> fields;
};

// Reads and checks the header and the descriptors of a table file of any of the usual flavours:
// the version byte, the header length against the descriptors, the record length against the
// fields.
Status parse_header(File& f, const std::string& name, std::uint64_t size, ParsedHeader& out) {
  if (size < 32) return corrupt(name, "plik jest za krótki na nagłówek tabeli");
  char h[32];
  Status s = read_exact(f, 0, 32, h);
  if (!s.ok()) return s;
  out.version = static_cast<std::uint8_t>(h[0]);
  if (!known_version(out.version)) return corrupt(name, "to nie jest plik tabeli (nieznana wersja)");
  out.count = get_le32(h + 4);
  out.header_length = get_le16(h + 8);
  out.record_length = get_le16(h + 10);
  out.codepage = static_cast<std::uint8_t>(h[29]);
  if (out.header_length < 33 || out.header_length > size) return corrupt(name, "niemożliwa długość nagłówka");
  if (out.record_length < 2) return corrupt(name, "niemożliwa długość rekordu");
  std::string d(out.header_length - 32, '\0');
  if (!(s = read_exact(f, 32, d.size(), d.data())).ok()) return s;
  std::uint32_t sum = 1;
  std::size_t end = 0;
  if (!(s = parse_descriptors(d, name, out.fields, end, sum)).ok()) return s;
  if (!header_length_agrees(out.version, end, out.header_length))
    return corrupt(name, "długość nagłówka " + std::to_string(out.header_length) + " nie zgadza się z opisem " +
                             std::to_string(out.fields.size()) + " pól");
  if (sum != out.record_length) return corrupt(name, "długość rekordu nie zgadza się z opisem pól");
  return Status::Ok();
}

// What a file whose size disagrees with its header's count holds, in words: the complete records
// and the bytes of one cut short at the end (the end-of-file byte aside).
std::string count_mismatch_text(std::uint32_t count, std::uint64_t size, std::uint32_t hl, std::uint32_t rl) {
  const std::uint64_t body = size > hl ? size - hl : 0;
  const std::uint64_t have = body / rl;
  std::uint64_t rest = body % rl;
  std::string t = "nagłówek podaje " + std::to_string(count) + " rekordów, a plik ma ich " + std::to_string(have);
  if (rest > 1)
    t += " pełnych i niepełny rekord na końcu (" + std::to_string(rest) + " z " + std::to_string(rl) + " bajtów)";
  else if (have == count)
    t += " i nieoczekiwany bajt za ostatnim rekordem";
  return t;
}

}  // namespace

std::string index_path_for(const std::string& table_path) { return path_without_ext(table_path) + kIndexExt; }

bool is_index_condition(const Status& s) { return s.context().rfind("indeks '", 0) == 0; }

DbfTable::~DbfTable() {
  if (file_) {
    unlock_all();
    while (header_lock_depth_ > 0) release_header_lock();
    if (open_lock_held_) file_->unlock(kLockOpen, 1);
  }
}

// ---------------------------------------------------------------------------- creation, opening

Status DbfTable::create(const std::string& path, const std::vector<FieldDef>& fields, const CreateOptions& opt) {
  Env* env = opt.env ? opt.env : Env::posix();
  const std::string name = path_file_name(path);
  Status s = RecordLayout::validate_fields(fields);
  if (!s.ok()) return Status::Error(s.cond(), "utworzenie tabeli " + name, s.detail());
  if (opt.variant == DbfVariant::dbase3) {
    for (const auto& f : fields)
      if (f.type == FieldType::datetime)
        return Status::Error(Cond::invalid_argument, "utworzenie tabeli " + name,
                             "format dBASE III nie ma pól daty i czasu (" + f.name + ")");
  }
  RecordLayout layout(fields);
  // Tags are checked before anything is written.
  if (!opt.tags.empty()) {
    for (const auto& t : opt.tags) {
      KeyExpr k;
      if (!(s = KeyExpr::parse(t.key, layout, k)).ok()) return s;
      if (!t.filter.empty() && !(s = KeyExpr::parse(t.filter, layout, k)).ok()) return s;
    }
  }
  // Nobody may have the old table open while it is replaced; this handle keeps it so until then.
  std::unique_ptr<File> old;
  if (env->exists(path)) {
    if (!opt.overwrite) return Status::Error(Cond::exists, "utworzenie tabeli " + name, "plik już istnieje");
    if (env->open(path, OpenMode::read_write, old).ok()) {
      Status ls = old->try_lock(kLockOpen, 1, LockKind::exclusive);
      if (!ls.ok()) {
        if (ls.cond() == Cond::locked)
          return Status::Error(Cond::in_use, "utworzenie tabeli " + name, "tabela jest używana przez inne stanowisko");
        return ls;
      }
    }
  }
  const std::string tmp = path + ".$NW";
  std::unique_ptr<File> f;
  if (!(s = env->open(tmp, OpenMode::create_trunc, f)).ok()) return s;
  std::string bytes = make_header(layout.fields(), opt.variant, 0);
  bytes += kEof;
  s = f->write_at(0, bytes.data(), bytes.size());
  if (s.ok()) s = f->sync();
  f.reset();
  if (s.ok()) s = replace_open_file(env, tmp, path, &old);
  if (!s.ok()) {
    env->remove(tmp).ignore();
    return s;
  }
  old.reset();
  const std::string ip = index_path_for(path);
  if (!opt.tags.empty()) {
    if (!(s = IndexFile::create(env, ip, layout, opt.tags)).ok()) return s;
  } else if (env->exists(ip)) {
    // An index of an earlier table of this name would not match the new one.
    env->remove(ip).ignore();
  }
  return Status::Ok();
}

Status DbfTable::open(const std::string& path, const OpenOptions& opt, std::unique_ptr<DbfTable>& out) {
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->env_ = opt.env ? opt.env : Env::posix();
  t->path_ = path;
  t->file_name_ = path_file_name(path);
  t->exclusive_ = opt.exclusive;
  t->read_only_ = opt.read_only;
  t->check_header_ = opt.check_header;
  Env* env = t->env_;
  const std::string& name = t->file_name_;

  if (!env->exists(path)) return Status::Error(Cond::not_found, "otwarcie tabeli '" + name + "'", "brak pliku");
  Status s;
  if (opt.read_only) {
    s = env->open(path, OpenMode::read_only, t->file_);
  } else {
    s = env->open(path, OpenMode::read_write, t->file_);
    if (!s.ok() && (s.cond() == Cond::access_denied || s.cond() == Cond::read_only)) {
      std::unique_ptr<File> probe;
      if (env->open(path, OpenMode::read_only, probe).ok())
        return Status::Error(Cond::read_only, "otwarcie tabeli '" + name + "'", "plik jest tylko do odczytu");
    }
  }
  if (!s.ok()) return Status::Error(s.cond(), "otwarcie tabeli '" + name + "'", s.detail());

  // The open lock: shared opens share it, an exclusive open needs it alone.
  if (opt.exclusive && opt.read_only)
    return Status::Error(Cond::invalid_argument, "otwarcie tabeli '" + name + "'", "wyłączność wymaga zapisu");
  s = t->file_->try_lock(kLockOpen, 1, opt.exclusive ? LockKind::exclusive : LockKind::shared);
  if (!s.ok()) {
    if (s.cond() == Cond::locked)
      return Status::Error(Cond::in_use, "otwarcie tabeli '" + name + "'",
                           opt.exclusive ? "tabela jest używana przez inne stanowisko"
                                         : "tabela jest otwarta na wyłączność przez inne stanowisko");
    return s;
  }
  t->open_lock_held_ = true;

  std::uint64_t size = 0;
  if (!(s = t->file_->size(size)).ok()) return s;
  ParsedHeader ph;
  if (!(s = parse_header(*t->file_, name, size, ph)).ok()) return s;
  t->version_ = ph.version;
  t->codepage_ = ph.codepage;
  t->header_length_ = ph.header_length;
  t->layout_ = std::make_shared<RecordLayout>(ph.fields);
  t->count_ = ph.count;

  // The record count against the file size; an append in progress elsewhere is waited for. An
  // open for writing settles a change cut short first, once the index is open too.
  const bool settles = opt.check_header && !t->read_only_;
  bool agrees = false;
  if (!(s = size_agrees(*t->file_, name, ph.header_length, ph.record_length, ph.count, size, agrees)).ok()) return s;
  if (!agrees && opt.check_header && !settles) {
    s = t->validate();
    if (!s.ok()) return s;
  }
  if (!opt.check_header) {
    if (!(s = t->refresh_count()).ok()) return s;
  }

  const std::string ip = index_path_for(path);
  if (!opt.open_index) {
    // Writing without keeping the tags up to date would leave them wrong.
    if (env->exists(ip)) t->read_only_ = true;
  } else if (env->exists(ip)) {
    s = IndexFile::open(env, ip, t->layout_, !t->read_only_, t->index_);
    if (s.ok()) {
      // Kept for a rebuild should the index prove not to match the table.
      t->saved_tags_ = t->index_->tag_defs();
      if (settles) {
        s = t->settle_interrupted_change();
        // The table's own damage is told as the table's, before the index is compared with it.
        if (s.ok() && !agrees) {
          const Status v = t->validate_table();
          if (!v.ok()) return v;
        }
      }
      if (s.ok()) s = t->take_header_lock(false);
      if (s.ok()) {
        s = t->index_->refresh();
        std::uint32_t n = 0;
        if (s.ok()) s = t->raw_count(n);
        if (s.ok() && t->index_->table_count() != n)
          s = Status::Error(Cond::corrupted, "indeks '" + path_file_name(ip) + "'",
                            "indeks nie pasuje do tabeli (inna liczba rekordów)");
        t->release_header_lock();
      }
    }
    if (!s.ok()) {
      t->index_.reset();
      if (opt.check_header) {
        if (s.cond() == Cond::corrupted)
          return Status::Error(Cond::corrupted, "indeks '" + path_file_name(ip) + "'", s.detail());
        return s;
      }
      t->index_damaged_ = true;
    }
  }
  // (The validation settles what a table without an index was left with.)
  if (settles && !agrees && !(s = t->validate()).ok()) return s;
  t->current_ = Record(t->layout_);
  s = t->go_top();
  if (!s.ok()) return s;
  out = std::move(t);
  return Status::Ok();
}

// ---------------------------------------------------------------------------- changes cut short

// Every change holds the exclusive header lock from its first write to its last: an append writes
// its records and the 0x1A after them, then the count, then the tags' entries between the index's
// "changing" mark and its end (which stores the table's count in the index); a key change marks
// the index around the record's write. What a station that ended in the middle leaves is one of
//  - records beyond the count (the append wrote them, not the count),
//  - an index marked as being changed, whose stored count is that of the last change that ended:
//    lower than the table's when the append wrote the count too.
// Nobody was told such a change succeeded, so it is taken back: the table ends at the count the
// last finished change left (records beyond it cut off, the 0x1A after the last), and the index is
// built again, in place, from the table.
Status DbfTable::table_end(std::uint64_t& size, std::uint32_t& count, bool& beyond) {
  char h[8];
  beyond = false;
  Status s = file_->size(size);
  if (s.ok()) s = read_exact(*file_, 0, 8, h);
  if (!s.ok()) return s;
  count = get_le32(h + 4);
  const std::uint64_t expect =
      header_length_ + static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(record_length());
  if (size > expect) {
    char c = 0;
    if (!(s = read_exact(*file_, expect, 1, &c)).ok()) return s;
    beyond = c != kEof;
  }
  return Status::Ok();
}

Status DbfTable::change_left(bool& left) {
  std::uint64_t size = 0;
  std::uint32_t count = 0;
  Status s = table_end(size, count, left);
  if (!s.ok()) return s;
  if (!left && index_) {
    std::uint64_t counter = 0;
    if (!(s = index_->peek_counter(counter, left)).ok()) return s;
  }
  return Status::Ok();
}

Status DbfTable::settle_held() {
  if (read_only_ || !check_header_) return Status::Ok();
  const std::uint64_t rl = static_cast<std::uint64_t>(record_length());
  std::uint64_t size = 0;
  std::uint32_t count = 0;
  bool beyond = false;
  Status s = table_end(size, count, beyond);
  if (!s.ok()) return s;
  bool changing = false;
  if (index_ && !(s = index_->read_state(changing)).ok()) return s;
  if (!beyond && !changing) return Status::Ok();
  // The count of the last change that ended, as the index keeps it: a marked index below the
  // table's count means an append that wrote the count but not its entries. An index counting
  // more records than the table, or (not marked) fewer, is damage for the repair, as is a table
  // shorter than its count.
  std::uint32_t keep = count;
  if (index_) {
    const std::uint32_t last = index_->table_count();
    if (last > count || (!changing && last != count)) return Status::Ok();
    keep = last;
  }
  const std::uint64_t end = header_length_ + static_cast<std::uint64_t>(keep) * rl;
  if (size < end) return Status::Ok();
  window_drop();
  cursor_valid_ = false;
  if (keep < count) {
    char n[4];
    put_le32(n, keep);
    if (!(s = file_->write_at(4, n, 4)).ok()) return s;
  }
  if (beyond || keep < count) {
    const char eof = kEof;
    if (!(s = file_->write_at(end, &eof, 1)).ok()) return s;
    if (!(s = file_->truncate(end + 1)).ok()) return s;
  }
  count_ = keep;
  if (changing) {
    std::vector<std::vector<IndexEntry>> entries;
    if (!(s = tag_entries(*index_, keep, entries, {})).ok()) return s;
    if (!(s = index_->rebuild(std::move(entries), keep)).ok()) return s;
  }
  // Forced, so that a power cut does not bring the change back half-way.
  s = file_->sync();
  if (s.ok() && index_) s = index_->sync();
  return s;
}

Status DbfTable::settle_interrupted_change() {
  if (read_only_ || !check_header_) return Status::Ok();
  if (header_lock_depth_ > 0) return header_exclusive_ ? settle_held() : Status::Ok();
  bool left = false;
  Status s = change_left(left);
  if (!s.ok() || !left) return s;
  s = take_header_lock(true);
  // A station still in the middle of its change after the wait: no damage to settle here.
  if (!s.ok()) return s.cond() == Cond::locked ? Status::Ok() : s;
  s = settle_held();
  release_header_lock();
  return s;
}

Status DbfTable::validate_table() {
  std::uint64_t size = 0;
  char h[8];
  Status s = file_->size(size);
  if (s.ok()) s = read_exact(*file_, 0, 8, h);
  bool agrees = false;
  const std::uint32_t rl = static_cast<std::uint32_t>(record_length());
  if (s.ok()) s = size_agrees(*file_, file_name_, header_length_, rl, get_le32(h + 4), size, agrees);
  if (s.ok() && !agrees) s = corrupt(file_name_, count_mismatch_text(get_le32(h + 4), size, header_length_, rl));
  return s;
}

Status DbfTable::validate() {
  Status settled = settle_interrupted_change();
  if (!settled.ok()) return settled;
  // Reading needs only the shared kind, which a read-only descriptor can take beside appenders.
  Status s = take_header_lock(false);
  if (!s.ok()) {
    // Another station is in the middle of a change; that is no damage.
    return s.cond() == Cond::locked ? Status::Ok() : s;
  }
  std::uint64_t size = 0;
  std::uint32_t count = 0;
  s = file_->size(size);
  char h[8];
  if (s.ok()) s = read_exact(*file_, 0, 8, h);
  bool agrees = false;
  if (s.ok()) {
    count = get_le32(h + 4);
    s = size_agrees(*file_, file_name_, header_length_, static_cast<std::uint32_t>(record_length()), count, size,
                    agrees);
  }
  if (s.ok() && !agrees) {
    s = corrupt(file_name_,
                count_mismatch_text(count, size, header_length_, static_cast<std::uint32_t>(record_length())));
  }
  if (s.ok() && index_) {
    s = index_->refresh();
    if (s.ok() && index_->table_count() != count)
      s = Status::Error(Cond::corrupted, "indeks '" + path_file_name(index_path_for(path_)) + "'",
                        "indeks nie pasuje do tabeli (inna liczba rekordów)");
  }
  release_header_lock();
  return s;
}

}  // namespace irv::data
