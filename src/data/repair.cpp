/*
 * Builds a repaired table beside the damaged one and swaps it in only after it has been checked.
 * repair_table_file salvages the records into a backup and a new table, rebuilds the tags,
 * rewrites unreadable numbers and compares the record counts. A journal beside the table records
 * how far this got: begun, copied or ready. The next repair of that table and napraw_recover both
 * read it, completing a ready repair through finish and undoing an earlier stage through
 * roll_back. The outcome travels in a RepairResult, which repair_report_text puts into words.
 */
#include "data/repair.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "data/schema.h"

namespace irv::data {

// Drops the last four characters (the dot and extension) and adds the last four digits of the
// seconds: ABC.DBF at 45296 gives ABC_5296. The time 5296 gives the same name, which is why
// free_backup_name looks for a free one.
std::string napraw_backup_name(std::string_view file, int seconds_of_day) {
  std::string stem(file);
  if (stem.size() >= 4) stem.resize(stem.size() - 4);
  const std::string digits = strzero(static_cast<std::int64_t>(seconds_of_day), 10);
  return stem + "_" + digits.substr(digits.size() - 4);
}

namespace {

using Journal = std::map<std::string, std::string>;

// The files of one repair, all beside the table.
struct RepairFiles {
  std::string table;      // the table file as found
  std::string index;      // its companion index (may not exist)
  std::string new_table;  // TABLE~RP.DBF
  std::string new_index;  // TABLE~RP.KTG
  std::string journal;    // TABLE~RP.JRN

  // The new names are built from the table's stem alone, so napraw_recover can work them out again
  // from the name of a journal it finds.
  explicit RepairFiles(const std::string& path) : table(path), index(find_file_nocase(index_path_for(path))) {
    const std::string stem = path_without_ext(path);
    new_table = stem + "~RP.DBF";
    new_index = index_path_for(new_table);
    journal = stem + kRepairJournalSuffix;
  }
};

// The journal is written beside, forced to disk and renamed into place, so it is either the old
// one or the new one, whole.
Status write_journal(Env* env, const std::string& path, const Journal& j) {
  std::string text;
  for (const auto& [k, v] : j) text += k + "=" + v + "\n";
  const std::string tmp = path + ".$NW";
  std::unique_ptr<File> f;
  Status s = env->open(tmp, OpenMode::create_trunc, f);
  if (s.ok()) s = f->write_at(0, text.data(), text.size());
  if (s.ok()) s = f->sync();
  // Closes the temporary file before it is renamed or, after a failure, removed.
  f.reset();
  if (s.ok()) s = env->rename(tmp, path);
  if (!s.ok()) env->remove(tmp).ignore();
  return s;
}

// Reads key=value lines, at most 65536 bytes of them. A line is split at its first '=', so a value
// may contain another; a line without one is skipped, and a repeated key keeps its last value.
Status read_journal(Env* env, const std::string& path, Journal& j) {
  std::unique_ptr<File> f;
  Status s = env->open(path, OpenMode::read_only, f);
  if (!s.ok()) return s;
  std::uint64_t size = 0;
  if (!(s = f->size(size)).ok()) return s;
  std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)), '\0');
  std::size_t got = 0;
  if (!(s = f->read_at(0, text.size(), text.data(), got)).ok()) return s;
  text.resize(got);
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    const auto eq = line.find('=');
    if (eq != std::string::npos) j[line.substr(0, eq)] = line.substr(eq + 1);
    p = e + 1;
  }
  return Status::Ok();
}

// An empty path is skipped, which lets roll_back take an empty backup path to mean that the backup
// stays. Failures are ignored.
void remove_if_there(Env* env, const std::string& path) {
  if (!path.empty() && env->exists(path)) env->remove(path).ignore();
}

// The tags the repaired table gets: the schema's for a table of the database, otherwise those its
// own index still lists (none when it cannot be read).
std::vector<TagDef> tags_for(const std::string& path, bool& from_schema, Env* env) {
  from_schema = false;
  if (const TableDef* def = find_table_def(path_without_ext(path_file_name(path)))) {
    from_schema = true;
    return def->tags;
  }
  std::vector<TagDef> out;
  OpenOptions o;
  o.exclusive = true;
  // The table being read here is the damaged one, so a header that disagrees with its contents
  // must not stop its tags from being listed.
  o.check_header = false;
  o.env = env;
  std::unique_ptr<DbfTable> t;
  if (DbfTable::open(path, o, t).ok() && t->has_index())
    for (int i = 1; i <= t->tag_count(); ++i) {
      const TagInfo ti = t->tag(i);
      out.push_back({ti.name, ti.key, ti.filter});
    }
  return out;
}

// Puts the ready table and index in place of the old ones: the index first, so that a cut after
// it leaves the journal to rename the table.
Status finish(Env* env, const RepairFiles& f, const Journal& j) {
  // May be run again after a cut at any step. If the new table is gone, it was already renamed and
  // only the journal is left to remove.
  Status s;
  // A journal without an index entry is taken as "drop".
  const std::string index_mode = j.count("index") ? j.at("index") : "drop";
  if (env->exists(f.new_table)) {
    // When the mode is "new" but the new index is gone, an earlier run has already moved it into
    // place, so the index beside the table is kept.
    if (index_mode == "new" && env->exists(f.new_index)) {
      if (!(s = env->rename(f.new_index, index_path_for(f.table))).ok()) return s;
    } else if (index_mode == "drop") {
      // The old index describes the old table's records, so it goes before the new table takes the
      // name.
      const std::string old_index = find_file_nocase(index_path_for(f.table));
      if (env->exists(old_index) && !(s = env->remove(old_index)).ok()) return s;
    }
    if (!(s = env->rename(f.new_table, f.table)).ok()) return s;
  }
  // The journal goes last: while it exists, the next start can still complete the swap.
  return remove_durably(env, f.journal);
}

// Undoes a repair that had not reached "ready"; the table itself is not touched. The journal is
// removed last, so a cut in the middle leaves it to start the undoing again.
void roll_back(Env* env, const RepairFiles& f, const std::string& backup_path) {
  remove_if_there(env, f.new_table);
  remove_if_there(env, f.new_index);
  remove_if_there(env, f.new_index + ".$NW");
  remove_if_there(env, backup_path);
  remove_if_there(env, f.journal + ".$NW");
  remove_if_there(env, f.journal);
}

std::string free_backup_name(Env* env, const std::string& path, int seconds_of_day) {
  for (int k = 0; k < 10000; ++k) {
    // Each taken name moves the time on by one second, wrapping at midnight: 86399 (suffix 6399)
    // is followed by 0 (suffix 0000).
    const std::string b = napraw_backup_name(path, (seconds_of_day + k) % 86400);
    if (!env->exists(find_file_nocase(b + ".DBF"))) return b;
  }
  return napraw_backup_name(path, seconds_of_day);
}

}  // namespace

// Lists numeric fields whose bytes cannot be decoded. The count covers all of them while the list
// stops at the limit: with 8 such fields and a limit of 5, out holds 5 and count is 8.
Status find_unreadable_numbers(DbfTable& t, std::vector<UnreadableNumber>& out, std::uint64_t& count,
                               std::size_t limit) {
  out.clear();
  count = 0;
  const RecordLayout& l = t.layout();
  std::vector<int> numeric;
  for (int i = 0; i < l.field_count(); ++i)
    if (l.field(i).type == FieldType::numeric) numeric.push_back(i);
  if (numeric.empty()) return Status::Ok();
  return t.scan_bytes([&](std::uint32_t recno, std::string_view bytes) {
    for (int i : numeric) {
      const std::string_view text =
          bytes.substr(static_cast<std::size_t>(l.offset(i)), static_cast<std::size_t>(l.field(i).width));
      std::int64_t units = 0;
      // A field is reported only when both decoders reject it; the second is tried only if the
      // first fails.
      if (decode_numeric_fixed(text, l.field(i).decimals, units) || decode_numeric(text, l.field(i).decimals)) continue;
      if (++count <= limit) out.push_back({recno, i, upper_ascii(l.field(i).name), std::string(text)});
    }
    return Status::Ok();
  });
}

// Names at most five fields and gives the rest as a number: 7 found and counted are shown as five
// entries and " i jeszcze 2".
std::string unreadable_numbers_text(const std::vector<UnreadableNumber>& found, std::uint64_t count) {
  std::string t;
  for (std::size_t i = 0; i < found.size() && i < 5; ++i)
    t += (i ? "; " : "") + std::string("rekord ") + std::to_string(found[i].recno) + ", pole " + found[i].field +
         ": \"" + cp1250_to_utf8(found[i].text) + "\"";
  if (count > std::min<std::uint64_t>(found.size(), 5))
    t += " i jeszcze " + std::to_string(count - std::min<std::uint64_t>(found.size(), 5));
  return t;
}

RepairResult repair_table_file(const std::string& path, int seconds_of_day, Env* env_in, Progress* progress) {
  Env* env = env_in ? env_in : Env::posix();
  RepairResult r;
  r.file = path_file_name(path);
  const RepairFiles f(path);
  // Chosen before a leftover journal is settled, so the search still sees that repair's backup and
  // steps past its name.
  const std::string backup = free_backup_name(env, path, seconds_of_day);
  const std::string backup_path = backup + ".DBF";
  const std::string backup_name = path_file_name(backup);
  // A cut-short repair of this table is settled before another begins.
  if (env->exists(f.journal)) {
    Journal j;
    // Once the earlier repair is completed, this one carries on and works on the table just put in
    // place.
    if (read_journal(env, f.journal, j).ok() && j["state"] == "ready") {
      if (!finish(env, f, j).ok()) {
        r.failure = "poprzednia naprawa tej tabeli nie została dokończona";
        return r;
      }
    } else {
      // A "copied" backup is whole and is kept; one from an earlier state may be partial and is
      // removed. An unreadable journal names no backup, so none is deleted.
      const bool keep = j["state"] == "copied";
      roll_back(env, f, !keep && j.count("backup") ? path_join(folder_of(path), j["backup"]) + ".DBF" : std::string());
    }
  }
  // New files can also be left over without a journal, so they are cleared in either case.
  remove_if_there(env, f.new_table);
  remove_if_there(env, f.new_index);

  auto fail = [&](const Status& s, bool keep_backup) {
    // Stopped by the user: nothing of the repair stays behind.
    r.cancelled = s.cond() == Cond::cancelled;
    // A stop by the user overrides the caller's wish to keep the backup.
    if (r.cancelled) keep_backup = false;
    r.failure = s.context().empty() ? s.detail() : s.context() + ": " + s.detail();
    remove_if_there(env, f.new_table);
    remove_if_there(env, f.new_index);
    remove_if_there(env, f.new_index + ".$NW");
    if (keep_backup) {
      r.backup = backup_name;
      std::error_code ec;
      const std::uint64_t table = std::filesystem::file_size(fs_path(path), ec);
      std::uint64_t index = 0;
      if (!f.index.empty()) index = std::filesystem::file_size(fs_path(f.index), ec);
      if (ec) index = 0;
      // Room for another backup and another table, plus the index at its present size or a quarter
      // of the table, whichever is more. A table of 8 MB with an index of 1 MB gives 16 + 2 = 18
      // MB. An index whose size cannot be read counts as 0, which leaves the quarter.
      r.room_needed = 2 * table + std::max(index, table / 4);
    } else {
      remove_if_there(env, backup_path);
    }
    env->remove(f.journal).ignore();
    return r;
  };

  // Written before the backup or the new table is created, so that a cut during the salvage leaves
  // a record of what to clean up.
  Journal j{{"table", r.file}, {"backup", backup_name}, {"state", "begun"}};
  Status s = write_journal(env, f.journal, j);
  if (!s.ok()) return fail(s, false);

  // A table the schema knows is salvaged with the schema's fields at hand; for another table a
  // null pointer is passed.
  const TableDef* def = find_table_def(path_without_ext(r.file));
  s = DbfTable::salvage(path, def ? &def->fields : nullptr, backup_path, f.new_table, r.salvage, env, progress);
  // The backup may be incomplete at this point, so it is removed with the rest.
  if (!s.ok()) return fail(s, false);
  // From here the backup is whole and stays, whatever happens next.
  j["state"] = "copied";
  if (!(s = write_journal(env, f.journal, j)).ok()) return fail(s, false);

  // The new table with its tags, checked as the program will open it.
  std::vector<TagDef> tags = tags_for(path, r.tags_from_schema, env);
  {
    // The table lives only in this block, so it is closed before finish renames its files.
    OpenOptions o;
    o.exclusive = true;
    o.env = env;
    std::unique_ptr<DbfTable> t;
    s = DbfTable::open(f.new_table, o, t);
    if (s.ok()) t->set_progress(progress, r.file + " - budowa indeksów");
    if (s.ok() && !tags.empty()) {
      s = t->rebuild_tags(&tags);
      // Tags of the schema that do not fit an older layout are left to the structure verification.
      if (s.cond() == Cond::invalid_argument) {
        s = Status::Ok();
        tags.clear();
      }
    }
    // Numbers no reader takes for numbers (a torn sector) are written anew as the 0 the program
    // reads them as, and named in the account.
    if (s.ok()) {
      std::vector<UnreadableNumber> found;
      // The limit is the largest size_t: every unreadable field must be in the list, because the
      // list drives the rewriting below and not just the message.
      s = find_unreadable_numbers(*t, found, r.numbers_rewritten, static_cast<std::size_t>(-1));
      if (s.ok() && r.numbers_rewritten > 0) {
        r.numbers_text = unreadable_numbers_text(found, r.numbers_rewritten);
        // Each field gets its own change, a zero with that field's decimals, so a record with two
        // unreadable fields appears twice.
        std::vector<RecordChanges> zero;
        for (const UnreadableNumber& u : found)
          zero.push_back(
              {u.recno, {{t->layout().field(u.index).name, Decimal(0, t->layout().field(u.index).decimals)}}});
        s = t->replace_many(zero);
      }
    }
    if (s.ok()) s = t->flush();
    std::uint32_t live = 0;
    if (s.ok()) s = t->live_count(live);
    // The new table must hold exactly the live records the salvage counted; otherwise it does not
    // replace the old one.
    if (s.ok() && live != r.salvage.live)
      s = Status::Error(Cond::io_error, "kopia " + path_file_name(f.new_table),
                        "zapisano " + std::to_string(live) + " z " + std::to_string(r.salvage.live) + " rekordów");
    if (s.ok()) s = t->validate();
    if (s.ok()) r.tags = t->tag_count();
    // The table is null when opening failed, hence the test.
    if (t) t->set_progress(nullptr);
  }
  // The last point at which a stop is honoured. After it the journal says "ready" and the swap
  // runs through.
  if (s.ok() && progress != nullptr && progress->cancel_requested())
    s = Status::Error(Cond::cancelled, "naprawa", "przerwana przez użytkownika");
  if (!s.ok()) return fail(s, true);

  // Set only after the flush, the count and the validation have succeeded, because from this entry
  // on a restart goes forward with the new files instead of deleting them.
  j["state"] = "ready";
  // Tells finish, possibly in a later run, whether to move in a new index or remove the old one.
  j["index"] = r.tags > 0 ? "new" : "drop";
  if (!(s = write_journal(env, f.journal, j)).ok()) return fail(s, true);
  r.backup = backup_name;
  if (!(s = finish(env, f, j)).ok()) {
    // Does not go through fail, which would delete the new files and the journal that the next
    // start needs to complete the swap.
    r.pending = true;
    r.failure = s.context() + ": " + s.detail();
    return r;
  }
  r.ok = true;
  return r;
}

namespace {

// An amount of room on a disk as the user reads it: "12 kB", "3,4 MB".
std::string room_text(std::uint64_t bytes) {
  // Both units round up, so the user is not told too little: 1 byte is shown as 1 kB, and one byte
  // over 1,5 MB as 1,6 MB.
  if (bytes < 1024 * 1024) return std::to_string(std::max<std::uint64_t>(1, (bytes + 1023) / 1024)) + " kB";
  const std::uint64_t tenths = (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024);
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " MB";
}

}  // namespace

// A cancelled or failed repair returns early, since the record counts below describe a new table
// that is in place or waiting to be.
std::string repair_report_text(const RepairResult& r) {
  const SalvageReport& v = r.salvage;
  std::string t;
  if (r.ok) {
    t = "Plik: " + r.file + " został naprawiony, kopia dostępna jest w pliku: " + r.backup;
  } else if (r.pending) {
    t = "Plik: " + r.file + " jest gotowy do zastąpienia naprawioną kopią, ale nie udało się jej podstawić (" +
        r.failure +
        ") - naprawa zostanie dokończona przy następnym uruchomieniu programu. Kopia dostępna jest w pliku: " +
        r.backup;
  } else if (r.cancelled) {
    return "Naprawa pliku: " + r.file + " została przerwana. Tabela pozostała bez zmian.";
  } else {
    t = "Nie udało się naprawić pliku: " + r.file + " (" + r.failure + "). Tabela pozostała bez zmian.";
    if (!r.backup.empty()) {
      t += "\rKopia zapasowa: " + r.backup + ".DBF.";
      if (r.room_needed > 0)
        t += "\rKopia zajmuje miejsce na dysku, którego może zabraknąć kolejnej próbie: naprawa potrzebuje około " +
             room_text(r.room_needed) +
             " wolnego miejsca (nowa kopia oraz nowa tabela z indeksem). Gdy go brakuje, "
             "przenieś kopię " +
             r.backup + ".DBF na inny dysk albo zwolnij miejsce i spróbuj ponownie.";
    }
    return t;
  }
  // With 130 records in the header, 120 complete and 115 live, the lines below report 5 deleted
  // records kept only in the backup and 10 missing.
  t += "\rNagłówek podawał rekordów: " + std::to_string(v.header_count) +
       ", odczytano pełnych: " + std::to_string(v.complete) + ", w tabeli pozostało: " + std::to_string(v.live) + ".";
  if (v.complete > v.live)
    t += "\rRekordy oznaczone do usunięcia (" + std::to_string(v.complete - v.live) + ") są tylko w kopii.";
  if (v.partial_bytes > 0)
    t += "\rOstatni rekord był niepełny (" + std::to_string(v.partial_bytes) + " bajtów) i nie dało się go odzyskać.";
  // The header may also give fewer records than were read; the comparison then leaves the line out
  // and keeps the difference from going below zero.
  if (v.header_count > v.complete) t += "\rBrakuje rekordów: " + std::to_string(v.header_count - v.complete) + ".";
  if (r.numbers_rewritten > 0)
    t += "\rPola liczbowe, których zapis nie był liczbą (" + std::to_string(r.numbers_rewritten) +
         "), zapisano na nowo "
         "jako 0, tak jak program je odczytywał: " +
         r.numbers_text + ". Sprawdź te wartości.";
  if (!v.header_problem.empty())
    t += "\rNagłówek był uszkodzony (" + v.header_problem + ") i został odtworzony" +
         (v.schema_fields ? std::string(" z opisu struktury programu") : std::string()) + ".";
  if (v.odd_marks > 0)
    t += "\rRekordy z uszkodzonym znacznikiem usunięcia (" + std::to_string(v.odd_marks) + ") zachowano.";
  if (r.tags == 0) t += "\rTabela nie ma teraz indeksów - uruchom weryfikację struktury.";
  return t;
}

// Settles every repair journal found in the folder, shows one message for each and returns the
// same texts. A folder that cannot be listed yields no journals.
std::vector<std::string> napraw_recover(const std::string& folder, Prompts& prompts, Env* env_in) {
  Env* env = env_in ? env_in : Env::posix();
  std::vector<std::string> told;
  std::error_code ec;
  const std::string suffix = upper_ascii(kRepairJournalSuffix);
  // Journals are collected first and handled afterwards, because handling them renames and removes
  // files in the folder being listed.
  std::vector<std::string> journals;
  for (const auto& de : std::filesystem::directory_iterator(fs_path(folder.empty() ? "." : folder), ec)) {
    const std::string name = utf8_path(de.path().filename());
    const std::string up = upper_ascii(name);
    if (up.size() > suffix.size() && up.compare(up.size() - suffix.size(), suffix.size(), suffix) == 0)
      journals.push_back(path_join(folder, name));
    // A journal cut short while it was first written: nothing of its repair exists yet.
    const std::string half = suffix + ".$NW";
    // Cutting the four characters of ".$NW" gives the journal's own name. If that journal exists,
    // the half-written file is left alone here and the journal decides.
    if (up.size() > half.size() && up.compare(up.size() - half.size(), half.size(), half) == 0 &&
        !env->exists(path_join(folder, name.substr(0, name.size() - 4))))
      env->remove(path_join(folder, name)).ignore();
  }
  for (const std::string& jp : journals) {
    Journal j;
    const bool readable = read_journal(env, jp, j).ok();
    const std::string stem = jp.substr(0, jp.size() - suffix.size());
    const std::string table = find_file_nocase(stem + ".DBF");
    RepairFiles f(table);
    // The name as found on disk replaces the one built from the table, which may differ in letter
    // case.
    f.journal = jp;
    const std::string backup = j.count("backup") ? j["backup"] : std::string();
    const std::string name = path_file_name(table);
    std::string text;
    if (readable && j["state"] == "ready") {
      // If the table or index cannot be moved, the journal stays and the next start tries again.
      const Status s = finish(env, f, j);
      if (s.ok()) {
        text = "Naprawa pliku: " + name +
               " przerwana przy poprzednim uruchomieniu została dokończona, kopia dostępna jest w pliku: " + backup;
      } else {
        text = "Nie udało się dokończyć naprawy pliku: " + name + " (" + s.context() + ": " + s.detail() +
               "). Naprawiona tabela czeka w pliku " + path_file_name(f.new_table) + ", kopia w pliku: " + backup;
      }
    } else {
      // The backup is kept only when the journal can be read, says "copied" and names it. In the
      // call below an empty path means that no backup is deleted.
      const bool keep_backup = readable && j["state"] == "copied" && !backup.empty();
      roll_back(env, f, keep_backup || backup.empty() ? std::string() : path_join(folder, backup) + ".DBF");
      text = "Naprawa pliku: " + name +
             " została przerwana przy poprzednim uruchomieniu, zanim cokolwiek w nim zmieniła - tabela pozostała "
             "bez zmian. Jeśli nadal jest uszkodzona, program zaproponuje naprawę ponownie.";
      if (keep_backup) text += " Kopia jej rekordów jest w pliku: " + backup;
    }
    prompts.message(text, kTitleDone, 10000, Icon::information);
    told.push_back(text);
  }
  return told;
}

}  // namespace irv::data
