// irvtool import-dos DIR FROM --latin2|--mazovia|--none [--yes]: the import from the DOS edition's
// folder FROM into the working folder DIR, after the general password read from the first line
// of standard input. --yes confirms replacing a working BAZA that already holds records.
#include <ostream>

#include "common/paths.h"
#include "common/program_end.h"
#include "common/prompts.h"
#include "data/database.h"
#include "data/dos_import.h"
#include "data/schema.h"
#include "tools/admin_check.h"
#include "tools/registry.h"
#include "tools/terminal_progress.h"

namespace irv::tools {
namespace {

int run_import(const std::vector<std::string>& args, Io& io) {
  const char* usage = "Użycie: irvtool import-dos KATALOG Z_KATALOGU --latin2|--mazovia|--none [--yes]\n";
  if (args.size() < 3 || args.size() > 4) {
    io.err << usage;
    return 2;
  }
  data::PlSource pl;
  if (args[2] == "--latin2")
    pl = data::PlSource::latin2;
  else if (args[2] == "--mazovia")
    pl = data::PlSource::mazovia;
  else if (args[2] == "--none")
    pl = data::PlSource::none;
  else {
    io.err << usage;
    return 2;
  }
  const bool yes = args.size() == 4;
  if (yes && args[3] != "--yes") {
    io.err << usage;
    return 2;
  }
  ProgramState st;
  if (!admin_password_given(io.in, io.err, st)) return 1;
  if (!file_exists(find_file_nocase(data::table_path(args[1], data::baza::kName)))) {
    io.err << "Nie mogę odnaleźć pliku BAZA.DBF w " << args[1] << "\n";
    return 1;
  }
  st.sys_dir = args[0];
  st.glob_open = "SELECT";
  ConsolePrompts prompts(yes);
  RecordingProgramEnd end;
  data::MaintEnv m{st, prompts, end, args[0], {}, {}, nullptr};
  TerminalProgress line(io.err);
  ThrottledProgress progress(line);
  m.progress = &progress;
  data::ImportView view;
  view.table = [&](std::string_view t) {
    if (!t.empty()) io.out << "Import: " << t << "\n";
  };
  const data::ImportOutcome outcome = data::imp_irv_run(m, args[1], pl, view);
  progress.finish();
  if (outcome != data::ImportOutcome::closed || end.ended()) {
    io.out << "Import nie został wykonany; folder roboczy bez zmian.\n";
    return 1;
  }
  io.out << "Import zakończony.\n";
  return 0;
}

const bool registered =
    register_command({"import-dos", "KATALOG Z_KATALOGU --latin2|--mazovia|--none [--yes]",
                      "Import danych z systemu IRV (DOS) do folderu roboczego (hasło ogólne z wejścia)", &run_import});

}  // namespace
}  // namespace irv::tools
