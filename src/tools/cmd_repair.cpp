// irvtool repair DIR [TABLE]: the program's own repair of damaged tables, for scripts and tests.
// First settles the repairs that an earlier run left cut short; then repairs TABLE, or every
// table of the database that is not sound: its header, its size, or any page of its index (every
// page of every tag walked, as irvtool check does).
// The exit status is 0 when every table it touched was repaired (or needed nothing).
// IRV_KILL_AT=n in the environment ends the tool right before its n-th change of a file, as a
// crash would: the crash trials of the test script use it.
#include <cstdlib>
#include <memory>
#include <ostream>

#include "common/clock.h"
#include "common/codepage.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "data/database.h"
#include "data/repair.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "tools/advice.h"
#include "tools/registry.h"
#include "tools/terminal_progress.h"

namespace irv::tools {
namespace {

// Gathers what the recovery tells the user, to print it.
class Collect : public Prompts {
 public:
  std::vector<std::string> lines;
  void message(std::string_view text, std::string_view, int, Icon) override { lines.emplace_back(text); }
  bool question(std::string_view, std::string_view, bool, Icon, int) override { return false; }
  void status(std::string_view) override {}
};

int seconds_of_day() { return SystemClock().now().seconds_of_day(); }

// The account with its line breaks for a terminal.
std::string lines_of(std::string text) {
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

int run_repair(const std::vector<std::string>& args, Io& io) {
  if (args.empty() || args.size() > 2) {
    io.err << "Użycie: irvtool repair KATALOG [TABELA]\n";
    return 2;
  }
  const std::string& dir = args[0];
  std::unique_ptr<data::FaultEnv> killing;
  data::Env* env = data::Env::posix();
  if (const char* k = std::getenv("IRV_KILL_AT"); k != nullptr && *k != '\0') {
    killing = std::make_unique<data::FaultEnv>();
    killing->kill_at(std::strtoull(k, nullptr, 10));
    env = killing.get();
  }
  Collect told;
  data::napraw_recover(dir, told, env);
  for (const auto& l : told.lines) io.out << lines_of(l) << "\n";

  std::vector<std::string> tables;
  if (args.size() == 2) {
    tables.push_back(args[1]);
  } else {
    for (const auto& t : data::schema_tables()) tables.push_back(t.name);
  }
  int failed = 0;
  TerminalProgress line(io.err);
  ThrottledProgress progress(line);
  for (const std::string& table : tables) {
    const std::string path = find_file_nocase(data::table_path(dir, path_without_ext(table)));
    if (!file_exists(path)) {
      io.out << upper_ascii(table) << ": BRAK PLIKU\n";
      if (args.size() == 2) ++failed;
      continue;
    }
    if (args.size() == 1) {
      // Only what does not open soundly, as the program would find it.
      std::unique_ptr<data::DbfTable> t;
      data::OpenOptions o;
      o.env = env;
      irv::Status s = data::DbfTable::open(path, o, t);
      if (s.ok()) s = t->validate();
      // Every page of every tag, as irvtool check walks them: a page torn so that it agrees with
      // itself but points wrong is met by no opening, only by the reader that follows it.
      if (s.ok()) {
        t->set_progress(&progress, upper_ascii(path_without_ext(path_file_name(path))) + " - kontrola indeksu");
        s = t->check_tags();
        progress.finish();
      }
      // Number texts that are no numbers (a torn sector): rewritten by the repair.
      std::vector<data::UnreadableNumber> torn;
      std::uint64_t torn_count = 0;
      if (s.ok() && (s = data::find_unreadable_numbers(*t, torn, torn_count)).ok() && torn_count > 0)
        s = Status::Error(
            Cond::corrupted, "tabela " + path_file_name(path),
            "pola liczbowe, których zapis nie jest liczbą: " + data::unreadable_numbers_text(torn, torn_count));
      t.reset();
      if (s.ok()) {
        io.out << path_file_name(path) << ": OK\n";
        continue;
      }
      if (s.cond() != Cond::corrupted) {
        io.out << path_file_name(path) << ": BŁĄD " << s.context() << ": " << s.detail() << "\n";
        ++failed;
        continue;
      }
      io.out << path_file_name(path) << ": USZKODZONA (" << s.detail() << ")\n";
    }
    const data::RepairResult r = data::repair_table_file(path, seconds_of_day(), env, &progress);
    progress.finish();
    io.out << lines_of(data::repair_report_text(r)) << "\n";
    if (!r.ok) ++failed;
  }
  // With the tables sound, the documents a killed station left half made are taken back.
  if (failed == 0 && !settle_left_documents_told(dir, io)) ++failed;
  return failed == 0 ? 0 : 1;
}

const bool registered = register_command(
    {"repair", "KATALOG [TABELA]", "Naprawa uszkodzonych tabel folderu roboczego (kopia zapasowa obok)", &run_repair});

}  // namespace
}  // namespace irv::tools
