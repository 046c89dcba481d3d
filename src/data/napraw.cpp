#include "data/napraw.h"

#include <memory>

#include "common/helpers.h"
#include "data/dbf_table.h"
#include "common/codepage.h"
#include "common/paths.h"

namespace irv::data {

std::string napraw_file(std::string_view text) {
  const auto a = text.find('\'');
  if (a == std::string_view::npos) return {};
  const auto b = text.find('\'', a + 1);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(a + 1, b - a - 1));
}

std::string napraw_backup_name(std::string_view file, int seconds_of_day) {
  std::string stem(file);
  if (stem.size() >= 4) stem.resize(stem.size() - 4);
  const std::string digits = strzero(static_cast<std::int64_t>(seconds_of_day), 10);
  return stem + "_" + digits.substr(digits.size() - 4);
}

namespace {

// Copies the table's live records into the backup, empties and packs the table, then fills it
// again from the backup. The table is emptied only once the backup holds every live record.
Status repair_table(const std::string& path, const std::string& backup_path, Env* env) {
  OpenOptions loose;
  loose.exclusive = true;
  loose.check_header = false;
  loose.env = env;
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::open(path, loose, t);
  if (!s.ok()) return s;
  // A header whose count does not agree with the file is put right first, keeping every
  // complete record; otherwise the copy could not read the records past the damage.
  std::uint32_t live = 0;
  if (!t->live_count(live).ok() || !t->validate().ok()) {
    t.reset();
    s = DbfTable::repair(path, nullptr, env);
    if (!s.ok()) return s;
    s = DbfTable::open(path, loose, t);
    if (!s.ok()) return s;
    s = t->live_count(live);
    if (!s.ok()) return s;
  }
  CreateOptions co;
  co.env = env;
  s = DbfTable::create(backup_path, t->fields(), co);
  if (!s.ok()) return s;
  OpenOptions bo;
  bo.exclusive = true;
  bo.env = env;
  std::unique_ptr<DbfTable> b;
  s = DbfTable::open(backup_path, bo, b);
  if (!s.ok()) return s;
  std::uint32_t copied = 0;
  s = DbfTable::copy_records(*t, *b, &copied);
  if (!s.ok()) return s;
  if (copied != live)
    return Status::Error(Cond::io_error, "kopia " + path_file_name(backup_path),
                         "skopiowano " + std::to_string(copied) + " z " + std::to_string(live));
  s = b->flush();
  if (!s.ok()) return s;
  s = t->zap();
  if (s.ok()) s = t->pack();
  if (s.ok()) s = t->rebuild_tags();
  t.reset();
  if (!s.ok()) return s;

  OpenOptions strict;
  strict.exclusive = true;
  strict.env = env;
  s = DbfTable::open(path, strict, t);
  if (!s.ok()) return s;
  s = t->pack();
  if (s.ok()) s = DbfTable::copy_records(*b, *t, &copied);
  if (s.ok()) s = t->flush();
  return s;
}

}  // namespace

void napraw(TableAccess& access, Prompts& prompts, const Clock& clock, std::string_view text) {
  const std::string question =
      std::string("Prawdopodobnie poważne uszkodzenie jednej z tabel bazy danych - czy mam spróbować "
                  "dokonać naprawy? Bez tego i tak nie da się pracować...") +
      "\r\r" + std::string(text) + "\r\r" +
      "Jeśli nie masz w tej chwili wyłączności na dostęp do tej tabeli to odpowiedz 'NIE' i "
      "spróbuj ponownie, po uzyskaniu go...";
  if (!prompts.question(question,
                        "Wymagany wyłączny dostęp do bazy danych i zapas miejsca na dysku w celu "
                        "zrobienia kopii zapasowej uszkodzonej tabeli...",
                        false, Icon::question))
    return;
  std::string file = napraw_file(text);
  if (file.empty() || !file_exists(find_file_nocase(path_join(access.folder(), file)))) {
    prompts.message("Brak wskazanej tabeli... Skontaktuj się z autorem programu...", kTitleRefusal,
                    kAutoCloseMs, Icon::stop);
    return;
  }
  prompts.status("C Z E K A J . . . trwa synchronizacja danych");
  const std::string ext = upper_ascii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
  if (ext == "CDX" || ext == "FPT" || ext == "KTG") file = file.substr(0, file.size() - 3) + "DBF";
  const std::string path = find_file_nocase(path_join(access.folder(), file));
  const std::string backup = napraw_backup_name(file, clock.now().seconds_of_day());
  const std::string backup_path = path_join(access.folder(), backup) + ".DBF";

  ProgramState& st = access.state();
  const std::string mode = st.glob_open;
  st.glob_open = "SELECT";
  access.close_all();
  const Status s = repair_table(path, backup_path, access.env());
  prompts.clear_status();
  if (s.ok()) {
    prompts.message("Plik: " + file + " został naprawiony, kopia dostępna jest w pliku: " + backup,
                    kTitleDone, 10000, Icon::information);
  } else {
    // Nothing claims success that did not happen; whatever the backup holds stays there.
    std::string msg = "Nie udało się naprawić pliku: " + file + " (" + s.context() + ": " + s.detail() + ")";
    if (file_exists(backup_path)) msg += "\rKopia zapasowa: " + backup;
    prompts.message(msg, kTitleRefusal, 10000, Icon::stop);
  }
  st.glob_open = mode;
}

void install_napraw(TableAccess& access, Prompts& prompts, const Clock& clock) {
  access.handler().env().repair = [&access, &prompts, &clock](std::string_view text) {
    napraw(access, prompts, clock, text);
  };
}

}  // namespace irv::data
