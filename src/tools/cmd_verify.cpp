// irvtool verify DIR: the structure verification of a working folder without a window, after the
// general password read from the first line of standard input.
#include <ostream>

#include "common/program_end.h"
#include "common/prompts.h"
#include "data/wer_struc.h"
#include "tools/admin_check.h"
#include "tools/registry.h"

namespace irv::tools {
namespace {

int run_verify(const std::vector<std::string>& args, Io& io) {
  if (args.size() != 1) {
    io.err << "Użycie: irvtool verify KATALOG   (hasło ogólne w pierwszym wierszu wejścia)\n";
    return 2;
  }
  ProgramState st;
  if (!admin_password_given(io.in, io.err, st)) return 1;
  st.sys_dir = args[0];
  st.glob_open = "SELECT";
  ConsolePrompts prompts;
  RecordingProgramEnd end;
  data::MaintEnv m{st, prompts, end, args[0], {}, {}, nullptr};
  const data::VerifyResult r = data::wer_struc(m);
  for (const auto& t : r.created) io.out << t << ": utworzona\n";
  for (const auto& t : r.converted) io.out << t << ": przekształcona do bieżącego układu\n";
  for (const auto& t : r.skipped) io.out << t << ": pominięta (otwarta na innym stanowisku)\n";
  io.out << "Przebiegów: " << r.passes << "\n";
  if (!r.version_written || end.ended()) {
    io.out << "Weryfikacja nie została zakończona; VERSION.MEM nie został zapisany.\n";
    return 1;
  }
  io.out << "Weryfikacja zakończona, zapisano VERSION.MEM.\n";
  return 0;
}

const bool registered = register_command(
    {"verify", "KATALOG", "Weryfikacja struktury bazy danych folderu roboczego (hasło ogólne z wejścia)", &run_verify});

}  // namespace
}  // namespace irv::tools
