// irvtool history DIR POZYCJA: the operation records (OBROTY) of one card in the order written,
// then its registered write-offs (ODPISY) by year and month.
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "data/database.h"
#include "data/schema.h"
#include "documents/history.h"
#include "engine/dbf_table.h"
#include "tools/advice.h"
#include "tools/registry.h"
#include "valuation/card_table.h"

namespace irv::tools {
namespace {

int run_history(const std::vector<std::string>& args, Io& io) {
  int pozycja = -1;
  if (args.size() == 2) {
    try {
      std::size_t used = 0;
      const long v = std::stol(args[1], &used);
      if (used == args[1].size() && v > 0 && v <= 999999) pozycja = static_cast<int>(v);
    } catch (const std::exception&) {}
  }
  if (pozycja < 0) {
    io.err << "Użycie: irvtool history KATALOG POZYCJA   (POZYCJA od 1 do 999999)\n";
    return 2;
  }
  const std::string& dir = args[0];
  std::unique_ptr<data::DbfTable> obroty, odpisy;
  data::OpenOptions oo;
  oo.read_only = true;
  for (auto [name, t] : {std::pair{data::obroty::kName, &obroty}, {data::odpisy::kName, &odpisy}}) {
    Status s = data::DbfTable::open(data::table_path(dir, name), oo, *t);
    if (!s.ok()) {
      return tell_failure(io, "history", s, dir);
    }
  }
  std::vector<OperationRecord> ops;
  std::vector<OdpisRecord> wos;
  Status s = read_history(*obroty, pozycja, ops);
  if (s.ok()) s = read_card_odpisy(*odpisy, pozycja, wos);
  if (!s.ok()) {
    return tell_failure(io, "history", s, dir);
  }
  io.out << "Pozycja " << pozycja << " - operacje: " << ops.size() << "\n";
  io.out << "Rodzaj;Dokument;Data;Rok;Miesiąc;Wartość;Zmiana wartości;Zmiana umorzenia;Podstawa\n";
  for (const OperationRecord& o : ops) {
    const std::string podstawa = !o.podstawa1.empty() ? o.podstawa1 : !o.podstawa2.empty() ? o.podstawa2 : o.podstawa3;
    const bool bo = o.rodzaj == kRodzajBO;
    const Money value = bo ? o.wartosc_bo : o.wart_pocz;
    const Money change = bo ? o.wartosc_bk : o.z_w;
    const Money wchange = bo ? o.umorz_bk : o.z_u;
    io.out << o.rodzaj << ";" << o.dokument << ";" << o.data.to_text() << ";" << o.rok << ";" << o.miesiac << ";"
           << value.to_string() << ";" << change.to_string() << ";" << wchange.to_string() << ";" << podstawa << "\n";
  }
  io.out << "Odpisy: " << wos.size() << "\n";
  io.out << "Rok;Miesiąc;Kwota;Kwota nk.;Stawka\n";
  for (const OdpisRecord& w : wos)
    io.out << w.rok << ";" << w.miesiac << ";" << w.kwota.to_string() << ";" << w.kwota_nk.to_string() << ";"
           << w.stawka.to_string() << "\n";
  return 0;
}

const bool registered = register_command(
    {"history", "KATALOG POZYCJA", "Pokazuje operacje (OBROTY) i odpisy (ODPISY) jednej karty", &run_history});

}  // namespace
}  // namespace irv::tools
