/*
 * Takes a condition's text from the error handler, asks for consent, works out which table file is
 * meant, closes all the layer has open and runs repair_table_file, then shows its report.
 * install_napraw makes the connection by filling the handler's repair callback.
 */
#include "data/napraw.h"

#include <memory>

#include "common/codepage.h"
#include "common/paths.h"

namespace irv::data {

// For a text holding 'ABC.KTG' in apostrophes the result is ABC.KTG, without them.
std::string napraw_file(std::string_view text) {
  const auto a = text.find('\'');
  if (a == std::string_view::npos) return {};
  const auto b = text.find('\'', a + 1);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(a + 1, b - a - 1));
}

void napraw(TableAccess& access, Prompts& prompts, const Clock& clock, std::string_view text,
            const ProgressFactory& make_progress) {
  const std::string question = std::string(
                                   "Prawdopodobnie poważne uszkodzenie jednej z tabel bazy danych - czy mam spróbować "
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
    prompts.message("Brak wskazanej tabeli... Skontaktuj się z autorem programu...", kTitleRefusal, kAutoCloseMs,
                    Icon::stop);
    return;
  }
  prompts.status("C Z E K A J . . . trwa synchronizacja danych");
  // An index or memo file stands for its table: ABC.KTG becomes ABC.DBF. A name shorter than three
  // characters is compared whole, which keeps substr within range.
  const std::string ext = upper_ascii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
  if (ext == "CDX" || ext == "FPT" || ext == "KTG") file = file.substr(0, file.size() - 3) + "DBF";
  const std::string path = find_file_nocase(path_join(access.folder(), file));

  ProgramState& st = access.state();
  // The open mode is changed for the repair only; no return lies between here and the line that
  // puts it back.
  const std::string mode = st.glob_open;
  st.glob_open = "SELECT";
  access.close_all();
  std::unique_ptr<Progress> progress = make_progress ? make_progress("Naprawa tabeli " + file, true) : nullptr;
  RepairResult r = repair_table_file(path, clock.now().seconds_of_day(), access.env(), progress.get());
  progress.reset();
  r.file = file;
  prompts.clear_status();
  if (r.ok)
    prompts.message(repair_report_text(r), kTitleDone, 10000, Icon::information);
  else
    prompts.message(repair_report_text(r), kTitleRefusal, 10000, Icon::stop);
  st.glob_open = mode;
}

void install_napraw(TableAccess& access, Prompts& prompts, const Clock& clock, ProgressFactory make_progress) {
  // The access layer, prompts and clock are held by reference and must outlive the callback; the
  // progress factory is moved into it.
  access.handler().env().repair = [&access, &prompts, &clock, make = std::move(make_progress)](std::string_view text) {
    napraw(access, prompts, clock, text, make);
  };
}

}  // namespace irv::data
