// irvtool reindex DIR: the re-indexing of a working folder without a window, after the general
// password read from the first line of standard input.
#include <ostream>

#include "common/program_end.h"
#include "common/prompts.h"
#include "data/wer_struc.h"
#include "tools/admin_check.h"
#include "tools/advice.h"
#include "tools/registry.h"
#include "tools/terminal_progress.h"

namespace irv::tools {
namespace {

int run_reindex(const std::vector<std::string>& args, Io& io) {
  if (args.size() != 1) {
    io.err << "Użycie: irvtool reindex KATALOG   (hasło ogólne w pierwszym wierszu wejścia)\n";
    return 2;
  }
  ProgramState st;
  if (!admin_password_given(io.in, io.err, st)) return 1;
  st.sys_dir = args[0];
  st.glob_open = "SELECT";
  ConsolePrompts prompts;
  RecordingProgramEnd end;
  data::MaintEnv m{st, prompts, end, args[0], {}, {}, nullptr};
  TerminalProgress line(io.err);
  ThrottledProgress progress(line);
  m.progress = &progress;
  const bool ran = data::reindex(m);
  progress.finish();
  if (!ran || st.rep_this || end.ended()) {
    io.out << "Reindeksacja nie wystarczyła - uruchom weryfikację struktury (irvtool verify).\n";
    return 1;
  }
  io.out << "Reindeksacja zakończona.\n";
  // With the indexes rebuilt, the documents a killed station left half made are taken back.
  return settle_left_documents_told(args[0], io) ? 0 : 1;
}

const bool registered = register_command(
    {"reindex", "KATALOG", "Reindeksacja tabel folderu roboczego (hasło ogólne z wejścia)", &run_reindex});

}  // namespace
}  // namespace irv::tools
