// irvtool verify DIR [--rebuild-journal] [--rebuild-preparation] [--settle-documents]: the structure
// verification of a working folder without a window, after the general password read from the
// first line of standard input; the options take the ways out of the monthly run's journals when
// they are damaged: the booking journal's (what was written told from the cards and their
// write-off records) and the preparation journal's (the cards' pending changes rebuilt from the
// month's documents), and of the documents' journals DOKnnnnnn.JRN (see left_documents.h). The
// documents left half made by a station killed in their middle are taken back first.
#include <ostream>

#include "common/program_end.h"
#include "common/prompts.h"
#include "data/wer_struc.h"
#include "tools/admin_check.h"
#include "tools/advice.h"
#include "tools/registry.h"
#include "tools/terminal_progress.h"
#include "valuation/left_documents.h"
#include "valuation/preparation_rebuild.h"

namespace irv::tools {
namespace {

constexpr const char* kRebuildOption = "--rebuild-preparation";
constexpr const char* kJournalOption = "--rebuild-journal";
constexpr const char* kDocumentsOption = "--settle-documents";

// The documents' journals: those left by a station killed mid-document settled, the damaged ones
// reported and with the option given their way out. 0 when none is left damaged.
int document_journals(const std::string& dir, bool way_out, Io& io) {
  int rc = settle_left_documents_told(dir, io, false) ? 0 : 1;
  ConsolePrompts prompts;
  for (const DamagedCardJournal& d : check_card_journals(dir)) {
    io.out << d.file << ": USZKODZONY (" << d.why << ")\n";
    if (!way_out) {
      io.out << damaged_card_journal_text(d) << "\nWykona je: irvtool verify " << dir << " " << kDocumentsOption
             << "\n";
      rc = 1;
      continue;
    }
    std::string told;
    if (!settle_damaged_card_journal(dir, d, prompts, false, told)) rc = 1;
    io.out << d.file << ": " << told << "\n";
  }
  return rc;
}

// The preparation journal of the monthly run: reported when damaged, and with the option rebuilt
// from the month's documents as the program's verification offers it.
int preparation_journal(const std::string& dir, bool rebuild, Io& io) {
  const PreparationCheck check = check_preparation(dir);
  if (check.state != PreparationCheck::State::damaged) return 0;
  io.out << "NALICZ.PRZ: USZKODZONY (" << check.why << ")\n";
  if (!rebuild) {
    io.out << "Naliczenia miesięczne, zamknięcie i zerowanie roku są zablokowane. Zmiany bieżące i korekty kart "
              "odtworzy z dokumentów miesiąca: irvtool verify "
           << dir << " " << kRebuildOption << "\n";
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

// The booking, closing or reset journal of the monthly run: reported when damaged, and with the
// option given its way out as the program's verification offers it. 0 when the run may go on.
int run_journal(const std::string& dir, bool way_out, Io& io) {
  const RunJournalCheck check = check_run_journal(dir);
  if (check.state != RunJournalCheck::State::damaged) return 0;
  io.out << "NALICZ.JRN: USZKODZONY (" << check.why << ")\n";
  if (!way_out) {
    io.out << "Naliczenia miesięczne, zamknięcie i zerowanie roku są zablokowane. Co przerwana operacja zdążyła "
              "zapisać, ustali ze stanu kart i odpisów miesiąca: irvtool verify "
           << dir << " " << kJournalOption << "\n";
    return 1;
  }
  ConsolePrompts prompts;
  if (offer_run_journal_way_out(dir, prompts, false) != PreparationOutcome::rebuilt) {
    io.out << "NALICZ.JRN: nie usunięto; plik pozostał bez zmian.\n";
    return 1;
  }
  io.out << "NALICZ.JRN: usunięty, stan kart ustalony.\n";
  return 0;
}

int run_verify(const std::vector<std::string>& args, Io& io) {
  bool rebuild = false, way_out = false, documents = false, known = !args.empty();
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == kRebuildOption)
      rebuild = true;
    else if (args[i] == kJournalOption)
      way_out = true;
    else if (args[i] == kDocumentsOption)
      documents = true;
    else
      known = false;
  }
  if (!known) {
    io.err << "Użycie: irvtool verify KATALOG [" << kJournalOption << "] [" << kRebuildOption << "] ["
           << kDocumentsOption << "]   (hasło ogólne w pierwszym wierszu wejścia)\n";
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
  const int documents_rc = document_journals(args[0], documents, io);
  if (int rc = run_journal(args[0], way_out, io); rc != 0) return rc;
  if (int rc = preparation_journal(args[0], rebuild, io); rc != 0) return rc;
  return documents_rc;
}

const bool registered =
    register_command({"verify", "KATALOG [--rebuild-journal] [--rebuild-preparation] [--settle-documents]",
                      "Weryfikacja struktury bazy danych folderu roboczego (hasło ogólne z wejścia)", &run_verify});

}  // namespace
}  // namespace irv::tools
