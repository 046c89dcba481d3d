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
#include "engine/dbf_table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "common/codepage.h"
#include "common/paths.h"
#include "engine/index_tags.h"

namespace irv::data {

namespace {

constexpr char kEof = 0x1A;
constexpr std::uint8_t kCodepage1250 = 0xC8;
constexpr std::uint32_t kVfpTrailer = 263;

void put16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t get16(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8);
}
std::uint32_t get32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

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
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0x8E: case 0xCB: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

Status corrupt(const std::string& file, std::string detail) {
  return Status::Error(Cond::corrupted, "tabela '" + file + "'", std::move(detail));
}

// The header bytes for a new table.
std::string make_header(const std::vector<FieldDef>& fields, DbfVariant variant, std::uint32_t count) {
  const bool vfp = variant == DbfVariant::standard;
  const std::uint32_t n = static_cast<std::uint32_t>(fields.size());
  const std::uint32_t hl = 32 + 32 * n + 1 + (vfp ? kVfpTrailer : 0);
  std::string h(hl, '\0');
  h[0] = static_cast<char>(vfp ? 0x30 : 0x03);
  today(&h[1]);
  put32(&h[4], count);
  put16(&h[8], hl);
  std::uint32_t rl = 1;
  for (const auto& f : fields) rl += static_cast<std::uint32_t>(f.width);
  put16(&h[10], rl);
  h[29] = static_cast<char>(kCodepage1250);
  std::uint32_t off = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    char* d = &h[32 + 32 * i];
    const FieldDef& f = fields[i];
    for (std::size_t k = 0; k < f.name.size() && k < 10; ++k)
      d[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(f.name[k])));
    d[11] = static_cast<char>(f.type);
    if (vfp) put32(d + 12, off);
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    off += static_cast<std::uint32_t>(f.width);
  }
  h[32 + 32 * n] = 0x0D;
  return h;
}

struct ParsedHeader {
  std::uint8_t version = 0;
  std::uint8_t codepage = 0;
  std::uint32_t count = 0;
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;
  std::vector<FieldDef> fields;
};

// The field descriptors from `d` (the bytes after the first 32 of the header) up to their 0x0D
// end mark, whose offset in `d` goes to `end`; the record length they make goes to `sum`.
Status parse_descriptors(const std::string& d, const std::string& name, std::vector<FieldDef>& fields,
                         std::size_t& end, std::uint32_t& sum) {
  sum = 1;
  fields.clear();
  std::size_t p = 0;
  for (;;) {
    if (p >= d.size()) return corrupt(name, "brak końca opisu pól");
    if (d[p] == 0x0D) break;
    if (p + 32 > d.size()) return corrupt(name, "opis pól wychodzi poza nagłówek");
    const char* e = &d[p];
    std::string fname;
    for (int k = 0; k < 11 && e[k] != '\0'; ++k) fname += static_cast<char>(std::tolower(static_cast<unsigned char>(e[k])));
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
      case 'L': case 'M': case 'G': case 'B': case 'I': case 'Y': case 'P': case '0': case 'Q': case 'V': case 'W':
        // Kept as raw bytes; the DOS import and copies take them as text.
        fd.type = static_cast<FieldType>(type);
        break;
      default:
        return corrupt(name, "nieznany typ pola " + fname);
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

// Whether a header length agrees with the descriptors, whose end mark stands `end` bytes after
// the first 32: the FoxPro flavours keep exactly 263 bytes after the mark, the dBASE ones none,
// though some old programs pad up to as much.
bool header_length_agrees(std::uint8_t version, std::size_t end, std::uint32_t hl) {
  const std::uint64_t least = 32 + end + 1;
  if (vfp_version(version)) return hl == least + kVfpTrailer;
  return hl >= least && hl <= least + kVfpTrailer;
}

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
  out.count = get32(h + 4);
  out.header_length = get16(h + 8);
  out.record_length = get16(h + 10);
  out.codepage = static_cast<std::uint8_t>(h[29]);
  if (out.header_length < 33 || out.header_length > size)
    return corrupt(name, "niemożliwa długość nagłówka");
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

// Whether the file's size agrees with the header: exactly the records, optionally followed by the
// end-of-file byte (and, as some old programs leave it, anything after that byte).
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

// What a file whose size disagrees with its header's count holds, in words: the complete records
// and the bytes of one cut short at the end (the end-of-file byte aside).
std::string count_mismatch_text(std::uint32_t count, std::uint64_t size, std::uint32_t hl, std::uint32_t rl) {
  const std::uint64_t body = size > hl ? size - hl : 0;
  const std::uint64_t have = body / rl;
  std::uint64_t rest = body % rl;
  std::string t = "nagłówek podaje " + std::to_string(count) + " rekordów, a plik ma ich " + std::to_string(have);
  if (rest > 1) t += " pełnych i niepełny rekord na końcu (" + std::to_string(rest) + " z " + std::to_string(rl) + " bajtów)";
  else if (have == count) t += " i nieoczekiwany bajt za ostatnim rekordem";
  return t;
}

void sleep_us(int us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

}  // namespace

std::string index_path_for(const std::string& table_path) {
  return path_without_ext(table_path) + kIndexExt;
}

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
          s = Status::Error(Cond::corrupted, "indeks '" + path_file_name(ip) + "'", "indeks nie pasuje do tabeli (inna liczba rekordów)");
        t->release_header_lock();
      }
    }
    if (!s.ok()) {
      t->index_.reset();
      if (opt.check_header) {
        if (s.cond() == Cond::corrupted) return Status::Error(Cond::corrupted, "indeks '" + path_file_name(ip) + "'", s.detail());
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
  count = get32(h + 4);
  const std::uint64_t expect = header_length_ + static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(record_length());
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
    put32(n, keep);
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
  if (s.ok()) s = size_agrees(*file_, file_name_, header_length_, rl, get32(h + 4), size, agrees);
  if (s.ok() && !agrees) s = corrupt(file_name_, count_mismatch_text(get32(h + 4), size, header_length_, rl));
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
    count = get32(h + 4);
    s = size_agrees(*file_, file_name_, header_length_, static_cast<std::uint32_t>(record_length()), count, size, agrees);
  }
  if (s.ok() && !agrees) {
    s = corrupt(file_name_, count_mismatch_text(count, size, header_length_, static_cast<std::uint32_t>(record_length())));
  }
  if (s.ok() && index_) {
    s = index_->refresh();
    if (s.ok() && index_->table_count() != count)
      s = Status::Error(Cond::corrupted, "indeks '" + path_file_name(index_path_for(path_)) + "'", "indeks nie pasuje do tabeli (inna liczba rekordów)");
  }
  release_header_lock();
  return s;
}

// ---------------------------------------------------------------------------- locks

Status DbfTable::take_header_lock(bool exclusive_kind) {
  if (header_lock_depth_ > 0) {
    if (exclusive_kind && !header_exclusive_)
      return Status::Error(Cond::invalid_argument, "blokada nagłówka " + file_name_, "zmiana rodzaju blokady w trakcie");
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
    sleep_us(wait);
    wait = std::min(wait * 2, 5000);
  }
  header_exclusive_ = exclusive_kind;
  header_lock_depth_ = 1;
  return Status::Ok();
}

void DbfTable::release_header_lock() {
  if (header_lock_depth_ == 0) return;
  if (--header_lock_depth_ == 0) file_->unlock(kLockHeader, 1);
}

Status DbfTable::lock_record(std::uint32_t recno) {
  if (exclusive_ || table_locked_ || held_.count(recno) != 0) {
    if (!table_locked_ && !exclusive_) held_.insert(recno);
    return Status::Ok();
  }
  if (recno == 0)
    return Status::Error(Cond::invalid_argument, "blokada rekordu 0 tabeli " + file_name_, "niemożliwy numer rekordu");
  Status s = file_->try_lock(kLockRecords + recno, 1, LockKind::exclusive);
  if (s.ok()) {
    held_.insert(recno);
    return s;
  }
  const std::string ctx = "blokada rekordu " + std::to_string(recno) + " tabeli " + file_name_;
  if (s.cond() != Cond::locked) return Status::Error(s.cond(), ctx, s.detail());
  bool held = false;
  std::uint64_t off = 0, len = 0;
  if (file_->probe_lock(kLockRecords + recno, 1, held, off, len).ok() && held && (len == 0 || len > 1))
    return Status::Error(Cond::in_use, ctx, "cała tabela jest zablokowana przez inne stanowisko");
  return Status::Error(Cond::locked, ctx, "rekord jest zablokowany przez inne stanowisko");
}

void DbfTable::unlock_record(std::uint32_t recno) {
  if (held_.erase(recno) != 0 && !table_locked_) file_->unlock(kLockRecords + recno, 1);
}

Status DbfTable::lock_table() {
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
    if (file_->try_lock(kLockRecords + *it, 1, LockKind::exclusive).ok()) ++it;
    else it = held_.erase(it);
  }
}

void DbfTable::unlock_all() {
  if (table_locked_) {
    table_locked_ = false;
    if (!exclusive_) file_->unlock(kLockRecords, kLockRecordsLen);
    held_.clear();
    return;
  }
  if (!exclusive_)
    for (std::uint32_t r : held_) file_->unlock(kLockRecords + r, 1);
  held_.clear();
}

Status DbfTable::lock_write_record(std::uint32_t recno, bool& took) {
  took = false;
  if (exclusive_ || table_locked_ || held_.count(recno) != 0) return Status::Ok();
  Status s = lock_record(recno);
  if (s.ok()) took = true;
  return s;
}

Status DbfTable::check_writable(const char* what) const {
  if (read_only_)
    return Status::Error(Cond::read_only, std::string(what) + " w tabeli " + file_name_, "tabela otwarta tylko do odczytu");
  return Status::Ok();
}

// ---------------------------------------------------------------------------- records

Status DbfTable::refresh_count() {
  char h[8];
  Status s = read_exact(*file_, 0, 8, h);
  if (!s.ok()) return s;
  std::uint32_t c = get32(h + 4);
  if (!check_header_) {
    // Repair reading: every complete record the file holds counts.
    std::uint64_t size = 0;
    if (!(s = file_->size(size)).ok()) return s;
    bool agrees = false;
    if (!(s = size_agrees(*file_, file_name_, header_length_, static_cast<std::uint32_t>(record_length()), c, size, agrees)).ok())
      return s;
    if (!agrees)
      c = size > header_length_ ? static_cast<std::uint32_t>((size - header_length_) / static_cast<std::uint64_t>(record_length())) : 0;
  }
  count_ = c;
  return Status::Ok();
}

Status DbfTable::raw_count(std::uint32_t& n) {
  Status s = refresh_count();
  n = count_;
  return s;
}

Status DbfTable::read_record_bytes(std::uint32_t recno, std::string& out) {
  out.resize(static_cast<std::size_t>(record_length()));
  Status s = read_exact(*file_, header_length_ + static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(record_length()),
                        out.size(), out.data());
  if (s.cond() == Cond::corrupted) return corrupt(file_name_, "rekord " + std::to_string(recno) + " wychodzi poza plik");
  return s;
}

Status DbfTable::write_record_bytes(std::uint32_t recno, const std::string& bytes, int from, int len) {
  window_drop();
  std::uint64_t off = header_length_ + static_cast<std::uint64_t>(recno - 1) * static_cast<std::uint64_t>(record_length());
  return file_->write_at(off + static_cast<std::uint64_t>(from), bytes.data() + from, static_cast<std::size_t>(len));
}

Status DbfTable::window_check() {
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
  if (window_n_ == 0 || recno < window_first_ || recno - window_first_ >= window_n_) {
    constexpr std::size_t kWindowBytes = 256 * 1024;
    const std::uint32_t per = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / rl));
    std::uint32_t first = recno, last = recno;
    if (forward) last = recno + std::min(per - 1, count_ - recno);
    else first = recno > per ? recno - per + 1 : 1;
    window_drop();
    window_.resize(static_cast<std::size_t>(last - first + 1) * rl);
    Status s = read_exact(*file_, header_length_ + static_cast<std::uint64_t>(first - 1) * rl, window_.size(), window_.data());
    if (s.cond() == Cond::corrupted) return corrupt(file_name_, "rekord " + std::to_string(last) + " wychodzi poza plik");
    if (!s.ok()) return s;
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
  if (recno < 1 || recno > count_) return Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  Record r(layout_);
  if (!(s = read_record_bytes(recno, r.mutable_bytes())).ok()) return s;
  if (r.deleted() && !include_deleted) return Status::Error(Cond::not_found, ctx, "rekord jest usunięty");
  out = std::move(r);
  return Status::Ok();
}

Status DbfTable::read_slot(std::uint32_t recno, std::string& out) {
  if (recno < 1) return Status::Error(Cond::not_found, "odczyt rekordu 0 tabeli " + file_name_, "brak takiego rekordu");
  Status s = read_record_bytes(recno, out);
  if (s.cond() == Cond::corrupted)
    return Status::Error(Cond::not_found, "odczyt rekordu " + std::to_string(recno) + " tabeli " + file_name_,
                         "plik nie ma tam całego rekordu");
  return s;
}

Status DbfTable::scan(const std::function<Status(std::uint32_t, const Record&)>& fn) {
  Record rec(layout_);
  return scan_bytes([&](std::uint32_t recno, std::string_view bytes) {
    rec.mutable_bytes().assign(bytes.data(), bytes.size());
    return fn(recno, rec);
  });
}

Status DbfTable::scan_bytes(const std::function<Status(std::uint32_t, std::string_view)>& fn) {
  Status s = refresh_count();
  if (!s.ok()) return s;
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
      if (guarded && (!index_->peek_counter(c0, m0).ok() || m0)) continue;
      s = read_exact(*file_, at, buf.size(), buf.data());
      if (s.cond() == Cond::corrupted) return corrupt(file_name_, "rekord " + std::to_string(r + k - 1) + " wychodzi poza plik");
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
  const int t = n - 1;
  std::vector<std::uint32_t> recnos;
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  if (s.ok() && prefix.size() <= static_cast<std::size_t>(index_->key_length(t))) {
    IndexFile::Pos pos;
    IndexEntry e;
    s = index_->lower_bound(t, prefix, 0, pos);
    while (s.ok() && pos.valid()) {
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
      if (!(s = index_->key_of(t, bytes, key, included)).ok()) return s;
      if (!included || !text_equal_prefix(key, prefix)) continue;
      if (!(s = fn(first + m, rec)).ok()) return s;
    }
  }
  return Status::Ok();
}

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

namespace {

// One tag's entry before and after a change of a record.
struct KeyChange {
  int tag = 0;
  bool old_in = false, new_in = false;
  std::string old_key, new_key;
};

}  // namespace

// The tags whose entry for the record changes (old or new bytes absent: no entry).
// With both records given, [from, to) is the range where they differ: a tag whose key and filter
// read none of it keeps its entry without being evaluated.
static Status key_changes(IndexFile& ix, const std::string* old_bytes, const std::string* new_bytes,
                          std::vector<KeyChange>& out, std::size_t from = 0, std::size_t to = ~std::size_t{0}) {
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

static Status apply_key_changes(IndexFile& ix, std::uint32_t recno, const std::vector<KeyChange>& changes) {
  for (const KeyChange& c : changes) {
    Status s;
    if (c.old_in && !(s = ix.erase(c.tag, {c.old_key, recno})).ok()) return s;
    if (c.new_in && !(s = ix.insert(c.tag, {c.new_key, recno})).ok()) return s;
  }
  return Status::Ok();
}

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
  if (index_damaged_)
    return corrupt(file_name_, "indeks tabeli jest uszkodzony i wymaga odbudowy");
  if (!index_) return Status::Ok();
  Status s = index_->refresh();
  if (s.ok() && index_->table_count() != count_)
    s = Status::Error(Cond::corrupted, "indeks '" + path_file_name(index_path_for(path_)) + "'", "indeks nie pasuje do tabeli (inna liczba rekordów)");
  return s;
}

Status DbfTable::modify_record(std::uint32_t recno, const char* what,
                               const std::function<Status(std::string&)>& change) {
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
    if (!s.ok()) settle_held().ignore();
    release_header_lock();
  }
  if (took) unlock_record(recno);
  if (!s.ok() && s.context().empty()) return Status::Error(s.cond(), ctx_of(), s.detail());
  return s;
}

Status DbfTable::convert_changes(const std::vector<FieldChange>& changes, Record& probe,
                                 std::vector<int>& fields) const {
  for (const FieldChange& c : changes) {
    const int i = layout_->find(c.field);
    if (i < 0)
      return Status::Error(Cond::not_found, "zapis w tabeli " + file_name_, "brak pola " + upper_utf8(c.field));
    Status s = probe.set(i, c.value);
    if (!s.ok()) return Status::Error(s.cond(), "zapis w tabeli " + file_name_ + ", pole " + upper_utf8(c.field), s.detail());
    fields.push_back(i);
  }
  return Status::Ok();
}

void DbfTable::put_fields(std::string& bytes, const Record& probe, const std::vector<int>& fields) const {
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
  if (s.ok() && !eof_ && recno == recno_) s = reload();
  return s;
}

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
    if (s.cond() == Cond::corrupted) s = corrupt(file_name_, "rekord " + std::to_string(work[e - 1].recno) + " wychodzi poza plik");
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

Status DbfTable::replace(const std::vector<FieldChange>& changes) {
  if (eof_) return Status::Error(Cond::not_found, "zapis w tabeli " + file_name_, "brak bieżącego rekordu (koniec tabeli)");
  return replace(recno_, changes);
}

Status DbfTable::write(std::uint32_t recno, const Record& rec) {
  if (rec.bytes().size() != static_cast<std::size_t>(record_length()))
    return Status::Error(Cond::invalid_argument, "zapis w tabeli " + file_name_, "rekord innej tabeli");
  Status s = modify_record(recno, "zapis", [&](std::string& bytes) {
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
  Status s = file_->write_at(header_length_ + static_cast<std::uint64_t>(count_) * static_cast<std::uint64_t>(record_length()),
                             records.data(), records.size());
  if (!s.ok()) return s;
  char h[7];
  today(h);
  put32(h + 3, new_count);
  return file_->write_at(1, h, 7);
}

Status DbfTable::append(const Record& rec, std::uint32_t* recno) {
  Status s = check_writable("dopisanie");
  if (!s.ok()) return s;
  if (rec.bytes().size() != static_cast<std::size_t>(record_length()))
    return Status::Error(Cond::invalid_argument, "dopisanie do tabeli " + file_name_, "rekord innej tabeli");
  if (!(s = take_header_lock(true)).ok())
    return Status::Error(s.cond(), "dopisanie do tabeli " + file_name_, s.detail());
  std::uint32_t n = 0;
  bool took = false;
  std::string bytes;
  s = settle_held();
  if (s.ok()) s = refresh_count();
  if (s.ok() && count_ == 0xFFFFFFFFu) s = Status::Error(Cond::invalid_argument, "dopisanie do tabeli " + file_name_, "tabela pełna");
  if (s.ok()) {
    // The new record's lock, as for any record write: another station's table lock (or its lock
    // of this very number) refuses the append before anything is written.
    n = count_ + 1;
    s = lock_write_record(n, took);
    if (!s.ok()) s = Status::Error(s.cond(), "dopisanie do tabeli " + file_name_, s.detail());
  }
  if (s.ok()) s = prepare_index_write();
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
  return stand_on_bytes(n, std::move(bytes));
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
        for (int t = 0; s.ok() && t < index_->tag_count(); ++t) s = index_->insert_many(t, entries[static_cast<std::size_t>(t)]);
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

Status DbfTable::append_blank(std::uint32_t* recno) {
  Record r(layout_);
  return append(r, recno);
}

Status DbfTable::flush() {
  Status s = file_->sync();
  if (s.ok() && index_) s = index_->sync();
  return s;
}

// ---------------------------------------------------------------------------- pack, zap, tags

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
    s = f->write_at(header_length_ + static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(record_length()), &e, 1);
  }
  if (s.ok()) {
    char h[7];
    today(h);
    put32(h + 3, n);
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
        if (buf[static_cast<std::size_t>(i * rl)] != kDeletedMark) out.append(buf, static_cast<std::size_t>(i * rl), static_cast<std::size_t>(rl));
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

Status DbfTable::rebuild_tags(const std::vector<TagDef>* tags) { return rebuild_index(tags, true); }

Status DbfTable::rebuild_index(const std::vector<TagDef>* tags, bool cancellable) {
  Status s = check_writable("odbudowa indeksu");
  if (!s.ok()) return s;
  if (!exclusive_) return Status::Error(Cond::in_use, "odbudowa indeksu tabeli " + file_name_, "wymaga wyłącznego dostępu");
  const std::string ip = index_path_for(path_);
  std::vector<TagDef> defs;
  if (tags) defs = *tags;
  else if (index_) defs = index_->tag_defs();
  else if (!saved_tags_.empty()) defs = saved_tags_;
  else if (env_->exists(ip)) {
    return Status::Error(Cond::corrupted, "indeks '" + path_file_name(ip) + "'", "nie da się odczytać listy znaczników; podaj ją do odbudowy");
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
    (void)report_progress(reading + writing * static_cast<std::uint64_t>(written) / static_cast<std::uint64_t>(n_tags + 1), work);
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
  progress_->update(done, total, progress_text_.empty() ? std::string_view(file_name_) : std::string_view(progress_text_));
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
  auto stopped = [&] { return Status::Error(Cond::cancelled, "kontrola indeksu '" + ip + "'", "przerwana przez użytkownika"); };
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
  if (!exclusive_) return Status::Error(Cond::in_use, "dodanie znacznika do tabeli " + file_name_, "wymaga wyłącznego dostępu");
  if (tag_number(tag.name) != 0)
    return Status::Error(Cond::exists, "dodanie znacznika do tabeli " + file_name_, "znacznik " + tag.name + " już jest");
  std::vector<TagDef> defs = index_ ? index_->tag_defs() : saved_tags_;
  defs.push_back(tag);
  return rebuild_tags(&defs);
}

Status DbfTable::drop_tags() {
  if (!exclusive_) return Status::Error(Cond::in_use, "usunięcie indeksu tabeli " + file_name_, "wymaga wyłącznego dostępu");
  index_.reset();
  index_damaged_ = false;
  saved_tags_.clear();
  order_ = 0;
  const std::string ip = index_path_for(path_);
  if (env_->exists(ip)) return env_->remove(ip);
  return Status::Ok();
}

Status DbfTable::repair(const std::string& path, RepairReport* report, Env* env) {
  return repair(path, nullptr, report, env);
}

Status DbfTable::repair(const std::string& path, const std::vector<TagDef>* tags, RepairReport* report, Env* env) {
  OpenOptions o;
  o.exclusive = true;
  o.check_header = false;
  o.env = env;
  std::unique_ptr<DbfTable> t;
  Status s = open(path, o, t);
  if (!s.ok()) return s;
  char h[8];
  if (!(s = read_exact(*t->file_, 0, 8, h)).ok()) return s;
  RepairReport rep;
  rep.header_count = get32(h + 4);
  if (!(s = t->refresh_count()).ok()) return s;  // complete records from the file size
  rep.kept = t->count_;
  std::uint64_t size = 0;
  if (!(s = t->file_->size(size)).ok()) return s;
  const std::uint64_t end = t->header_length_ + static_cast<std::uint64_t>(t->count_) * static_cast<std::uint64_t>(t->record_length());
  bool agrees = false;
  if (!(s = size_agrees(*t->file_, t->file_name_, t->header_length_, static_cast<std::uint32_t>(t->record_length()), rep.header_count, size, agrees)).ok())
    return s;
  if (!agrees || rep.header_count != t->count_) {
    rep.truncated = size > end + 1 || (size == end + 1 && false);
    char e = kEof;
    if (!(s = t->file_->write_at(end, &e, 1)).ok()) return s;
    if (!(s = t->file_->truncate(end + 1)).ok()) return s;
    char c[4];
    put32(c, t->count_);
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
    rep.header_count = get32(&head[4]);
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
      own = true;
      version = v;
      rep.fields = std::move(mine);
      rl = sum;
      const std::uint32_t stored_hl = get16(&head[8]);
      if (header_length_agrees(v, end, stored_hl) && stored_hl <= size) {
        hl = stored_hl;
      } else {
        hl = static_cast<std::uint32_t>(32 + end + 1 + (vfp_version(v) ? kVfpTrailer : 0));
        rep.header_problem = "długość nagłówka " + std::to_string(stored_hl) + " zamiast " + std::to_string(hl);
      }
      if (get16(&head[10]) != rl) {
        if (!rep.header_problem.empty()) rep.header_problem += ", ";
        rep.header_problem += "długość rekordu " + std::to_string(get16(&head[10])) + " zamiast " + std::to_string(rl);
      }
    }
  } else {
    rep.header_problem = "plik jest za krótki na nagłówek tabeli";
  }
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
    if (p.empty()) return Status::Ok();
    return e->open(p, OpenMode::create_trunc, o.f);
  };
  if (!(s = start(all_path, all)).ok()) return s;
  if (!(s = start(live_path, live)).ok()) return s;
  const DbfVariant variant = version == 0x03 ? DbfVariant::dbase3 : DbfVariant::standard;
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
      if (*rec != kDeletedMark && *rec != kLiveMark) {
        if (rep.schema_fields) return corrupt(name, "nagłówek jest nieczytelny, a rekordy nie zgadzają się z układem tabeli");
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
  rep.header_rebuilt = !rep.header_problem.empty() || rep.header_count != rep.complete || rep.partial_bytes != 0;
  return Status::Ok();
}

// ---------------------------------------------------------------------------- cursor

void DbfTable::set_eof() {
  eof_ = true;
  found_ = false;
  recno_ = count_ + 1;
  current_ = Record(layout_);
  current_key_.clear();
}

Status DbfTable::stand_on(std::uint32_t recno) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  if (recno < 1 || recno > count_) {
    set_eof();
    return Status::Ok();
  }
  std::string bytes;
  if (!(s = read_record_bytes(recno, bytes)).ok()) return s;
  return stand_on_bytes(recno, std::move(bytes));
}

Status DbfTable::stand_on_bytes(std::uint32_t recno, std::string&& bytes) {
  if (current_.layout_ptr() != layout_) current_ = Record(layout_);
  current_.mutable_bytes().swap(bytes);
  recno_ = recno;
  eof_ = false;
  bof_ = false;
  current_key_.clear();
  if (order_ > 0 && index_) {
    bool in = false;
    Status s = index_->key_of(order_ - 1, current_.bytes(), current_key_, in);
    if (!s.ok()) return s;
    cursor_epoch_ = index_->change_counter();
    cursor_valid_ = false;
  }
  return Status::Ok();
}

Status DbfTable::reload() {
  if (eof_) return Status::Ok();
  std::uint32_t r = recno_;
  bool b = bof_;
  Status s = stand_on(r);
  bof_ = b;
  return s;
}

Status DbfTable::set_order(int n) {
  if (n < 0 || n > tag_count())
    return Status::Error(Cond::not_found, "wybór porządku tabeli " + file_name_, "brak znacznika nr " + std::to_string(n));
  if (n > 0 && index_damaged_) return corrupt(file_name_, "indeks tabeli jest uszkodzony i wymaga odbudowy");
  order_ = n;
  cursor_valid_ = false;
  if (!eof_ && order_ > 0) {
    bool in = false;
    Status s = index_->key_of(order_ - 1, current_.bytes(), current_key_, in);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status DbfTable::go(std::uint32_t recno) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  const std::string ctx = "przejście do rekordu " + std::to_string(recno) + " tabeli " + file_name_;
  if (recno < 1 || recno > count_) {
    set_eof();
    return Status::Error(Cond::not_found, ctx, "brak takiego rekordu");
  }
  if (!(s = stand_on(recno)).ok()) return s;
  if (current_.deleted()) {
    set_eof();
    return Status::Error(Cond::not_found, ctx, "rekord jest usunięty");
  }
  return Status::Ok();
}

// Record order: the next live record from `from` in direction `dir`.
Status DbfTable::skip_records(std::int64_t n) {
  Status s = refresh_count();
  if (!s.ok()) return s;
  if (!(s = window_check()).ok()) return s;
  const bool fwd = (n >= 0) != descending_;
  std::int64_t steps = n < 0 ? -n : n;
  std::int64_t r = eof_ ? (fwd ? static_cast<std::int64_t>(count_) + 1 : static_cast<std::int64_t>(count_) + 1) : recno_;
  if (eof_ && !fwd && !descending_) r = static_cast<std::int64_t>(count_) + 1;
  if (eof_ && descending_ && fwd) r = 0;  // descending EOF lies before record 1
  std::string bytes;
  std::int64_t last_live = eof_ ? -1 : recno_;
  while (steps > 0) {
    r += fwd ? 1 : -1;
    if (r < 1 || r > static_cast<std::int64_t>(count_)) break;
    if (!(s = read_ahead(static_cast<std::uint32_t>(r), fwd, bytes)).ok()) return s;
    if (bytes[0] == kDeletedMark) continue;
    last_live = r;
    --steps;
  }
  if (steps == 0) {
    if (bytes.empty()) return stand_on(static_cast<std::uint32_t>(r));
    return stand_on_bytes(static_cast<std::uint32_t>(r), std::move(bytes));
  }
  // Ran off one end. Moving towards the end of the order: EOF. Towards its start: BOF on the
  // first record of the order.
  if ((n >= 0)) {
    set_eof();
    return Status::Ok();
  }
  if (last_live > 0) {
    s = stand_on(static_cast<std::uint32_t>(last_live));
  } else {
    s = go_top();
    if (s.ok() && eof_) {
      bof_ = true;
      return s;
    }
  }
  bof_ = true;
  return s;
}

// Makes the index position agree with the current record again after another station's change.
Status DbfTable::cursor_reposition() {
  if (cursor_valid_ && cursor_epoch_ == index_->change_counter()) return Status::Ok();
  Status s = index_->lower_bound(order_ - 1, current_key_, recno_, pos_);
  if (!s.ok()) return s;
  cursor_epoch_ = index_->change_counter();
  cursor_valid_ = true;
  // The current entry itself may have gone (deleted or re-keyed elsewhere); pos_ then stands on
  // the entry after it, which the caller's step takes into account.
  on_entry_ = false;
  if (pos_.valid()) {
    IndexEntry e;
    if (!(s = index_->entry_at(order_ - 1, pos_, e)).ok()) return s;
    on_entry_ = e.recno == recno_ && e.key == current_key_;
  }
  return Status::Ok();
}

Status DbfTable::stand_on_pos() {
  if (!pos_.valid()) {
    set_eof();
    return Status::Ok();
  }
  IndexEntry e;
  Status s = index_->entry_at(order_ - 1, pos_, e);
  if (!s.ok()) return s;
  std::uint64_t epoch = index_->change_counter();
  IndexFile::Pos keep = pos_;
  if (!(s = stand_on(e.recno)).ok()) return s;
  if (eof_) return corrupt(file_name_, "indeks wskazuje rekord spoza tabeli");
  pos_ = keep;
  cursor_epoch_ = epoch;
  cursor_valid_ = true;
  on_entry_ = true;
  current_key_ = e.key;
  return Status::Ok();
}

Status DbfTable::skip_index(std::int64_t n) {
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  const bool fwd = (n >= 0) != descending_;
  std::int64_t steps = n < 0 ? -n : n;
  if (s.ok()) {
    if (eof_) {
      // From EOF: one step back is the last entry of the order.
      if ((n < 0)) {
        s = descending_ ? index_->first(order_ - 1, pos_) : index_->last(order_ - 1, pos_);
        --steps;
        on_entry_ = true;
      } else {
        release_header_lock();
        return Status::Ok();
      }
    } else {
      s = cursor_reposition();
      if (s.ok() && !on_entry_ && steps > 0 && fwd) --steps;  // standing on the successor already
      if (s.ok() && !on_entry_ && steps > 0 && !fwd) {
        // Before the successor: one step back reaches the predecessor.
        if (pos_.valid()) s = index_->prev(pos_);
        else s = index_->last(order_ - 1, pos_);
        --steps;
      }
    }
  }
  IndexFile::Pos last_good = pos_;
  if (s.ok() && steps > 0 && pos_.valid()) s = index_->advance(pos_, steps, fwd, last_good);
  if (s.ok()) {
    if (pos_.valid()) {
      s = stand_on_pos();
    } else if (n >= 0) {
      set_eof();
    } else {
      // Before the first entry: BOF on the first record of the order.
      pos_ = last_good;
      if (pos_.valid()) s = stand_on_pos();
      else set_eof();
      bof_ = true;
    }
  }
  release_header_lock();
  return s;
}

Status DbfTable::skip(std::int64_t n) {
  if (order_ == 0 || !index_) return skip_records(n);
  return skip_index(n);
}

Status DbfTable::go_top() {
  bof_ = false;
  if (order_ == 0 || !index_) {
    Status s = refresh_count();
    if (!s.ok()) return s;
    set_eof();
    if (!(s = window_check()).ok()) return s;
    std::string bytes;
    if (descending_) {
      // Descending: the top is the last live record.
      for (std::uint32_t r = count_; r >= 1; --r) {
        if (!(s = read_ahead(r, false, bytes)).ok()) return s;
        if (bytes[0] != kDeletedMark) return stand_on_bytes(r, std::move(bytes));
      }
      set_eof();
      return Status::Ok();
    }
    for (std::uint32_t r = 1; r <= count_; ++r) {
      if (!(s = read_ahead(r, true, bytes)).ok()) return s;
      if (bytes[0] != kDeletedMark) return stand_on_bytes(r, std::move(bytes));
    }
    set_eof();
    return Status::Ok();
  }
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  if (s.ok()) s = descending_ ? index_->last(order_ - 1, pos_) : index_->first(order_ - 1, pos_);
  if (s.ok()) s = stand_on_pos();
  release_header_lock();
  return s;
}

Status DbfTable::go_bottom() {
  bool d = descending_;
  descending_ = !d;
  Status s = go_top();
  descending_ = d;
  return s;
}

Status DbfTable::seek(std::string_view key) {
  found_ = false;
  if (order_ == 0 || !index_)
    return Status::Error(Cond::invalid_argument, "szukanie w tabeli " + file_name_, "nie wybrano porządku według znacznika");
  Status s = take_header_lock(false);
  if (!s.ok()) return s;
  s = refresh_count();
  if (s.ok()) s = index_->refresh();
  const int t = order_ - 1;
  bool hit = false;
  if (s.ok() && key.size() <= static_cast<std::size_t>(index_->key_length(t))) {
    if (!descending_) {
      s = index_->lower_bound(t, key, 0, pos_);
    } else {
      // The last entry beginning with the key: the one before the first entry above them all.
      std::string succ(key);
      while (!succ.empty() && static_cast<unsigned char>(succ.back()) == 0xFF) succ.pop_back();
      if (succ.empty()) {
        s = index_->last(t, pos_);
      } else {
        succ.back() = static_cast<char>(static_cast<unsigned char>(succ.back()) + 1);
        s = index_->lower_bound(t, succ, 0, pos_);
        if (s.ok()) s = pos_.valid() ? index_->prev(pos_) : index_->last(t, pos_);
      }
    }
    if (s.ok() && pos_.valid()) {
      IndexEntry e;
      s = index_->entry_at(t, pos_, e);
      hit = s.ok() && text_equal_prefix(e.key, key);
    }
  }
  if (s.ok()) {
    if (hit) {
      s = stand_on_pos();
      found_ = s.ok() && !eof_;
    } else {
      set_eof();
    }
  }
  release_header_lock();
  return s;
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
      return Status::Error(Cond::cancelled, "kopiowanie rekordów tabeli " + from.file_name_, "przerwane przez użytkownika");
    }
  }
  if (copied) *copied = n_copied;
  if (too_wide) *too_wide = n_wide;
  return Status::Ok();
}

}  // namespace irv::data
