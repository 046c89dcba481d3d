// irvtool print-doc DIR POZYCJA N [--pdf FILE]: prints again the document of the N-th operation
// record (in the order written, from 1) of the card POZYCJA, exactly as the main window's
// history list reprints it. With --pdf the document goes to FILE without a display; otherwise
// to the printer chosen in the printer dialog (or to the folder IRV_PRINT_TO_PDF names). The
// company line comes, as in the program, from the installation file of the start folder (the
// current folder, or --start FOLDER) and the served company of FOA.MEM in DIR.
#include <QApplication>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/installation.h"
#include "common/paths.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "common/settings_files.h"
#include "data/err_handle.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "documents/printouts.h"
#include "documents/ui/dr_docs.h"
#include "tools/company_line.h"
#include "tools/registry.h"
#include "ui/report_print.h"
#include "valuation/card_table.h"

namespace irv::tools {
namespace {

bool parse_number(const std::string& text, long max, int& out) {
  try {
    std::size_t used = 0;
    const long v = std::stol(text, &used);
    if (used != text.size() || v < 1 || v > max) return false;
    out = static_cast<int>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool has_display() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* s = std::getenv(v);
    if (s != nullptr && *s != '\0') return true;
  }
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

const char* kind_name(DocKind d) {
  switch (d) {
    case DocKind::ot: return "OT";
    case DocKind::zw: return kRodzajZW;
    case DocKind::wz: return kRodzajWZ;
    case DocKind::bo: return kRodzajBO;
  }
  return "";
}

int run_print_doc(const std::vector<std::string>& args, Io& io) {
  std::vector<std::string> pos;
  std::string pdf;
  std::string start;
  bool bad = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pdf" || args[i] == "--start") {
      std::string& target = args[i] == "--pdf" ? pdf : start;
      if (i + 1 >= args.size() || args[i + 1].empty())
        bad = true;
      else
        target = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      bad = true;
    } else {
      pos.push_back(args[i]);
    }
  }
  int pozycja = 0, n = 0;
  if (bad || pos.size() != 3 || !parse_number(pos[1], 999999, pozycja) || !parse_number(pos[2], 1000000, n)) {
    io.err << "Użycie: irvtool print-doc KATALOG POZYCJA N [--pdf PLIK] [--start KATALOG_STARTOWY]"
              "   (N: numer operacji karty od 1)\n";
    return 2;
  }
  const std::string& dir = pos[0];
  const bool to_files = !pdf.empty() || !environment_text(report::kPrintToPdfVariable).empty();
  if (!to_files && !has_display()) {
    io.err << "irvtool print-doc: bez --pdf dokument idzie do okna wyboru drukarki, a nie ma tu ekranu;"
              " podaj --pdf PLIK.\n";
    return 1;
  }
  // Printing to a file needs fonts and a paint device, not a screen.
  if (to_files && std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "irvtool";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  ProgramState st;
  st.sys_dir = dir;
  ConsolePrompts prompts;
  RecordingProgramEnd end;
  SystemClock clock;
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  data::TableAccess ta(st, handler, prompts, dir);
  // Only what the reprint reads, shared, so that the program may run beside the tool.
  using namespace data;
  for (auto [table, alias] : {std::pair{baza::kName, baza::kAlias},
                              {obroty::kName, obroty::kAlias},
                              {krst::kName, krst::kAlias},
                              {dzialy::kName, dzialy::kAlias},
                              {kody::kName, kody::kAlias}}) {
    if (!ta.open_dbc(data::kContainerName, table, data::kShared, alias) || end.ended()) {
      io.err << "irvtool print-doc: nie można otworzyć tabeli " << table << " w " << dir << "\n";
      return 1;
    }
  }

  std::uint32_t recno = 0;
  Status s = find_card(*ta.table(data::baza::kAlias), pozycja, recno);
  if (s.ok() && recno == 0) {
    io.err << "irvtool print-doc: nie ma karty o pozycji " << pozycja << "\n";
    return 1;
  }
  Card card;
  std::vector<OperationRecord> history;
  if (s.ok()) {
    CardBinding binding(ta.table(data::baza::kAlias)->layout());
    s = binding.ok();
    if (s.ok()) s = load_card(*ta.table(data::baza::kAlias), binding, recno, card);
  }
  if (s.ok()) s = read_history(*ta.table(data::obroty::kAlias), pozycja, history);
  if (!s.ok()) {
    io.err << "irvtool print-doc: " << s.context() << ": " << s.detail() << "\n";
    return 1;
  }
  if (static_cast<std::size_t>(n) > history.size()) {
    io.err << "irvtool print-doc: karta " << pozycja << " ma " << history.size() << " operacji, nie ma operacji " << n
           << "\n";
    return 1;
  }
  const OperationRecord& r = history[static_cast<std::size_t>(n - 1)];
  std::optional<DocPrintJob> job = reprint_job(card, r);
  if (!job) {
    io.err << "irvtool print-doc: operacja " << n << " ma rodzaj „" << r.rodzaj << "”, który nie ma dokumentu\n";
    return 1;
  }

  load_company_line(start, dir, st, "irvtool print-doc", io);
  docs::PrintContext ctx(ta);
  ctx.company = st.main_adr;
  s = pdf.empty() ? docs::print_document(ctx, *job) : docs::print_document_to_pdf(ctx, *job, pdf);
  if (s.cond() == Cond::cancelled) {
    io.err << "irvtool print-doc: wydruk anulowany\n";
    return 1;
  }
  if (!s.ok()) {
    io.err << "irvtool print-doc: " << s.context() << ": " << s.detail() << "\n";
    return 1;
  }
  io.out << "Dokument " << kind_name(job->doc) << " nr " << job->head.number << " (pozycja " << pozycja << ", operacja "
         << n << ")";
  if (!ctx.last_pdf.empty())
    io.out << " zapisany w pliku " << ctx.last_pdf;
  else
    io.out << " wydrukowany";
  io.out << "\n";
  return 0;
}

const bool registered = register_command(
    {"print-doc", "KATALOG POZYCJA N [--pdf PLIK] [--start KATALOG_STARTOWY]",
     "Ponowny wydruk dokumentu N-tej operacji karty (OT, ZW, WZ, BO), do pliku PDF z --pdf", &run_print_doc});

}  // namespace
}  // namespace irv::tools
