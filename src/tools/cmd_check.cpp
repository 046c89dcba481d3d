// irvtool check DIR: validates the container and every table and index of a working folder;
// the exit status is 0 only when all of them are sound.
#include <memory>
#include <ostream>

#include "common/paths.h"
#include "data/database.h"
#include "data/repair.h"
#include "data/schema.h"
#include "engine/container.h"
#include "engine/dbf_table.h"
#include "tools/registry.h"
#include "tools/terminal_progress.h"

namespace irv::tools {
namespace {

// Goes through the container and then the schema's tables, adding to `bad` and carrying on after a
// failure, so that one run reports on all of them. Answers 2 for wrong usage, 1 when anything was
// found and 0 otherwise.
int run_check(const std::vector<std::string>& args, Io& io) {
  if (args.size() != 1) {
    io.err << "Użycie: irvtool check KATALOG\n";
    return 2;
  }
  const std::string& dir = args[0];
  int bad = 0;
  const std::string base = path_join(dir, data::kContainerName);
  std::unique_ptr<data::Container> c;
  irv::Status s = data::Container::open(base, false, c);
  if (!s.ok()) {
    io.out << "IRV.DBC: BŁĄD " << s.context() << ": " << s.detail() << "\n";
    ++bad;
  } else {
    std::string report;
    if (!c->validate(report).ok()) ++bad;
    io.out << report;
  }
  TerminalProgress line(io.err);
  ThrottledProgress progress(line);
  for (const auto& t : data::schema_tables()) {
    const std::string path = find_file_nocase(data::table_path(dir, t.name));
    if (!file_exists(path)) {
      io.out << t.name << ": BRAK PLIKU\n";
      ++bad;
      continue;
    }
    data::OpenOptions oo;
    oo.read_only = true;
    std::unique_ptr<data::DbfTable> tab;
    s = data::DbfTable::open(path, oo, tab);
    // From here each step runs only while `s` is still good, so the first failure is the one
    // reported and the index is not walked on a table that failed its own validation.
    if (s.ok()) s = tab->validate();
    std::uint64_t entries = 0;
    if (s.ok()) {
      // The table is given a pointer to `progress`, which is declared outside the loop and so
      // outlives every table opened in it.
      tab->set_progress(&progress, t.name + " - kontrola indeksu");
      s = tab->check_tags(&entries);
      progress.finish();
    }
    // Number texts no reader takes for numbers (a sector torn by a power cut).
    std::vector<data::UnreadableNumber> torn;
    std::uint64_t torn_count = 0;
    if (s.ok()) s = data::find_unreadable_numbers(*tab, torn, torn_count);
    if (!s.ok()) {
      io.out << t.name << ": BŁĄD " << s.context() << ": " << s.detail() << "\n";
      ++bad;
      continue;
    }
    std::string note;
    if (torn_count > 0)
      note = " (pola liczbowe, których zapis nie jest liczbą: " + std::to_string(torn_count) + " - " +
             data::unreadable_numbers_text(torn, torn_count) + "; uruchom irvtool repair " + dir + " " + t.name + ")";
    if (tab->record_length() != t.record_length())
      note = " (długość rekordu " + std::to_string(tab->record_length()) + ", oczekiwana " +
             std::to_string(t.record_length()) + ")";
    if (tab->tag_count() != static_cast<int>(t.tags.size()))
      note +=
          " (znaczników " + std::to_string(tab->tag_count()) + ", oczekiwanych " + std::to_string(t.tags.size()) + ")";
    // A table adds at most one, however many differences it has. With a sound container, one
    // missing table and one whose record length and tag count both differ, `bad` ends at 2.
    if (!note.empty()) ++bad;
    std::uint32_t n = 0;
    // The number is only for the printed line; its status is dropped, so a failed count does not
    // make the table bad.
    tab->raw_count(n).ignore();
    io.out << t.name << ": "
           << (note.empty()     ? "OK"
               : torn_count > 0 ? "USZKODZONA"
                                : "NIEZGODNA")
           << note << ", rekordów " << n << ", wpisów w indeksie " << entries << "\n";
  }
  io.out << (bad == 0 ? "Wszystkie tabele i indeksy są poprawne.\n"
                      : "Znalezione błędy: " + std::to_string(bad) + "\n");
  return bad == 0 ? 0 : 1;
}

// The constant is there for its initialiser, which registers the command during static
// initialisation. Nothing else here calls run_check, so this object file has to be linked in for
// the command to exist.
const bool registered =
    register_command({"check", "KATALOG", "Sprawdza kontener, tabele i indeksy folderu roboczego", &run_check});

}  // namespace
}  // namespace irv::tools
