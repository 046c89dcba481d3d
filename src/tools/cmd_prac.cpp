// irvtool prac DIR --type KRX [--import FILE.csv]: the personnel database that stands in for the
// sibling personnel module, created in DIR when missing and filled from a CSV of employees.
#include <ostream>

#include "lending/personnel_db.h"
#include "tools/registry.h"

namespace irv::tools {
namespace {

int usage(Io& io) {
  io.err << "Użycie: irvtool prac KATALOG --type HEB|PAQ|KRX [--import PLIK.csv]\n";
  return 2;
}

int run_prac(const std::vector<std::string>& args, Io& io) {
  std::string dir, typ, csv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--type" && i + 1 < args.size())
      typ = args[++i];
    else if (args[i] == "--import" && i + 1 < args.size())
      csv = args[++i];
    else if (dir.empty() && args[i].rfind("--", 0) != 0)
      dir = args[i];
    else
      return usage(io);
  }
  if (dir.empty() || typ.empty()) return usage(io);
  lending::PracResult r;
  const Status s = lending::prac_create_or_import(dir, typ, csv, r);
  if (!r.problems.empty()) {
    io.err << lending::describe_problems(r.problems);
    io.err << "Plik " << csv << " zawiera błędy - nic nie zapisano.\n";
    return 1;
  }
  if (!s.ok()) {
    io.err << "Nie udało się: " << (s.detail().empty() ? s.to_string() : s.detail()) << "\n";
    return s.cond() == Cond::invalid_argument ? 2 : 1;
  }
  io.out << (r.created ? "Utworzono kartotekę pracowników w " : "Kartoteka pracowników jest już w ") << dir << ".\n";
  if (!csv.empty()) io.out << "Dopisano pracowników: " << r.imported << ".\n";
  return 0;
}

const bool registered =
    register_command({"prac", "KATALOG --type HEB|PAQ|KRX [--import PLIK.csv]",
                      "Kartoteka pracowników: założenie bazy i wczytanie pracowników z pliku CSV", &run_prac});

}  // namespace
}  // namespace irv::tools
