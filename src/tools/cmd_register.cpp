// irvtool register DIR [--yes]: the working month of the working folder DIR computed and
// registered as "Naliczenia miesięczne" does it (a preparation left unfinished is finished first;
// in January of a year not yet opened the year is closed first), the totals printed. The
// program's questions are answered by --yes; without it the tool asks nothing, prints the
// question and changes nothing.
// irvtool reset-year DIR [--yes]: the year reset of "Parametry pracy" on the same service.
// Both run on the same services as the windows, under the same claim of the run (a station
// running the month at the same time refuses the tool, and the tool refuses it).
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "common/clock.h"
#include "common/helpers.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "engine/file_layer.h"
#include "tools/advice.h"
#include "tools/registry.h"
#include "tools/run_totals.h"
#include "tools/terminal_progress.h"
#include "valuation/depreciation_run.h"
#include "valuation/monthly_run.h"
#include "valuation/period.h"
#include "valuation/period_settings.h"
#include "valuation/preparation_journal.h"
#include "valuation/working_month.h"
#include "valuation/year_closing.h"

namespace irv::tools {
namespace {

struct Place {
  std::string dir;
  bool yes = false;
};

// DIR and --yes in any order; false for anything else.
bool parse(const std::vector<std::string>& args, Place& p) {
  for (const std::string& a : args) {
    if (a == "--yes") {
      p.yes = true;
    } else if (p.dir.empty() && a.rfind("--", 0) != 0) {
      p.dir = a;
    } else {
      return false;
    }
  }
  return !p.dir.empty();
}

// The four tables of the run, open shared as a station opens them. IRV_KILL_AT=n in the
// environment ends the tool right before its n-th change of a file of the run (a table or the
// run's journal), as a crash would: the crash trials of the test script use it.
struct Tables {
  Status open(const std::string& dir) {
    if (const char* k = std::getenv("IRV_KILL_AT"); k != nullptr && *k != '\0') {
      killing = std::make_unique<data::FaultEnv>();
      killing->kill_at(std::strtoull(k, nullptr, 10));
    }
    data::OpenOptions oo;
    oo.env = killing.get();
    for (auto [name, t] : {std::pair{data::baza::kName, &baza},
                           {data::krst::kName, &krst},
                           {data::obroty::kName, &obroty},
                           {data::odpisy::kName, &odpisy}}) {
      Status s = data::DbfTable::open(data::table_path(dir, name), oo, *t);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }
  RunTables run() { return {baza.get(), krst.get(), obroty.get(), odpisy.get(), nullptr, killing.get()}; }
  std::unique_ptr<data::FaultEnv> killing;  // before the tables: they go first
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
};

// The question the window would ask: answered yes by --yes, otherwise printed and refused.
bool consent(Io& io, const Place& p, const char* command, const std::string& title, const char* question) {
  if (p.yes) return true;
  io.err << "irvtool " << command << ": " << title << " - " << question << "\n"
         << "Nic nie zostało zmienione. Uruchom ponownie z --yes, aby potwierdzić.\n";
  return false;
}

// The month of MIESIAC.MEM, the claim of the run and the tables; 0 when all is there.
int open_run(Io& io, const char* command, const Place& p, ProgramState& st, RunClaim& claim, Tables& t) {
  if (!take_file_month(p.dir, std::string("irvtool ") + command, st, io.err)) return 1;
  fix_period_dates(st);
  Status s = claim.acquire(p.dir);
  if (!s.ok()) return tell_failure(io, command, s);
  if (!(s = t.open(p.dir)).ok()) return tell_failure(io, command, s, p.dir);
  return 0;
}

// The report's message; 0 when the work was done.
int reported(Io& io, const char* command, const Status& s, const RunReport& r, const std::string& dir) {
  if (!s.ok()) return tell_failure(io, command, s, dir);
  const bool done = r.outcome == RunReport::Outcome::done;
  if (!r.message.empty()) (done ? io.out : io.err) << r.message << "\n";
  return done ? 0 : 1;
}

// Settles what a registration, a year closing or a year reset cut short left; 0 when the run
// may go on.
int settled(Io& io, const char* command, RunTables& t, const RunClaim& claim, const std::string& dir, ProgramState& st,
            RunReport& report) {
  Status s = settle_run(t, claim, dir, st, report);
  if (!s.ok()) return tell_failure(io, command, s, dir);
  if (report.outcome != RunReport::Outcome::done) {
    io.err << report.message << "\n";
    return 1;
  }
  if (!report.message.empty()) io.out << report.message << "\n";
  return 0;
}

int run_register(const std::vector<std::string>& args, Io& io) {
  Place p;
  if (!parse(args, p)) {
    io.err << "Użycie: irvtool register KATALOG [--yes]\n";
    return 2;
  }
  ProgramState st;
  RunClaim claim;
  Tables tables;
  if (int rc = open_run(io, "register", p, st, claim, tables); rc != 0) return rc;
  RunTables t = tables.run();

  // What the window does when it opens: what an operation cut short left is settled first.
  RunReport report;
  if (int rc = settled(io, "register", t, claim, p.dir, st, report); rc != 0) return rc;

  Status s;
  if (year_not_opened(st)) {
    if (!consent(io, p, "register", year_closing_question_title(st), kQuestionYearClosing)) return 1;
    TerminalProgress progress(io.err);
    s = close_year_on_tables(t, claim, p.dir, st, report, {}, progress);
    progress.finish();
    if (int rc = reported(io, "register", s, report, p.dir); rc != 0) return rc;
  }

  const Date today = SystemClock().today();
  if (!registering_allowed(st, today)) {
    io.err << "irvtool register: " << kMsgRegisterTooEarly << "\n";
    return 1;
  }
  DkList list;
  if (!(s = compute_on_tables(t, st, list)).ok()) return tell_failure(io, "register", s, p.dir);
  io.out << "Naliczenia miesięczne: " << mies(st.mm_miesiac) << "  " << st.mm_rok << "\n";
  print_run_totals(io, list);
  if (!consent(io, p, "register", register_question_title(st.mm_rok, mies(st.mm_miesiac)), kQuestionRegister)) return 1;
  {
    TerminalProgress progress(io.err);
    s = register_on_tables(t, claim, p.dir, st, list, today, report, {}, progress);
  }
  if (int rc = reported(io, "register", s, report, p.dir); rc != 0) return rc;
  io.out << "Zaksięgowano odpisów: " << report.booked << "; miesiąc roboczy: " << mies(st.mm_miesiac) << "  "
         << st.mm_rok << "\n";
  return 0;
}

int run_reset_year(const std::vector<std::string>& args, Io& io) {
  Place p;
  if (!parse(args, p)) {
    io.err << "Użycie: irvtool reset-year KATALOG [--yes]\n";
    return 2;
  }
  ProgramState st;
  RunClaim claim;
  Tables tables;
  if (int rc = open_run(io, "reset-year", p, st, claim, tables); rc != 0) return rc;
  if (!consent(io, p, "reset-year", year_reset_question_title(st), kQuestionYearReset)) return 1;
  RunTables t = tables.run();
  RunReport report;
  if (int rc = settled(io, "reset-year", t, claim, p.dir, st, report); rc != 0) return rc;
  Status s;
  {
    TerminalProgress progress(io.err);
    s = reset_year_on_tables(t, claim, p.dir, st, report, {}, progress);
  }
  if (int rc = reported(io, "reset-year", s, report, p.dir); rc != 0) return rc;
  io.out << "Wyzerowano kart: " << report.cards_written << "; usunięto odpisów: " << report.odpisy_deleted
         << "; miesiąc roboczy: " << mies(st.mm_miesiac) << "  " << st.mm_rok << "\n";
  return 0;
}

const bool registered_register = register_command(
    {"register", "KATALOG [--yes]",
     "Oblicza i rejestruje naliczenia miesiąca roboczego jak okno \"Naliczenia miesięczne\" (pytania potwierdza --yes)",
     &run_register});
const bool registered_reset =
    register_command({"reset-year", "KATALOG [--yes]",
                      "Zerowanie roku: powrót do bilansu otwarcia roku roboczego (potwierdza --yes)", &run_reset_year});

}  // namespace
}  // namespace irv::tools
