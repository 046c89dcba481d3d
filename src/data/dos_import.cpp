/*
 * Reads old DBF tables into memory, converts their fields to the working layout and replaces the
 * working records with them. imp_irv_run drives it all: it parses every source table, asks about
 * existing data, takes all targets exclusively, and only then lets pour empty and fill them one by
 * one. The Polish letters are converted next and the tags rebuilt last. Source tables, open
 * targets and imp_tables() share one index. Before the first pour a failure stops the import; from
 * then on it is reported and the run goes on.
 */
#include "data/dos_import.h"
#include "common/paths.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "common/byte_order.h"
#include "common/codepage.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/schema.h"
#include "engine/dbf_record.h"
#include "engine/dbf_table.h"

namespace irv::data {
namespace {

// The low three bits catch the plain version and its memo variants: 0x83 & 0x07 and 0x8B & 0x07
// are both 3. The other four leave 0, 1, 2 and 5, so they are compared whole.
bool known_version(unsigned char v) { return (v & 0x07) == 0x03 || v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5; }

Status bad(const std::string& file, std::string detail) {
  return Status::Error(Cond::bad_format, "tabela '" + file + "'", std::move(detail));
}

Env* env_of(const MaintEnv& m) { return m.env ? m.env : Env::posix(); }

void say(const std::function<void(std::string_view)>& f, std::string_view text) {
  if (f) f(text);
}

// The value of a DOS field as the bytes of a working field.
std::string convert_value(const DosField& from, std::string_view raw, const FieldDef& to) {
  // The fallback for a value that can't be carried over: the field is left blank and the import
  // goes on, so one bad value doesn't cost the table.
  const std::string blank(static_cast<std::size_t>(to.width), ' ');
  switch (to.type) {
    case FieldType::character: {
      // Character data keeps its leading blanks; other types are trimmed first, so a number stored
      // as "  12" becomes "12  " in a field four wide. The resize pads a short value and cuts a
      // long one.
      std::string v = from.type == 'C' ? std::string(raw) : trim(raw);
      v.resize(static_cast<std::size_t>(to.width), ' ');
      return v;
    }
    case FieldType::numeric: {
      if (from.type != 'N' && from.type != 'F' && from.type != 'C') return blank;
      const std::string text = trim(raw);
      if (text.empty()) return blank;
      // Parsed and encoded anew rather than copied, because width and decimals may differ between
      // the two tables: "12.5" goes into a field with two decimals as 12.50. Text that is no
      // number, or a value encode_numeric refuses, ends up blank.
      const auto d = Decimal::parse(text);
      if (!d) return blank;
      std::string out;
      if (!encode_numeric(d->rescaled(to.decimals), to.width, to.decimals, out).ok()) return blank;
      return out;
    }
    case FieldType::date: {
      // The date is decoded only to check it; the eight bytes are then copied unchanged, as both
      // sides store dates alike.
      if (from.type != 'D' || raw.size() != 8 || decode_date(raw).empty()) return blank;
      return std::string(raw);
    }
    case FieldType::datetime:
      // This type holds eight binary bytes, so its empty value is zero bytes and not the blanks
      // used for the others.
      if (from.type != 'T' || raw.size() != 8) return std::string(8, '\0');
      return std::string(raw);
  }
  // Reached by target types that have no case above; they are filled with blanks.
  return blank;
}

// The source side of the import, complete in memory before any target is emptied. The pouring loop
// pairs tables[i] with the open target of the same index, so a missing table needs its
// placeholder.
struct Source {
  std::string folder;
  std::vector<DosTable> tables;  // in the order of imp_tables(); an absent one has no fields
};

// Exclusive use is needed because the callers empty or rewrite the table. Cond::in_use from here
// means someone else holds it, and callers word that case differently from other failures.
Status open_working(const MaintEnv& m, const std::string& table, std::unique_ptr<DbfTable>& out) {
  OpenOptions o;
  o.exclusive = true;
  o.env = env_of(m);
  return DbfTable::open(find_file_nocase(table_path(m.folder, table)), o, out);
}

}  // namespace

// Stored names are already upper case, so only the searched one is converted. If a name occurs
// twice, the first field wins.
int DosTable::find(std::string_view name) const {
  const std::string n = upper_ascii(name);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == n) return static_cast<int>(i);
  return -1;
}

// Parses into a local table and assigns `out` at the very end, so after a failure the caller's
// table is unchanged.
Status read_dos_table(const std::string& path, DosTable& out) {
  const std::string file = path_file_name(path);
  std::ifstream in(fs_path(path), std::ios::binary);
  if (!in) {
    if (!file_exists(path)) return Status::Error(Cond::not_found, "tabela '" + file + "'", "brak pliku");
    return Status::Error(Cond::io_error, "tabela '" + file + "'", "nie da się odczytać pliku");
  }
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Status::Error(Cond::io_error, "tabela '" + file + "'", "błąd odczytu");
  // The smallest header is 32 fixed bytes and the byte that ends the field list, hence 33.
  if (b.size() < 33) return bad(file, "plik jest za krótki na nagłówek tabeli");
  const auto version = static_cast<unsigned char>(b[0]);
  if (!known_version(version)) return bad(file, "nieznany rodzaj pliku (bajt wersji " + std::to_string(version) + ")");
  // Kept in 64 bits so that count * rec_len below can't wrap: a 32-bit count times a 16-bit length
  // stays under 2^48.
  const std::uint64_t count = get_le32(b, 4);
  const std::uint32_t header_len = get_le16(b, 8);
  const std::uint32_t rec_len = get_le16(b, 10);
  if (header_len < 33 || header_len > b.size()) return bad(file, "długość nagłówka nie zgadza się z plikiem");

  DosTable t;
  t.file = file;
  // Byte 0 of a record is the deletion mark, so the first field starts at 1.
  int offset = 1;
  std::size_t at = 32;
  bool terminated = false;
  while (at < header_len) {
    if (b[at] == '\x0D') {
      terminated = true;
      break;
    }
    // A descriptor cut off by the header's end leaves `terminated` false, and the table is refused
    // after the loop.
    if (at + 32 > header_len) break;
    DosField f;
    for (std::size_t i = 0; i < 11 && b[at + i] != '\0'; ++i) f.name += b[at + i];
    f.name = upper_ascii(trim(f.name));
    if (f.name.empty()) return bad(file, "pole bez nazwy w opisie pól");
    for (char ch : f.name)
      if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'))
        return bad(file, "nieczytelna nazwa pola w opisie pól");
    f.type = static_cast<char>(upper_ascii(std::string(1, b[at + 11]))[0]);
    f.width = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    // Clipper keeps the high byte of a long character field's width in the decimals byte.
    if (f.type == 'C') {
      // Example: a width byte of 44 and a decimals byte of 1 give 44 + 256 = 300 characters.
      f.width += f.decimals * 256;
      f.decimals = 0;
    }
    if (f.width == 0) return bad(file, "pole " + f.name + " o zerowej szerokości");
    f.offset = offset;
    offset += f.width;
    t.fields.push_back(f);
    at += 32;
  }
  if (!terminated) return bad(file, "opis pól nie ma zakończenia");
  if (t.fields.empty()) return bad(file, "tabela bez pól");
  // By now offset is 1 plus all the widths: fields of 10 and 5 give 16. A longer record is
  // accepted, its spare bytes unread; a shorter one would let pour read past the record.
  if (static_cast<std::uint32_t>(offset) > rec_len)
    return bad(file, "długość rekordu mniejsza niż suma szerokości pól");
  // Only a file that is too short is refused; bytes after the last record are ignored.
  if (header_len + count * rec_len > b.size())
    return bad(file, "plik jest obcięty: nagłówek zapowiada " + std::to_string(count) + " rekordów");
  for (std::uint64_t r = 0; r < count; ++r) {
    const std::size_t pos = header_len + static_cast<std::size_t>(r * rec_len);
    const char mark = b[pos];
    // Deleted records are dropped here, so the working table gets new, gapless record numbers. The
    // number in the message below still counts them, from 1.
    if (mark == '*') continue;
    if (mark != ' ') return bad(file, "uszkodzony rekord " + std::to_string(r + 1));
    t.records.push_back(b.substr(pos, rec_len));
  }
  out = std::move(t);
  return Status::Ok();
}

const std::vector<std::string>& imp_tables() {
  static const std::vector<std::string> t{baza::kName,   krst::kName,   kody::kName,
                                          dzialy::kName, odpisy::kName, obroty::kName};
  return t;
}

namespace {

// The converted fields, by table, in the order of the conversion.
const std::vector<std::pair<std::string, std::vector<std::string>>>& pl_fields() {
  // Pairs of a table and its text fields. cnv_bazy_pl looks the fields up by name and passes over
  // those a table lacks.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> f{
      {kody::kName, {"nazwisko", "imie"}},
      {baza::kName, {"nazwa", "producent", "opis_1", "opis_2"}},
      {krst::kName, {"nazwa"}},
      {dzialy::kName, {"nazwa_1", "nazwa_2"}},
  };
  return f;
}

// Replaces the working table's records by the DOS table's. REQUIRES: `to` open exclusively.
Status pour(DbfTable& to, const DosTable& from, bool empty_passwords, Progress* progress) {
  // From here the old records are gone; an error further down leaves the table with what was
  // appended so far.
  Status s = to.zap();
  if (!s.ok()) return s;
  const RecordLayout& lay = to.layout();
  std::vector<int> map(static_cast<std::size_t>(lay.field_count()));
  // Fields are matched by name once, before the loop, so their order in the source doesn't matter.
  // A working field with no source gets -1 and keeps the value of a new record.
  for (int i = 0; i < lay.field_count(); ++i) map[static_cast<std::size_t>(i)] = from.find(lay.field(i).name);
  // Without the request this is -1, which no field index equals, so the test in the loop then
  // skips nothing.
  const int pasword = empty_passwords ? lay.find("pasword") : -1;
  for (const auto& bytes : from.records) {
    Record r(to.layout_ptr());
    for (int i = 0; i < lay.field_count(); ++i) {
      const int src = map[static_cast<std::size_t>(i)];
      if (src < 0 || i == pasword) continue;
      const DosField& f = from.fields[static_cast<std::size_t>(src)];
      const std::string v = convert_value(
          f, std::string_view(bytes).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width)),
          lay.field(i));
      if (!(s = r.set_raw(i, v)).ok()) return s;
    }
    if (!(s = to.append(r)).ok()) return s;
    // The record's distance from the start of the vector is its index; adding 1 makes the first
    // record report 1 and the last one the full count.
    if (progress)
      progress->update(static_cast<std::uint64_t>(&bytes - from.records.data()) + 1, from.records.size(),
                       path_without_ext(to.file_name()) + " - import danych");
  }
  return to.flush();
}

}  // namespace

// Tables are handled one at a time and independently: one that is missing, held elsewhere or
// unreadable is passed over and the next is tried. Each is closed at the end of its turn.
void cnv_bazy_pl(MaintEnv& m, std::string_view source, std::string_view target) {
  for (const auto& [table, fields] : pl_fields()) {
    m.prompts.status(table + " - konwersja polskich znaków - czekaj...");
    if (!jest_plik(m.prompts, table, m.folder.empty() ? std::string(".") : m.folder)) continue;
    std::unique_ptr<DbfTable> t;
    Status s = open_working(m, table, t);
    if (s.cond() == Cond::in_use) {
      m.prompts.message(kMsgInUse, kTitleInUse, kAutoCloseMs, Icon::exclamation);
      m.prompts.message(skipped_table_text(table), kTitleSkipped, 0, Icon::exclamation);
      continue;
    }
    if (!s.ok()) {
      m.prompts.message(table + ": " + s.to_string(), kTitleProblems, kAutoCloseMs, Icon::exclamation);
      continue;
    }
    std::vector<int> idx;
    for (const auto& f : fields)
      if (t->field_index(f) >= 0) idx.push_back(t->field_index(f));
    std::uint32_t n = 0;
    if (!t->raw_count(n).ok()) continue;
    // Walks physical record numbers, which start at 1, so the count includes the deleted records
    // that read refuses.
    for (std::uint32_t r = 1; r <= n; ++r) {
      Record rec;
      if (!t->read(r, rec).ok()) continue;  // marked deleted
      for (int i : idx) rec.set_raw(i, cnv_pl(rec.raw(i), source, target)).ignore();
      s = t->write(r, rec);
      // A failed write gives up this table only; the records before r stay converted.
      if (!s.ok()) {
        m.prompts.message(table + ": " + s.to_string(), kTitleProblems, kAutoCloseMs, Icon::exclamation);
        break;
      }
      if (m.progress) m.progress->update(r, n, table + " - konwersja polskich znaków");
    }
  }
  m.prompts.clear_status();
}

ImportOutcome imp_irv_run(MaintEnv& m, std::string_view typed_folder, PlSource pl, const ImportView& view) {
  // Once the working tables are emptied the import runs to its end.
  std::optional<UninterruptedProgress> whole;
  if (m.progress) whole.emplace(*m.progress);
  // `running` receives the address of `whole`, so `whole` must be declared first to be destroyed
  // after it.
  const ProgressFor running(m, whole ? &*whole : nullptr);
  // 1-2: the DOS folder and its BAZA.DBF.
  const std::string dos = trim(typed_folder);
  if (dos.empty()) {
    say(view.question, "");
    m.prompts.message(kMsgWrongFolder, kTitleWrongFolder, kAutoCloseMs, Icon::exclamation);
    return ImportOutcome::closed;
  }
  // BAZA is the one table the source must have; finding it is the sign that the typed folder is
  // the right one.
  const std::string dos_baza = find_file_nocase(table_path(dos, baza::kName));
  if (!file_exists(dos_baza)) {
    say(view.question, "");
    m.prompts.message(kMsgNoBaza + dos + "\\" + table_file_name(baza::kName), kTitleWrongFolder, kAutoCloseMs,
                      Icon::exclamation);
    return ImportOutcome::closed;
  }
  // Every DOS table is read and checked before anything of the working folder changes.
  Source src;
  src.folder = dos;
  for (const auto& name : imp_tables()) {
    DosTable t;
    Status s = read_dos_table(find_file_nocase(path_join(dos, name + ".DBF")), t);
    // Any other missing table is no error. Its placeholder has no records, so pour empties the
    // working table and appends nothing.
    if (s.cond() == Cond::not_found && name != baza::kName) {
      src.tables.emplace_back();  // missing: the working table ends up empty
      continue;
    }
    if (!s.ok()) {
      m.prompts.message(
          "Tabela " + name + " systemu IRV (DOS) nie da się odczytać: " + s.detail() + ".\nNic nie zostało zmienione.",
          kTitleDamagedSource, 0, Icon::exclamation);
      return ImportOutcome::stays_open;
    }
    src.tables.push_back(std::move(t));
  }

  // 3: the working BAZA, and the question when it holds anything.
  {
    // Opened in a block of its own so that it is closed again before the loop below takes BAZA
    // exclusively with the rest.
    std::unique_ptr<DbfTable> baza;
    Status s = open_working(m, baza::kName, baza);
    if (!s.ok()) {
      if (s.cond() == Cond::in_use) m.prompts.message(kMsgInUse, kTitleInUse, kAutoCloseMs, Icon::exclamation);
      m.prompts.message(kMsgNoTarget, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      return ImportOutcome::stays_open;
    }
    std::uint32_t n = 0;
    s = baza->raw_count(n);
    if (!s.ok()) {
      m.prompts.message(kMsgNoTarget, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      return ImportOutcome::stays_open;
    }
    // Deleted records count too, so the question also comes up for a table whose records are all
    // marked deleted. Any answer but yes leaves everything as it was.
    if (n > 0 && !m.prompts.question(kMsgReplaceQuestion, kTitleReplaceQuestion, false, Icon::question, 0))
      return ImportOutcome::stays_open;
  }

  // Every working table is taken exclusively first, so that one held elsewhere stops the import
  // before any table is emptied.
  std::vector<std::unique_ptr<DbfTable>> work;
  for (const auto& name : imp_tables()) {
    std::unique_ptr<DbfTable> t;
    Status s = open_working(m, name, t);
    if (!s.ok()) {
      if (s.cond() == Cond::in_use) {
        m.prompts.message(kMsgInUse, kTitleInUse, kAutoCloseMs, Icon::exclamation);
        m.prompts.message(skipped_table_text(name), kTitleSkipped, 0, Icon::exclamation);
      } else {
        m.prompts.message(kMsgNoTarget, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      }
      return ImportOutcome::stays_open;
    }
    // Kept open until its own turn to be filled, so no other station can take a table between this
    // check and the pouring.
    work.push_back(std::move(t));
  }

  // 4-5
  say(view.question, kMsgImportWait);
  if (view.busy) view.busy();
  say(view.folder_label, "Pliki - Import danych z katalogu: " + dos);
  m.prompts.status(kStatusImport);
  for (std::size_t i = 0; i < imp_tables().size(); ++i) {
    const std::string& name = imp_tables()[i];
    say(view.table, name);
    say(view.folder_field, name);
    // Passwords are left out for KODY alone; the other tables are copied with every field that
    // matches.
    Status s = pour(*work[i], src.tables[i], name == kody::kName, m.progress);
    // No return here: earlier tables have already been replaced, so the rest are still poured to
    // keep the set as complete as possible.
    if (!s.ok()) m.prompts.message(name + ": " + s.to_string(), kTitleProblems, kAutoCloseMs, Icon::exclamation);
    m.do_pause(100);
    // Closed at once, because cnv_bazy_pl opens the same files exclusively again.
    work[i].reset();
  }
  // 6-7
  say(view.table, "");
  say(view.folder_field, "");
  say(view.question, "");
  // The letters are converted before the tags are rebuilt, so that keys over these fields are made
  // from the final text.
  if (pl != PlSource::none) {
    say(view.question, kMsgPlNow);
    say(view.folder_field, kMsgPlWait);
    cnv_bazy_pl(m, pl == PlSource::mazovia ? "M" : "L", "W");
    m.prompts.status(kStatusImport);
  }
  // 8: every tag again from the new records.
  {
    std::unique_ptr<Container> c;
    Status s = Container::open(path_join(m.folder, kContainerName), true, c, env_of(m));
    if (s.ok()) {
      inde_dbf(m, *c, "E");
      inde_dbf(m, *c, "C");
    } else {
      m.prompts.message(s.to_string(), kTitleProblems, kAutoCloseMs, Icon::exclamation);
    }
  }
  m.prompts.clear_status();
  // The window closes even if single tables reported problems, since the working data has been
  // replaced by then.
  return ImportOutcome::closed;
}

}  // namespace irv::data
