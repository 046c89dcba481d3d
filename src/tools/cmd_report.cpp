// irvtool report DIR ksiega|stan|nal|um|plan [--month M --year Y] [--flags nu,um,wc,nw]
// [--krst PATTERN] [--dzial PATTERN] [--group dzial|krst] [--synthetic] [--xls FILE] [--pdf FILE]:
// one report of the reports window, built by the same service on the tables of DIR (opened
// read-only). --xls writes the report's spreadsheet copy to FILE, --pdf its printout; without
// either the tool says how many rows the report has. The filter of the inventory book defaults
// to FLT.MEM; "nal" takes --month/--year (default: the latest registered month), "um" and "plan"
// --year. A refusal or nothing to print: the Polish message on standard error, status 1, no file.
#include <QApplication>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "common/clock.h"
#include "common/prompts.h"
#include "reports/rap_service.h"
#include "reports/ui/rap_layouts.h"
#include "tools/company_line.h"
#include "tools/registry.h"
#include "tools/report_tables.h"
#include "tools/terminal_progress.h"
#include "ui/report_print.h"

namespace irv::tools {
namespace {

class PdfPrinter : public ReportPrinter {
 public:
  PdfPrinter(std::string path, std::string company, std::ostream& out)
      : path_(std::move(path)), company_(std::move(company)), out_(out) {}
  Status print(const PrintJob& job) override {
    std::optional<report::Layout> layout = report::find_rap_layout(job.layout);
    if (!layout) return Status::Error(Cond::not_found, "wydruk", "brak układu " + job.layout);
    if (path_.empty()) {
      out_ << "Raport " << job.layout << ": " << job.rows.size() << " poz.\n";
      return Status::Ok();
    }
    report::ReportValues v;
    v.company = company_;
    v.period = job.period;
    v.title = job.title;
    v.values = job.values;
    v.summary_only = job.summary_only;
    int pages = 0;
    Status s = report::print_to_pdf(*layout, job.rows, v, path_, &pages);
    if (s.ok())
      out_ << "Raport " << job.layout << ": " << job.rows.size() << " poz., " << pages << " str., " << path_ << "\n";
    return s;
  }

 private:
  std::string path_, company_;
  std::ostream& out_;
};

int usage(Io& io) {
  io.err << "Użycie: irvtool report KATALOG ksiega|stan|nal|um|plan [--month M --year R] [--flags nu,um,wc,nw]"
            " [--krst WZORZEC] [--dzial WZORZEC] [--group dzial|krst] [--synthetic] [--xls PLIK] [--pdf PLIK]"
            " [--start KATALOG_STARTOWY]\n";
  return 2;
}

bool parse_flags(const std::string& list, KsiegaFilter& f) {
  f.nu = f.um = f.wc = f.nw = false;
  std::stringstream in(list);
  std::string flag;
  while (std::getline(in, flag, ',')) {
    if (flag == "nu")
      f.nu = true;
    else if (flag == "um")
      f.um = true;
    else if (flag == "wc")
      f.wc = true;
    else if (flag == "nw")
      f.nw = true;
    else if (!flag.empty())
      return false;
  }
  return true;
}

int run_report(const std::vector<std::string>& args, Io& io) {
  std::vector<std::string> pos;
  std::optional<int> month, year;
  std::optional<std::string> flags, krst, dzial;
  std::string group = "dzial", xls, pdf, start;
  bool synthetic = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has = i + 1 < args.size();
    int n = 0;
    if (a == "--month" && has && parse_count(args[i + 1], 99, n))
      month = n, ++i;
    else if (a == "--year" && has && parse_count(args[i + 1], 9999, n))
      year = n, ++i;
    else if (a == "--flags" && has)
      flags = args[++i];
    else if (a == "--krst" && has)
      krst = args[++i];
    else if (a == "--dzial" && has)
      dzial = args[++i];
    else if (a == "--group" && has)
      group = args[++i];
    else if (a == "--xls" && has)
      xls = args[++i];
    else if (a == "--pdf" && has)
      pdf = args[++i];
    else if (a == "--start" && has)
      start = args[++i];
    else if (a == "--synthetic")
      synthetic = true;
    else if (a.rfind("--", 0) == 0)
      return usage(io);
    else
      pos.push_back(a);
  }
  if (pos.size() != 2 || (group != "dzial" && group != "krst")) return usage(io);
  const std::string& dir = pos[0];
  const std::string& kind = pos[1];
  if (kind != "ksiega" && kind != "stan" && kind != "nal" && kind != "um" && kind != "plan") return usage(io);

  ProgramState st;
  OpenReportTables t;
  if (!open_for_reports(dir, "irvtool report", st, t, io.err)) return 1;
  if (kind == "plan" && year && *year != st.mm_rok) {
    io.err << "irvtool report: plan amortyzacji obejmuje rok roboczy " << st.mm_rok << "\n";
    return 1;
  }
  // Printing to a file needs fonts and a paint device, not a screen.
  if (!pdf.empty() && std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "irvtool";
  char* argv[] = {name, nullptr};
  std::optional<QApplication> app;
  if (!pdf.empty()) app.emplace(argc, argv);

  ConsolePrompts prompts;
  if (!pdf.empty()) load_company_line(start, dir, st, "irvtool report", io);
  PdfPrinter printer(pdf, st.main_adr, io.out);
  // No working folder for the settings: the tool leaves FLT.MEM as it is.
  RapService service(t.view(dir), st, prompts, printer, "");
  TerminalProgress progress(io.err);
  ThrottledProgress throttled(progress);
  service.set_progress(&throttled);
  RapFields f = service.opening_fields(SystemClock().today());
  if (month) f.miesiac = *month;
  if (year) f.rok = f.realised_rok = *year;
  if (flags && !parse_flags(*flags, f.filter)) return usage(io);
  if (krst) f.filter.kr = *krst;
  if (dzial) f.filter.dz = *dzial;
  f.by_dzial = group == "dzial";
  f.synthetic = synthetic;
  f.copy_file = xls;
  f.copy_ksiega = f.copy_stan = f.copy_nal = f.copy_realised = f.copy_plan = !xls.empty();
  RunOutcome o = RunOutcome::failed;
  if (kind == "ksiega") {
    o = service.print_ksiega(f);
  } else if (kind == "stan") {
    o = service.print_stan(f);
  } else if (kind == "nal") {
    o = service.print_nal(f);
  } else if (kind == "um") {
    o = service.print_realised(f);
  } else {
    o = service.print_plan(f);
  }
  return o == RunOutcome::done ? 0 : 1;
}

const bool registered = register_command(
    {"report",
     "KATALOG ksiega|stan|nal|um|plan [--month M --year R] [--flags nu,um,wc,nw] [--krst WZORZEC] "
     "[--dzial WZORZEC] [--group dzial|krst] [--synthetic] [--xls PLIK] [--pdf PLIK] [--start KATALOG_STARTOWY]",
     "Raport okna Raporty (księga, stan kartoteki, naliczenia miesiąca, umorzenia zrealizowane, plan roku) "
     "z kopią do pliku Excel lub wydrukiem do PDF",
     &run_report});

}  // namespace
}  // namespace irv::tools
