// irvtool demo DIR --cards N: a new database in DIR, made by the same schema code as the
// program's, filled with N synthetic asset cards with Polish names, their acceptance records in
// OBROTY and the write-offs of the first three months of the year for every third card. For
// trials and benchmarks; the same N always gives the same data.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "common/date.h"
#include "common/money.h"
#include "data/database.h"
#include "data/dbf_table.h"
#include "data/schema.h"
#include "tools/registry.h"

namespace irv::tools {
namespace {

using data::FieldChange;

// A fixed pseudo-random sequence, so that the demo data is reproducible.
struct Lcg {
  std::uint64_t s = 0x2545F4914F6CDD1DULL;
  std::uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(s >> 33);
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

struct Kind {
  const char* nazwa;
  const char* krst;
  int stawka;
};
constexpr Kind kKinds[] = {
    {"Zestaw komputerowy", "491-0000-00", 30}, {"Drukarka laserowa", "491-0000-00", 30},
    {"Serwer plików", "491-0000-00", 30},      {"Samochód osobowy", "741-0000-00", 20},
    {"Samochód ciężarowy", "742-0000-00", 20}, {"Wózek widłowy", "742-0000-00", 20},
    {"Wiata magazynowa", "291-0000-00", 10},   {"Parking utwardzony", "291-0000-00", 10},
    {"Klimatyzator ścienny", "491-0000-00", 30}, {"Łódź motorowa", "742-0000-00", 20},
};
constexpr const char* kMakers[] = {"Żuraw Sp. z o.o.", "Fabryka Łódź", "Zakłady Śląskie",
                                   "Gdańska Stocznia", "Świdnik S.A.", "Kraków Elektro"};
constexpr const char* kColours[] = {"szary", "biały", "czarny", "zielony", "niebieski", "żółty"};
struct Dept {
  const char* kod;
  const char* nazwa;
  const char* pelna;
};
constexpr Dept kDepts[] = {{"ADM", "ADMINISTRACJA", "Dział administracji"},
                           {"PROD", "PRODUKCJA", "Wydział produkcji"},
                           {"MAG", "MAGAZYN", "Magazyn główny"},
                           {"HAND", "HANDEL", "Dział handlowy"}};

int fail(Io& io, const irv::Status& s) {
  io.err << "irvtool demo: " << s.context() << ": " << s.detail() << "\n";
  return 1;
}

int run_demo(const std::vector<std::string>& args, Io& io) {
  std::string dir;
  long long cards = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cards" && i + 1 < args.size()) {
      try {
        std::size_t used = 0;
        cards = std::stoll(args[++i], &used);
        if (used != args[i].size()) cards = -1;
      } catch (const std::exception&) {
        cards = -1;
      }
    } else if (dir.empty()) {
      dir = args[i];
    } else {
      dir.clear();
      break;
    }
  }
  if (dir.empty() || cards < 0 || cards > 999999) {
    io.err << "Użycie: irvtool demo KATALOG --cards N   (N od 0 do 999999)\n";
    return 2;
  }
  irv::Status s = data::create_database(dir);
  if (!s.ok()) return fail(io, s);

  auto open = [&](const char* name, std::unique_ptr<data::DbfTable>& t) {
    data::OpenOptions oo;
    oo.exclusive = true;
    return data::DbfTable::open(data::table_path(dir, name), oo, t);
  };
  std::unique_ptr<data::DbfTable> krst, dz, baza, obr, odp;
  if (!(s = open("KRST", krst)).ok() || !(s = open("DZIALY", dz)).ok() ||
      !(s = open("BAZA", baza)).ok() || !(s = open("OBROTY", obr)).ok() ||
      !(s = open("ODPISY", odp)).ok())
    return fail(io, s);

  for (const auto& k : data::krst_initial()) {
    data::Record r(krst->layout_ptr());
    if (!(s = r.set("krst", std::string(k.krst))).ok() || !(s = r.set("nazwa", std::string(k.nazwa))).ok() ||
        !(s = r.set("stawka", k.stawka)).ok() || !(s = krst->append(r)).ok())
      return fail(io, s);
  }
  const DateTime stamp = *DateTime::from_parts(2024, 1, 2, 8, 0, 0);
  for (const auto& d : kDepts) {
    data::Record r(dz->layout_ptr());
    if (!(s = r.set("kod", std::string(d.kod))).ok() || !(s = r.set("nazwa", std::string(d.nazwa))).ok() ||
        !(s = r.set("nazwa_1", std::string(d.pelna))).ok() || !(s = r.set("data_rej", stamp.date())).ok() ||
        !(s = r.set("time_rej", stamp)).ok() || !(s = r.set("user_rej", std::string("demo"))).ok() ||
        !(s = dz->append(r)).ok())
      return fail(io, s);
  }

  Lcg rnd;
  data::Record card(baza->layout_ptr());
  data::Record op(obr->layout_ptr());
  data::Record wo(odp->layout_ptr());
  long long odpisy = 0;
  for (long long n = 1; n <= cards; ++n) {
    const Kind& k = kKinds[rnd.next() % std::size(kKinds)];
    const Dept& d = kDepts[rnd.next() % std::size(kDepts)];
    const int year = rnd.in(2015, 2023);
    const Date acc = Date::ymd(year, rnd.in(1, 12), rnd.in(1, 28));
    const Date start = acc.first_of_month().add_months(1);
    const Money value = Money::from_grosze(static_cast<std::int64_t>(rnd.in(100000, 20000000)));
    const std::string nazwa =
        std::string(k.nazwa) + " " + kColours[rnd.next() % std::size(kColours)] + " nr " + std::to_string(n);
    char numer[16];
    std::snprintf(numer, sizeof numer, "INW/%06lld", n);
    const std::string dok = std::to_string(n) + " / " + std::to_string(year);
    card.clear();
    op.clear();
    const std::vector<FieldChange> common = {
        {"pozycja", static_cast<std::int64_t>(n)}, {"krst", std::string(k.krst)},
        {"dzial", std::string(d.kod)},            {"wart_pocz", value},
        {"wart_pdum", value},                     {"z_dnia", acc},
        {"podstawa1", "Faktura VAT " + std::to_string(n) + "/" + std::to_string(year)},
        {"stawka", k.stawka},                     {"start_ew", start},
        {"start_um", start},                      {"user_rej", std::string("demo")},
        {"data_rej", acc}};
    for (const auto& c : common) {
      if (!(s = card.set(c.field, c.value)).ok()) return fail(io, s);
      if (!(s = op.set(c.field, c.value)).ok()) return fail(io, s);
    }
    const std::vector<FieldChange> card_only = {
        {"nazwa", nazwa},
        {"producent", std::string(kMakers[rnd.next() % std::size(kMakers)])},
        {"rok_prod", year},
        {"numer", std::string(numer)},
        {"status", std::string("A")},
        {"wartosc_bo", value},
        {"wart_pd_bo", value},
        {"time_rej", DateTime(acc, 9 * 3600)}};
    for (const auto& c : card_only)
      if (!(s = card.set(c.field, c.value)).ok()) return fail(io, s);
    const std::vector<FieldChange> op_only = {{"data", acc},
                                              {"miesiac", acc.month()},
                                              {"rok", acc.year()},
                                              {"rodzaj", std::string("PZ")},
                                              {"dokument", dok}};
    for (const auto& c : op_only)
      if (!(s = op.set(c.field, c.value)).ok()) return fail(io, s);
    if (!(s = baza->append(card)).ok() || !(s = obr->append(op)).ok()) return fail(io, s);

    if (n % 3 == 1) {
      const Money month = value.mul_rate_div(Decimal::whole(k.stawka), 1200);
      for (int m = 1; m <= 3; ++m) {
        wo.clear();
        const std::vector<FieldChange> w = {{"pozycja", static_cast<std::int64_t>(n)},
                                            {"krst", std::string(k.krst)},
                                            {"dzial", std::string(d.kod)},
                                            {"kwota", month},
                                            {"miesiac", m},
                                            {"rok", 2024},
                                            {"stawka", k.stawka}};
        for (const auto& c : w)
          if (!(s = wo.set(c.field, c.value)).ok()) return fail(io, s);
        if (!(s = odp->append(wo)).ok()) return fail(io, s);
        ++odpisy;
      }
    }
  }
  for (auto* t : {krst.get(), dz.get(), baza.get(), obr.get(), odp.get()})
    if (!(s = t->flush()).ok()) return fail(io, s);
  io.out << "Utworzono bazę w " << dir << ": kart " << cards << ", zapisów OBROTY " << cards
         << ", odpisów " << odpisy << "\n";
  return 0;
}

const bool registered = register_command(
    {"demo", "KATALOG --cards N",
     "Tworzy nową bazę z N przykładowymi kartami środków trwałych (do prób i pomiarów)", &run_demo});

}  // namespace
}  // namespace irv::tools
