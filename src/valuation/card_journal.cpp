#include "valuation/card_journal.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/database.h"

namespace irv {
namespace {

constexpr const char* kHead = "KELMOR-DOK 1";
constexpr const char* kPrefix = "DOK";  // check-rules: allow schema-literal (the files' prefix, no alias)
constexpr const char* kSuffix = ".JRN";

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool unhex(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  out.reserve(text.size() / 2);
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

Status damaged(const std::string& path, const char* what) {
  return Status::Error(Cond::corrupted, "dziennik dokumentu '" + path_file_name(path) + "'",
                       std::string("plik jest uszkodzony (") + what + ")");
}

// A record the document's append may have left: its own (its number or its card) or one no
// station wrote whole (a deletion mark that is neither, or no card).
bool document_record(const data::Record& r, int pozycja, const std::string& dokument, int f_poz, int f_dok) {
  const char mark = r.bytes().empty() ? '\0' : r.bytes()[0];
  if (mark != ' ' && mark != '*') return true;
  if (r.integer(f_poz) == pozycja || r.integer(f_poz) == 0) return true;
  return f_dok >= 0 && !dokument.empty() && rtrim(r.text(f_dok)) == rtrim(dokument);
}

// Whether every byte of the field holds the document's byte or the earlier one: what the
// document wrote, or its write torn by a power cut at a sector inside the field.
bool written_by_document(const std::string& before, const std::string& after, const std::string& bytes, std::size_t off,
                         std::size_t w) {
  for (std::size_t i = off; i < off + w; ++i)
    if (bytes[i] != after[i] && bytes[i] != before[i]) return false;
  return true;
}

// Gives the fields in which `before` and `after` differ their bytes from `before`, but only where
// `bytes` still holds what the document wrote (`after`, or a torn mix of the two): a field
// another station changed since (a card window's edit between the failure and the settling) is
// left as it is and its name goes to `kept`; one that already holds `before` (the failure came
// before the write) needs nothing. False when nothing changes.
bool put_back(const data::RecordLayout& l, const std::string& before, const std::string& after, std::string& bytes,
              std::vector<std::string>* kept) {
  if (before.size() != bytes.size() || after.size() != bytes.size()) return false;
  const std::string was = bytes;
  for (int f = 0; f < l.field_count(); ++f) {
    const auto off = static_cast<std::size_t>(l.offset(f)), w = static_cast<std::size_t>(l.field(f).width);
    if (before.compare(off, w, after, off, w) == 0 || bytes.compare(off, w, before, off, w) == 0) continue;
    if (written_by_document(before, after, bytes, off, w))
      bytes.replace(off, w, before, off, w);
    else if (kept)
      kept->push_back(l.field(f).name);
  }
  return bytes != was;
}

}  // namespace

std::string card_journal_path(const std::string& folder, int pozycja) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06d%s", kPrefix, pozycja, kSuffix);
  return path_join(folder, name);
}

bool card_journal_pending(const std::string& folder, int pozycja) {
  return file_exists(card_journal_path(folder, pozycja));
}

std::vector<int> card_journals(const std::string& folder) {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& de : std::filesystem::directory_iterator(fs_path(folder.empty() ? "." : folder), ec)) {
    const std::string name = upper_ascii(utf8_path(de.path().filename()));
    if (name.size() != 13 || name.rfind(kPrefix, 0) != 0 || name.substr(9) != kSuffix) continue;
    int n = 0;
    bool digits = true;
    for (std::size_t i = 3; i < 9; ++i) {
      digits = digits && name[i] >= '0' && name[i] <= '9';
      n = n * 10 + (name[i] - '0');
    }
    if (digits) out.push_back(n);
  }
  return out;
}

Status write_card_journal(const std::string& folder, const CardJournal& j, data::Env* env) {
  std::string out = kHead;
  out += "\npozycja " + std::to_string(j.pozycja);
  out += "\ntabela " + j.table;
  out += "\nod " + std::to_string(j.appended_after);
  out += "\ndokument " + hex(j.dokument);
  out += "\nrekord " + std::to_string(j.changed) + " " + hex(j.changed_before) + " " + hex(j.changed_after);
  out += "\nprzed " + hex(j.before);
  out += "\npo " + hex(j.after);
  out += "\nkoniec\n";
  return data::write_whole_file(env, card_journal_path(folder, j.pozycja), out);
}

Status read_card_journal(const std::string& folder, int pozycja, CardJournal& out, data::Env* env) {
  if (env == nullptr) env = data::Env::posix();
  const std::string path = card_journal_path(folder, pozycja);
  std::unique_ptr<data::File> f;
  Status s = env->open(path, data::OpenMode::read_only, f);
  if (!s.ok()) return s;
  std::uint64_t size = 0;
  if (!(s = f->size(size)).ok()) return s;
  if (size > (1u << 20)) return damaged(path, "za duży");
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!(s = data::read_exact(*f, 0, text.size(), text.data())).ok()) return s;
  std::istringstream in(text);
  std::string line, word, value;
  CardJournal j;
  if (!std::getline(in, line) || line != kHead) return damaged(path, "brak nagłówka");
  const auto field = [&](const char* name, std::string& v) {
    if (!std::getline(in, line)) return false;
    const std::size_t sp = line.find(' ');
    if (sp == std::string::npos || line.substr(0, sp) != name) return false;
    v = line.substr(sp + 1);
    return true;
  };
  try {
    if (!field("pozycja", value) || (j.pozycja = std::stoi(value)) != pozycja) return damaged(path, "pozycja");
    if (!field("tabela", j.table) || (j.table != kJournalObroty && j.table != kJournalLending))
      return damaged(path, "tabela");
    if (!field("od", value)) return damaged(path, "liczba rekordów");
    j.appended_after = static_cast<std::uint32_t>(std::stoul(value));
  } catch (const std::exception&) {
    return damaged(path, "liczba");
  }
  if (!field("dokument", value) || !unhex(value, j.dokument)) return damaged(path, "numer dokumentu");
  {
    std::string rec;
    if (!field("rekord", rec)) return damaged(path, "rekord");
    std::istringstream parts(rec);
    std::string before, after;
    if (!(parts >> j.changed)) return damaged(path, "rekord");
    parts >> before >> after;
    if (!unhex(before, j.changed_before) || !unhex(after, j.changed_after) ||
        j.changed_before.size() != j.changed_after.size() || (j.changed != 0 && j.changed_before.empty()))
      return damaged(path, "rekord");
  }
  if (!field("przed", value) || !unhex(value, j.before)) return damaged(path, "karta przed");
  if (!field("po", value) || !unhex(value, j.after) || j.after.size() != j.before.size())
    return damaged(path, "karta po");
  if (!std::getline(in, line) || line != "koniec") return damaged(path, "brak końca");
  out = std::move(j);
  return Status::Ok();
}

Status remove_card_journal(const std::string& folder, int pozycja, data::Env* env) {
  if (env == nullptr) env = data::Env::posix();
  if (!card_journal_pending(folder, pozycja)) return Status::Ok();
  Status s = data::remove_durably(env, card_journal_path(folder, pozycja));
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  return Status::Ok();
}

Status settle_card_journal(data::DbfTable& baza, const JournalTables& tables, const std::string& folder, int pozycja,
                           const LockRetry& retry, data::Env* env, SettledJournal* settled) {
  if (settled) *settled = {};
  if (!card_journal_pending(folder, pozycja)) return Status::Ok();
  // The card's lock first: the station that wrote the journal holds it until the journal is gone,
  // so a journal read only under the lock is never one of a document still being registered or
  // one registered whole meanwhile.
  std::uint32_t recno = 0;
  Status s = find_card(baza, pozycja, recno);
  if (!s.ok()) return s;
  const bool held_before = recno != 0 && baza.holds_record(recno);
  if (recno != 0 && !(s = lock_with_retry(baza, recno, retry)).ok()) return s;
  const auto release = [&](Status r) {
    if (recno != 0 && !held_before) baza.unlock_record(recno);
    return r;
  };
  if (!card_journal_pending(folder, pozycja)) return release(Status::Ok());
  CardJournal j;
  if (!(s = read_card_journal(folder, pozycja, j, env)).ok()) return release(s);
  // The journal's table as the caller has it open, or opened here as a station opens it.
  data::DbfTable* other = tables.of(j.table);
  std::unique_ptr<data::DbfTable> opened;
  if (other == nullptr) {
    data::OpenOptions oo;
    oo.env = env;
    if (!(s = data::DbfTable::open(data::table_path(folder, j.table), oo, opened)).ok()) return release(s);
    other = opened.get();
  }
  const int f_poz = other->field_index("pozycja"), f_dok = other->field_index("dokument");
  if (f_poz < 0)
    return release(
        Status::Error(Cond::invalid_argument, "dziennik dokumentu", "tabela " + j.table + " bez pola pozycja"));
  // The record appended, wherever the append left it.
  std::uint32_t count = 0;
  s = other->raw_count(count);
  for (std::uint32_t n = j.appended_after + 1; s.ok() && n <= count; ++n) {
    data::Record r;
    s = other->read(n, r, true);
    if (s.ok() && r.bytes()[0] != '*' && document_record(r, pozycja, j.dokument, f_poz, f_dok)) {
      s = other->delete_record(n);
      if (s.ok() && settled) ++settled->records_deleted;
    }
  }
  // The record changed in place, and the card, as they were where the document changed them.
  if (s.ok() && j.changed != 0 && j.changed <= count) {
    data::Record r;
    s = other->read(j.changed, r, true);
    if (s.ok() && put_back(other->layout(), j.changed_before, j.changed_after, r.mutable_bytes(),
                           settled ? &settled->record_kept : nullptr))
      s = other->write(j.changed, r);
  }
  if (s.ok() && recno != 0) {
    data::Record card;
    s = baza.read(recno, card);
    if (s.ok() &&
        put_back(baza.layout(), j.before, j.after, card.mutable_bytes(), settled ? &settled->card_kept : nullptr))
      s = baza.write(recno, card);
  }
  if (s.ok()) s = other->flush();
  if (s.ok()) s = baza.flush();
  if (s.ok()) s = remove_card_journal(folder, pozycja, env);
  if (s.ok() && settled) {
    settled->pozycja = pozycja;
    settled->table = j.table;
    settled->dokument = j.dokument;
    settled->done = true;
  }
  return release(s);
}

namespace {
std::string table_folder(const data::DbfTable& table) { return utf8_path(fs_path(table.path()).parent_path()); }
}  // namespace

WaitingDocuments::WaitingDocuments(const data::DbfTable& table, const std::string& table_name) {
  const std::string folder = table_folder(table);
  for (int pozycja : card_journals(folder)) add(folder, table_name, pozycja);
}

WaitingDocuments::WaitingDocuments(const data::DbfTable& table, const std::string& table_name, int pozycja) {
  add(table_folder(table), table_name, pozycja);
}

void WaitingDocuments::add(const std::string& folder, const std::string& table_name, int pozycja) {
  CardJournal j;
  if (read_card_journal(folder, pozycja, j).ok() && j.table == table_name) journals_.emplace(pozycja, std::move(j));
}

bool WaitingDocuments::appended(std::uint32_t recno, int pozycja) const {
  const auto it = journals_.find(pozycja);
  return it != journals_.end() && recno > it->second.appended_after;
}

const std::string* WaitingDocuments::before(std::uint32_t recno, const std::string& bytes) const {
  for (const auto& [pozycja, j] : journals_)
    if (j.changed == recno && j.changed_after == bytes) return &j.changed_before;
  return nullptr;
}

Status settle_card_journals(data::DbfTable& baza, const JournalTables& tables, const std::string& folder,
                            const LockRetry& retry, data::Env* env, int* waiting,
                            std::vector<SettledJournal>* settled) {
  if (waiting) *waiting = 0;
  for (int pozycja : card_journals(folder)) {
    SettledJournal one;
    const Status s = settle_card_journal(baza, tables, folder, pozycja, retry, env, &one);
    if (one.done && settled) settled->push_back(std::move(one));
    if (s.cond() == Cond::locked || s.cond() == Cond::in_use) {
      if (waiting) ++*waiting;
      continue;
    }
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace irv
