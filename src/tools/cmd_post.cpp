// irvtool post DIR --month M --year R [--type 1|2] [--group dzial|krst] --out FOLDER: the postings
// of a registered month for the accounting module, as "Generuj" of the reports window makes them:
// the file STyymmdd.ULM in FOLDER (made when missing), its path and number of records, and the
// totals of the debit and credit side. ULM.MEM of DIR is not changed.
#include <ostream>
#include <string>

#include "common/format.h"
#include "reports/posting.h"
#include "tools/registry.h"
#include "tools/report_tables.h"
#include "tools/terminal_progress.h"

namespace irv::tools {
namespace {

int usage(Io& io) {
  io.err << "Użycie: irvtool post KATALOG --month M --year R [--type 1|2] [--group dzial|krst] --out FOLDER\n";
  return 2;
}

int run_post(const std::vector<std::string>& args, Io& io) {
  std::string dir, out, group = "dzial";
  int month = -1, year = -1, type = 1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has = i + 1 < args.size();
    int n = 0;
    if (a == "--month" && has && parse_count(args[i + 1], 99, n))
      month = n, ++i;
    else if (a == "--year" && has && parse_count(args[i + 1], 9999, n))
      year = n, ++i;
    else if (a == "--type" && has && (args[i + 1] == "1" || args[i + 1] == "2"))
      type = args[++i][0] - '0';
    else if (a == "--group" && has)
      group = args[++i];
    else if (a == "--out" && has)
      out = args[++i];
    else if (dir.empty() && a.rfind("--", 0) != 0)
      dir = a;
    else
      return usage(io);
  }
  if (dir.empty() || out.empty() || month < 0 || year < 0 || (group != "dzial" && group != "krst")) return usage(io);
  ProgramState st;
  OpenReportTables t;
  if (!open_for_reports(dir, "irvtool post", st, t, io.err)) return 1;
  PostingRun run;
  TerminalProgress progress(io.err);
  ThrottledProgress throttled(progress);
  Status s = post_month(t.view(dir), st, month, year, type, group == "dzial" ? Grouping::by_dzial : Grouping::by_krst,
                        out, run, throttled);
  throttled.finish();
  if (!s.ok()) {
    io.err << s.context();
    if (!s.detail().empty() && s.refusal() != Refusal::month_not_computed && s.refusal() != Refusal::bad_month)
      io.err << " (" << s.detail() << ")";
    io.err << "\n";
    return 1;
  }
  io.out << run.path << "\n"
         << "Rekordów: " << run.postings.size() << "\n"
         << "Razem WN: " << format_amount(run.wn, Unit::zl) << "\n"
         << "Razem MA: " << format_amount(run.ma, Unit::zl) << "\n";
  // Written all the same: the administrator's tool asks nothing, but says it.
  if (!run.without_account.empty())
    io.out << "Puste konto w dekretach środków trwałych nr: " << named_cards(run.without_account) << "\n";
  return 0;
}

const bool registered =
    register_command({"post", "KATALOG --month M --year R [--type 1|2] [--group dzial|krst] --out FOLDER",
                      "Dekrety miesiąca dla modułu księgowego: plik STrrmmdd.ULM w podanym folderze", &run_post});

}  // namespace
}  // namespace irv::tools
