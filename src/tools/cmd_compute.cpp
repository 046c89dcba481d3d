// irvtool compute DIR [--csv FILE] [--xls FILE]: the working month's depreciation list of the working folder
// DIR (position, name, rate, write-off W and its non-cost part N) and the totals of the run's
// screen, computed exactly as the program computes them and registered nowhere. With --csv the
// list also goes to FILE (UTF-8, comma-separated, a header row).
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "common/paths.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "reports/month_export.h"
#include "tools/advice.h"
#include "tools/registry.h"
#include "tools/run_totals.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"
#include "valuation/preparation_journal.h"
#include "valuation/working_month.h"

namespace irv::tools {
namespace {

// One field of a CSV line. A value with a comma, a quote or a line break is put in quotes and its
// own quotes are doubled: 5" disk becomes "5"" disk"; any other value goes out unchanged.
std::string csv(const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string q = "\"";
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Works in stages, each ending the command when it fails: arguments, working month, refusals,
// tables, computation, printed list, then the files asked for. The list is printed before the
// files are written, so a failed export still leaves it on the output, with exit status 1. Wrong
// usage answers 2.
int run_compute(const std::vector<std::string>& args, Io& io) {
  std::string dir, csv_path, xls_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--csv" && i + 1 < args.size()) {
      csv_path = args[++i];
    } else if (args[i] == "--xls" && i + 1 < args.size()) {
      xls_path = args[++i];
    } else if (dir.empty() && args[i].rfind("--", 0) != 0) {
      dir = args[i];
    } else {
      // An emptied `dir` leads to the usage text below. A second folder, an unknown option and an
      // option without its value all end up here.
      dir.clear();
      break;
    }
  }
  if (dir.empty()) {
    io.err << "Użycie: irvtool compute KATALOG [--csv PLIK] [--xls PLIK]\n";
    return 2;
  }
  ProgramState st;
  if (!take_file_month(dir, "irvtool compute", st, io.err)) return 1;
  // Has to follow the reading of the month, since the period's dates are set from the working
  // month in `st`.
  fix_period_dates(st);
  if (preparation_pending(dir)) {
    io.err << "irvtool compute: " << kMsgPreparationPending << "\n";
    return 1;
  }
  if (year_not_opened(st)) {
    io.err << "irvtool compute: styczeń " << st.mm_rok
           << " - najpierw trzeba zamknąć poprzedni rok (Naliczenia miesięczne w programie).\n";
    return 1;
  }
  Status s;
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
  data::OpenOptions oo;
  oo.read_only = true;
  // Each pair carries the address of one of the pointers above, so the loop fills those variables
  // themselves. They own the tables; `t` below only borrows them, so they must live as long as it
  // is used.
  for (auto [name, t] : {std::pair{data::baza::kName, &baza},
                         {data::krst::kName, &krst},
                         {data::obroty::kName, &obroty},
                         {data::odpisy::kName, &odpisy}}) {
    s = data::DbfTable::open(data::table_path(dir, name), oo, *t);
    if (!s.ok()) {
      return tell_failure(io, "compute", s, dir);
    }
  }
  RunTables t{baza.get(), krst.get(), obroty.get(), odpisy.get()};
  DkList list;
  // The printed list's names come from the computation's own pass over the cards.
  DkNames names;
  s = compute_on_tables(t, st, list, {}, &names);
  if (!s.ok()) {
    return tell_failure(io, "compute", s, dir);
  }
  io.out << "Naliczenia miesięczne: " << st.mm_rok << "." << (st.mm_miesiac < 10 ? "0" : "") << st.mm_miesiac
         << " (bez rejestracji)\n";
  io.out << "Pozycja;Nazwa;Proc.;Umorz.;Umorz.nk.\n";
  {
    std::string out;
    for (const DkEntry& e : list.rows()) {
      std::string_view name;
      // An entry whose card is not among the collected names still gets its line, with kDkCardGone
      // in place of the name.
      if (!names.find(e.recno, name)) name = kDkCardGone;
      out += std::to_string(e.pozycja);
      out += ';';
      out += name;
      out += ';';
      // The printed list shows the rate with two decimals; the CSV file below writes its rate
      // without this rescaling.
      out += e.rate.rescaled(2).to_string();
      out += ';';
      out += e.umorzenie.to_string();
      out += ';';
      out += e.umorzenie2.to_string();
      out += '\n';
      // The text goes out in blocks of about 64 KiB (1 << 16 = 65536 bytes) instead of line by
      // line; what remains after the last full block is written after the loop.
      if (out.size() >= (1u << 16)) {
        io.out << out;
        out.clear();
      }
    }
    io.out << out;
  }
  print_run_totals(io, list);
  if (!csv_path.empty()) {
    std::ofstream f(fs_path(csv_path), std::ios::binary | std::ios::trunc);
    f << "pozycja,nazwa,krst,dzial,stawka,umorzenie,umorzenie2\n";
    // The callback always answers Ok, so a bad `s` comes from the walk over the rows and not from
    // writing the file.
    s = for_each_dk_row(t, list, [&](std::size_t, const DkRow& r) {
      f << r.pozycja << "," << csv(r.nazwa) << "," << csv(r.krst) << "," << csv(r.dzial) << "," << r.stawka.to_string()
        << "," << r.umorzenie.to_string() << "," << r.umorzenie2.to_string() << "\n";
      return Status::Ok();
    });
    if (!s.ok()) {
      return tell_failure(io, "compute", s, dir);
    }
    // Closing writes out what is still buffered. The stream keeps its error state, so the one test
    // after it catches a failed open, a failed write and a full disk alike.
    f.close();
    if (!f) {
      io.err << "irvtool compute: nie można zapisać pliku " << csv_path << "\n";
      return 1;
    }
  }
  if (!xls_path.empty()) {
    // The same workbook as the export of the monthly run's screen.
    std::vector<DkRow> rows;
    s = read_dk_rows(t, list, rows);
    // The workbook is written only from a complete set of rows; a failed read skips it.
    if (s.ok()) s = write_month_xls(xls_path, rows);
    if (!s.ok()) {
      return tell_failure(io, "compute", s, dir);
    }
  }
  return 0;
}

const bool registered = register_command(
    {"compute", "KATALOG [--csv PLIK] [--xls PLIK]",
     "Oblicza naliczenia miesiąca roboczego (bez rejestracji) i pokazuje listę z podsumowaniem", &run_compute});

}  // namespace
}  // namespace irv::tools
