// irvtool verify DIR [--rebuild-preparation]: the structure verification of a working folder
// without a window, after the general password read from the first line of standard input; the
// option rebuilds the cards' pending changes when the monthly run's preparation journal is damaged.
#include <ostream>

#include "common/program_end.h"
#include "common/prompts.h"
#include "data/wer_struc.h"
#include "tools/admin_check.h"
#include "tools/registry.h"
#include "valuation/preparation_rebuild.h"
#include "tools/terminal_progress.h"

namespace irv::tools {
namespace {

constexpr const char* kRebuildOption = "--rebuild-preparation";

// The preparation journal of the monthly run: reported when damaged, and with the option rebuilt
// from the month's documents as the program's verification offers it.
int preparation_journal(const std::string& dir, bool rebuild, Io& io) {
  const PreparationCheck check = check_preparation(dir);
  if (check.state != PreparationCheck::State::damaged) return 0;
  io.out << "NALICZ.PRZ: USZKODZONY (" << check.why << ")\n";
  if (!rebuild) {
    io.out << "Naliczenia miesięczne, zamknięcie i zerowanie roku są zablokowane. Zmiany bieżące i korekty kart "
              "odtworzy z dokumentów miesiąca: irvtool verify " << dir << " " << kRebuildOption << "\n";
    return 1;
  }
  ConsolePrompts prompts;
  const PreparationOutcome o = offer_preparation_rebuild(dir, prompts, false);
  if (o != PreparationOutcome::rebuilt) {
    io.out << "NALICZ.PRZ: nie odtworzono kart; plik pozostał bez zmian.\n";
    return 1;
  }
  io.out << "NALICZ.PRZ: karty odtworzone z dokumentów miesiąca, plik usunięty.\n";
  return 0;
}

int run_verify(const std::vector<std::string>& args, Io& io) {
  const bool rebuild = args.size() == 2 && args[1] == kRebuildOption;
  if (args.size() != 1 && !rebuild) {
    io.err << "Użycie: irvtool verify KATALOG [" << kRebuildOption << "]   (hasło ogólne w pierwszym wierszu wejścia)\n";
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
  const data::VerifyResult r = data::wer_struc(m);
  progress.finish();
  for (const auto& t : r.created) io.out << t << ": utworzona\n";
  for (const auto& t : r.converted) io.out << t << ": przekształcona do bieżącego układu\n";
  for (const auto& t : r.skipped) io.out << t << ": pominięta (otwarta na innym stanowisku)\n";
  io.out << "Przebiegów: " << r.passes << "\n";
  if (!r.version_written || end.ended()) {
    io.out << "Weryfikacja nie została zakończona; VERSION.MEM nie został zapisany.\n";
    return 1;
  }
  io.out << "Weryfikacja zakończona, zapisano VERSION.MEM.\n";
  return preparation_journal(args[0], rebuild, io);
}

const bool registered = register_command(
    {"verify", "KATALOG [--rebuild-preparation]", "Weryfikacja struktury bazy danych folderu roboczego (hasło ogólne z wejścia)", &run_verify});

}  // namespace
}  // namespace irv::tools
