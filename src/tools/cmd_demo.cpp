// irvtool demo DIR --cards N [--months M]: a new database in DIR, made by the same schema code as
// the program's, filled with N synthetic asset cards with Polish names. For trials and benchmarks;
// the same N and M always give the same data. The register opens at once in the program: a user
// (--user, --password, or made up and printed) and a start folder beside DIR (--start) are made.
//
// Without --months: the cards, their acceptance records in OBROTY and the write-offs of the first
// three months of 2024 for every third card, written straight into the tables.
//
// With --months M: a register kept the way the program keeps it. Seven cards in ten are in the
// register before January 2023 with their opening balance; the rest are accepted over the M
// months with numbered OT documents. Every month a few value changes (ZW), withdrawals (WZ) and
// opening-balance corrections (BO) go through the document services, then the month is computed
// and registered as the monthly run does it, on a day after the month's end; a January of a year
// not yet opened is first closed. MIESIAC.MEM and NUM_PAR.MEM follow.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include <chrono>

#include "common/date.h"
#include "common/format.h"
#include "common/money.h"
#include "common/paths.h"
#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "documents/history.h"
#include "documents/numbering.h"
#include "documents/operations.h"
#include "engine/dbf_table.h"
#include "tools/demo_access.h"
#include "tools/registry.h"
#include "tools/terminal_progress.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/formulas.h"
#include "valuation/period.h"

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
    {"Zestaw komputerowy", "491-0000-00", 30},   {"Drukarka laserowa", "491-0000-00", 30},
    {"Serwer plików", "491-0000-00", 30},        {"Samochód osobowy", "741-0000-00", 20},
    {"Samochód ciężarowy", "742-0000-00", 20},   {"Wózek widłowy", "742-0000-00", 20},
    {"Wiata magazynowa", "291-0000-00", 10},     {"Parking utwardzony", "291-0000-00", 10},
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

// The classes of the initial list and four departments.
Status seed_dictionaries(data::DbfTable* krst, data::DbfTable* dz) {
  Status s;
  for (const auto& k : data::krst_initial()) {
    data::Record r(krst->layout_ptr());
    if (!(s = r.set("krst", std::string(k.krst))).ok() || !(s = r.set("nazwa", std::string(k.nazwa))).ok() ||
        !(s = r.set("stawka", k.stawka)).ok() || !(s = krst->append(r)).ok())
      return s;
  }
  const DateTime stamp = *DateTime::from_parts(2024, 1, 2, 8, 0, 0);
  for (const auto& d : kDepts) {
    data::Record r(dz->layout_ptr());
    if (!(s = r.set("kod", std::string(d.kod))).ok() || !(s = r.set("nazwa", std::string(d.nazwa))).ok() ||
        !(s = r.set("nazwa_1", std::string(d.pelna))).ok() || !(s = r.set("data_rej", stamp.date())).ok() ||
        !(s = r.set("time_rej", stamp)).ok() || !(s = r.set("user_rej", std::string("demo"))).ok() ||
        !(s = dz->append(r)).ok())
      return s;
  }

  return Status::Ok();
}

// Without --months.
int fill_plain(const std::string& dir, long long cards, Io& io) {
  irv::Status s = data::create_database(dir);
  if (!s.ok()) return fail(io, s);

  auto open = [&](const char* name, std::unique_ptr<data::DbfTable>& t) {
    data::OpenOptions oo;
    oo.exclusive = true;
    return data::DbfTable::open(data::table_path(dir, name), oo, t);
  };
  std::unique_ptr<data::DbfTable> krst, dz, baza, obr, odp;
  if (!(s = open(data::krst::kName, krst)).ok() || !(s = open(data::dzialy::kName, dz)).ok() ||
      !(s = open(data::baza::kName, baza)).ok() || !(s = open(data::obroty::kName, obr)).ok() ||
      !(s = open(data::odpisy::kName, odp)).ok())
    return fail(io, s);

  if (!(s = seed_dictionaries(krst.get(), dz.get())).ok()) return fail(io, s);

  Lcg rnd;
  data::Record card(baza->layout_ptr());
  data::Record op(obr->layout_ptr());
  data::Record wo(odp->layout_ptr());
  long long odpisy = 0;
  TerminalProgress progress(io.err);
  for (long long n = 1; n <= cards; ++n) {
    progress.update(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(cards), "Karty");
    const Kind& k = kKinds[rnd.next() % std::size(kKinds)];
    const Dept& d = kDepts[rnd.next() % std::size(kDepts)];
    const int year = rnd.in(2015, 2023);
    const Date acc = Date::ymd(year, rnd.in(1, 12), rnd.in(1, 28));
    const Date start = acc.first_of_month().add_months(1);
    const Money value = Money::from_grosze(static_cast<std::int64_t>(rnd.in(100000, 20000000)));
    const std::string nazwa =
        std::string(k.nazwa) + " " + kColours[rnd.next() % std::size(kColours)] + " nr " + std::to_string(n);
    char numer[32];
    std::snprintf(numer, sizeof numer, "INW/%06lld", n);
    const std::string dok = std::to_string(n) + " / " + std::to_string(year);
    card.clear();
    op.clear();
    const std::vector<FieldChange> common = {
        {"pozycja", static_cast<std::int64_t>(n)},
        {"krst", std::string(k.krst)},
        {"dzial", std::string(d.kod)},
        {"wart_pocz", value},
        {"wart_pdum", value},
        {"z_dnia", acc},
        {"podstawa1", "Faktura VAT " + std::to_string(n) + "/" + std::to_string(year)},
        {"stawka", k.stawka},
        {"start_ew", start},
        {"start_um", start},
        {"user_rej", std::string("demo")},
        {"data_rej", acc}};
    for (const auto& c : common) {
      if (!(s = card.set(c.field, c.value)).ok()) return fail(io, s);
      if (!(s = op.set(c.field, c.value)).ok()) return fail(io, s);
    }
    const std::vector<FieldChange> card_only = {{"nazwa", nazwa},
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
                                              {"rodzaj", std::string(kRodzajPZ)},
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
  progress.finish();
  io.out << "Utworzono bazę w " << dir << ": kart " << cards << ", zapisów OBROTY " << cards << ", odpisów " << odpisy
         << "\n";
  return 0;
}

// ---- --months: a register kept month by month

constexpr long long kMaxMonths = 240;
constexpr int kFirstYear = 2023;  // the register starts in January of this year, opened
constexpr const char* kUser = "demo";

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A card accepted on `acc`: kind, department, maker and value from the sequence. Cars carry a
// non-cost part (the value above the tax limit, here a quarter); every fifth card has its own
// lower rate instead of its class's.
Card demo_card(Lcg& rnd, int n, Date acc) {
  const Kind& k = kKinds[rnd.next() % std::size(kKinds)];
  const Dept& d = kDepts[rnd.next() % std::size(kDepts)];
  Card c;
  c.pozycja = n;
  c.nazwa = std::string(k.nazwa) + " " + kColours[rnd.next() % std::size(kColours)] + " nr " + std::to_string(n);
  c.krst = k.krst;
  c.dzial = d.kod;
  c.producent = kMakers[rnd.next() % std::size(kMakers)];
  c.rok_prod = acc.year();
  char numer[32];
  std::snprintf(numer, sizeof numer, "INW/%06d", n);
  c.numer = numer;
  c.status = "A";
  c.wart_pocz = Money::from_grosze(static_cast<std::int64_t>(rnd.in(100000, 20000000)));
  c.wart_pdum = c.wart_pocz;
  if (std::string_view(k.krst) == "741-0000-00") c.wart_pdnk = c.wart_pocz.mul_div(1, 4);
  if (n % 5 == 0) c.stawka = Decimal(k.stawka * 50, 2);
  c.z_dnia = acc;
  c.podstawa1 = "Faktura VAT " + std::to_string(n) + "/" + std::to_string(acc.year());
  c.start_ew = acc.first_of_month().add_months(1);
  c.start_um = c.start_ew;
  c.data_rej = acc;
  c.time_rej = DateTime(acc, 9 * 3600);
  c.user_rej = kUser;
  return c;
}

Decimal rate_of(const Card& c) {
  if (!(c.stawka == Decimal())) return c.stawka;
  for (const Kind& k : kKinds)
    if (c.krst == k.krst) return Decimal::whole(k.stawka);
  return Decimal();
}

// A card in the register before the first month: its opening balance is the initial value and
// the straight-line write-offs of the months from its start to the new year, never above it.
void give_opening_balance(Card& c, Date new_year) {
  const int months = (new_year.year() - c.start_um.year()) * 12 + new_year.month() - c.start_um.month();
  const auto written = [&](Money base) {
    const Money w = base.mul_rate_div(rate_of(c), 1200).mul_div(std::max(months, 0), 1);
    return std::min(w, base);
  };
  c.wartosc_bo = c.wart_pocz;
  c.wart_pd_bo = c.wart_pdum;
  c.wart_nk_bo = c.wart_pdnk;
  c.umorz_bo = written(c.wart_pdum);
  c.umorz_bonk = written(c.wart_pdnk);
  c.umorz_bopo = c.umorz_bo - c.umorz_bonk;
}

Status append_card(data::DbfTable& baza, const CardBinding& b, const Card& c) {
  data::Record r(baza.layout_ptr());
  Status s;
  for (const FieldChange& f : b.all_fields(c))
    if (!(s = r.set(f.field, f.value)).ok()) return s;
  return baza.append(r);
}

struct MonthCounts {
  int accepted = 0, zw = 0, wz = 0, bo = 0;
};

// The month's documents through the services a document screen calls: value changes (one in
// five dated in the next month, one in four lowering the write-offs by 100.00), withdrawals, and
// corrections of cards already written off.
Status month_documents(DocumentPlace& place, Lcg& rnd, int last_pozycja, int old_cards, MonthCounts& n) {
  ProgramState& st = *place.state;
  const Period p = period_of(st);
  data::DbfTable& baza = *place.baza;
  const CardBinding b(baza.layout());
  const auto shown = [&](int pozycja, Card& c, bool& found) {
    std::uint32_t recno = 0;
    Status s = find_card(baza, pozycja, recno);
    found = s.ok() && recno != 0;
    if (found) s = load_card(baza, b, recno, c);
    return s;
  };
  const auto a_day = [&] { return Date::ymd(st.mm_rok, st.mm_miesiac, rnd.in(1, 28)); };
  const std::string month_tag = "/" + std::to_string(st.mm_miesiac) + "/" + std::to_string(st.mm_rok);
  if (last_pozycja < 1) return Status::Ok();
  const int zw = std::max(1, last_pozycja / 200), wz = std::max(1, last_pozycja / 400),
            bo = std::max(1, last_pozycja / 500);
  Status s;
  bool found = false;
  OperationRecord op;
  // Cards drawn at random; a withdrawn one is passed over and another drawn, within limits.
  for (int i = 0, tries = 0; i < zw && tries < zw * 20; ++tries) {
    DocumentInput in;
    if (!(s = shown(rnd.in(1, last_pozycja), in.shown, found)).ok()) return s;
    if (!found || !in.shown.do_dnia.empty()) continue;
    place.today = a_day();
    in.data = i % 5 == 4 ? place.today.first_of_month().add_months(1).add_days(rnd.in(0, 27)) : place.today;
    const Card& c = in.shown;
    FiveAmounts after{wart_ew(c, p), wart_ew2(c, p), wart_ew3(c, p), um_ak(c, p), um_ak3(c, p)};
    if (i % 4 == 3 && after.write_off >= Money::from_zl(100)) {
      after.write_off -= Money::from_zl(100);
      in.podstawa = "Korekta umorzenia - nota " + std::to_string(i + 1) + month_tag;
    } else {
      const Money more = after.gross.mul_div(1, 10);
      after.gross += more;
      after.depreciable += more;
      in.podstawa = "Modernizacja - protokół " + std::to_string(i + 1) + month_tag;
    }
    if (!(s = register_zw(place, in, after, op)).ok()) return s;
    ++n.zw;
    ++i;
  }
  for (int i = 0, tries = 0; i < wz && tries < wz * 20; ++tries) {
    DocumentInput in;
    if (!(s = shown(rnd.in(1, last_pozycja), in.shown, found)).ok()) return s;
    if (!found || !in.shown.do_dnia.empty()) continue;
    place.today = a_day();
    in.data = place.today;
    in.podstawa = (i % 2 ? "Sprzedaż - faktura " : "Likwidacja - protokół ") + std::to_string(i + 1) + month_tag;
    if (!(s = register_wz(place, in, op)).ok()) return s;
    ++n.wz;
    ++i;
  }
  // Only a card with nothing left to write off may have its opening balance corrected; look for
  // them among the cards that came in with an opening balance.
  for (int i = 0, tries = 0; i < bo && old_cards > 0 && tries < bo * 20; ++tries) {
    DocumentInput in;
    if (!(s = shown(rnd.in(1, old_cards), in.shown, found)).ok()) return s;
    if (!found || !check_bo_allowed(in.shown, p).ok()) continue;
    const Card& c = in.shown;
    const Money hundred = Money::from_zl(100);
    const FiveAmounts opening{c.wartosc_bo + c.wartosc_bk - hundred, c.wart_pd_bo + c.wart_pd_bk - hundred,
                              c.wart_nk_bo + c.wart_nk_bk, c.umorz_bo + c.umorz_bk - hundred,
                              c.umorz_bonk + c.umorz_bknk};
    place.today = a_day();
    in.data = place.today;
    in.podstawa = "Korekta BO - inwentaryzacja " + std::to_string(i + 1) + month_tag;
    if (!(s = register_bo(place, in, opening, op)).ok()) return s;
    ++n.bo;
    ++i;
  }
  return Status::Ok();
}

std::string month_text(const ProgramState& st) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02d", st.mm_rok, st.mm_miesiac);
  return buf;
}

int fill_months(const std::string& dir, long long cards, int months, Io& io) {
  const auto t_all = Clock::now();
  Status s = data::create_database(dir);
  if (!s.ok()) return fail(io, s);
  // Shared, as a station opens them: the run and the documents take record locks.
  auto open = [&](const char* name, std::unique_ptr<data::DbfTable>& t) {
    return data::DbfTable::open(data::table_path(dir, name), data::OpenOptions{}, t);
  };
  std::unique_ptr<data::DbfTable> krst, dz, baza, obr, odp;
  if (!(s = open(data::krst::kName, krst)).ok() || !(s = open(data::dzialy::kName, dz)).ok() ||
      !(s = open(data::baza::kName, baza)).ok() || !(s = open(data::obroty::kName, obr)).ok() ||
      !(s = open(data::odpisy::kName, odp)).ok())
    return fail(io, s);
  if (!(s = seed_dictionaries(krst.get(), dz.get())).ok()) return fail(io, s);

  const CardBinding binding(baza->layout());
  if (!binding.ok().ok()) return fail(io, binding.ok());
  Lcg rnd;
  const int total = static_cast<int>(cards);
  const int old_cards = total * 7 / 10;
  const Date new_year = Date::ymd(kFirstYear, 1, 1);
  long long operations = 0;
  const auto t_old = Clock::now();
  TerminalProgress progress(io.err);
  for (int n = 1; n <= old_cards; ++n) {
    progress.update(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(old_cards), "Karty z bilansem otwarcia");
    const Date acc = Date::ymd(rnd.in(2015, kFirstYear - 1), rnd.in(1, 12), rnd.in(1, 28));
    Card c = demo_card(rnd, n, acc);
    give_opening_balance(c, new_year);
    const std::string dok = std::to_string(n) + " / " + std::to_string(acc.year());
    if (!(s = append_card(*baza, binding, c)).ok() ||
        !(s = append_operation(*obr, ot_record(c, kRodzajPZ, {acc, acc, kUser, dok}))).ok())
      return fail(io, s);
    ++operations;
  }
  progress.finish();
  io.out << "Karty z bilansem otwarcia " << kFirstYear << ": " << old_cards << " (" << seconds_since(t_old) << " s)\n";

  ProgramState st;
  st.has_user = kUser;
  st.mm_rok = kFirstYear;
  st.mm_miesiac = 1;
  st.mm_rok_rej = true;
  st.enum_ot = old_cards;
  fix_period_dates(st);
  if (!(s = save_mem(MemFile::miesiac, dir, st)).ok() || !(s = save_mem(MemFile::num_par, dir, st)).ok())
    return fail(io, s);
  RunClaim claim;
  if (!(s = claim.acquire(dir)).ok()) return fail(io, s);
  RunTables rt{baza.get(), krst.get(), obr.get(), odp.get()};
  DocumentPlace place{baza.get(), obr.get(), dir, &st, Date(), LockRetry{}};

  const int accepted_total = total - old_cards;
  int last_pozycja = old_cards;
  long long odpisy = 0;
  int closings = 0;
  for (int m = 0; m < months; ++m) {
    progress.update(static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(months), "Miesiące");
    const auto t_month = Clock::now();
    // Every month as after a start of the program: the period follows the working month.
    fix_period_dates(st);
    if (year_not_opened(st)) {
      RunReport rep;
      if (!(s = close_year_on_tables(rt, claim, dir, st, rep)).ok()) return fail(io, s);
      if (rep.outcome != RunReport::Outcome::done) {
        io.err << "irvtool demo: zamknięcie roku: " << rep.message << "\n";
        return 1;
      }
      ++closings;
      progress.finish();
      io.out << "Zamknięto rok " << st.mm_rok - 1 << ": kart " << rep.cards_written << "\n";
    }
    MonthCounts n;
    const int to_accept = static_cast<int>(static_cast<long long>(accepted_total) * (m + 1) / months -
                                           static_cast<long long>(accepted_total) * m / months);
    for (int i = 0; i < to_accept; ++i) {
      const Date acc = Date::ymd(st.mm_rok, st.mm_miesiac, rnd.in(1, 28));
      const Card c = demo_card(rnd, ++last_pozycja, acc);
      std::string dok;
      if (!(s = draw_number(dir, DocKind::ot, st, acc, dok)).ok() || !(s = append_card(*baza, binding, c)).ok() ||
          !(s = append_operation(*obr, ot_record(c, kRodzajPZ, {acc, acc, kUser, dok}))).ok())
        return fail(io, s);
      ++n.accepted;
    }
    if (!(s = month_documents(place, rnd, last_pozycja, old_cards, n)).ok()) return fail(io, s);
    operations += n.accepted + n.zw + n.wz + n.bo;

    const double documents_s = seconds_since(t_month);
    const auto t_run = Clock::now();
    DkList list;
    if (!(s = compute_on_tables(rt, st, list)).ok()) return fail(io, s);
    const std::string month = month_text(st);
    const Date after_end = first_of_working_month(st).add_months(1).add_days(1);
    RunReport rep;
    if (!(s = register_on_tables(rt, claim, dir, st, list, after_end, rep)).ok()) return fail(io, s);
    if (rep.outcome != RunReport::Outcome::done) {
      io.err << "irvtool demo: rejestracja " << month << ": " << rep.message << "\n";
      return 1;
    }
    odpisy += rep.booked;
    progress.finish();
    io.out << "Miesiąc " << month << ": przyjęto " << n.accepted << ", ZW " << n.zw << ", WZ " << n.wz << ", BO "
           << n.bo << ", odpisów " << rep.booked << ", naliczenia " << format_amount(list.totals.naliczenia, Unit::zl)
           << " (dokumenty " << documents_s << " s, naliczenia i rejestracja " << seconds_since(t_run) << " s)\n";
  }
  for (auto* t : {krst.get(), dz.get(), baza.get(), obr.get(), odp.get()})
    if (!(s = t->flush()).ok()) return fail(io, s);
  progress.finish();
  io.out << "Utworzono bazę w " << dir << ": kart " << total << ", zapisów OBROTY " << operations << ", odpisów "
         << odpisy << ", zamknięć roku " << closings << ", miesiąc roboczy " << month_text(st)
         << (year_not_opened(st) ? " (rok nie otwarty)" : "") << " (" << seconds_since(t_all) << " s)\n";
  return 0;
}

// The card's position is N(6): the largest register numbers its cards up to 999 999.
constexpr long long kMaxCards = 999999;
// The largest --cards taken: a million, made as kMaxCards cards.
constexpr long long kMaxAskedCards = 1000000;

int run_demo(const std::vector<std::string>& args, Io& io) {
  std::string dir;
  long long cards = -1;
  long long months = 0;
  bool with_months = false;
  DemoAccess access;
  bool bad = false;
  const auto number = [](const std::string& text, long long& out) {
    try {
      std::size_t used = 0;
      out = std::stoll(text, &used);
      if (used != text.size()) out = -1;
    } catch (const std::exception&) {
      out = -1;
    }
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cards" && i + 1 < args.size()) {
      number(args[++i], cards);
    } else if (args[i] == "--months" && i + 1 < args.size()) {
      with_months = true;
      number(args[++i], months);
    } else if ((args[i] == "--user" || args[i] == "--password" || args[i] == "--start") && i + 1 < args.size()) {
      std::string& target = args[i] == "--user"       ? access.user
                            : args[i] == "--password" ? access.password
                                                      : access.start;
      target = args[++i];
      if (target.empty()) bad = true;
    } else if (args[i].rfind("--", 0) == 0) {
      bad = true;
    } else if (dir.empty()) {
      dir = args[i];
    } else {
      dir.clear();
      break;
    }
  }
  if (bad || dir.empty() || cards < 0 || cards > kMaxAskedCards ||
      (with_months && (months < 1 || months > kMaxMonths))) {
    io.err << "Użycie: irvtool demo KATALOG --cards N [--months M] [--user LOGIN] [--password HASŁO]"
              " [--start KATALOG_STARTOWY]   (N od 0 do "
           << kMaxAskedCards << ", przy czym kart powstaje najwyżej " << kMaxCards << "; M od 1 do " << kMaxMonths
           << ")\n";
    return 2;
  }
  // A million asked for (a round size for trials) gets as many cards as the position can number.
  if (cards > kMaxCards) {
    io.out << "Pozycja karty (N(6)) mieści najwyżej " << kMaxCards << ": kart powstanie " << kMaxCards << " zamiast "
           << cards << ".\n";
    cards = kMaxCards;
  }
  if (std::string p = demo_access_problem(access); !p.empty()) {
    io.err << "irvtool demo: " << p << "\n";
    return 2;
  }
  // A new folder for the trial database is made here; an existing one must not hold tables yet.
  std::error_code ec;
  std::filesystem::create_directories(fs_path(dir), ec);
  if (ec || !std::filesystem::is_directory(fs_path(dir), ec)) {
    io.err << "irvtool demo: nie można utworzyć folderu " << dir << "\n";
    return 1;
  }
  const int rc = with_months ? fill_months(dir, cards, static_cast<int>(months), io) : fill_plain(dir, cards, io);
  if (rc != 0) return rc;
  if (Status s = make_demo_access(dir, access, io); !s.ok()) return fail(io, s);
  return 0;
}

const bool registered = register_command(
    {"demo", "KATALOG --cards N [--months M] [--user LOGIN] [--password HASŁO] [--start KATALOG_STARTOWY]",
     "Tworzy nową bazę z N przykładowymi kartami środków trwałych, z --months M prowadzoną przez M "
     "miesięcy (do prób i pomiarów)",
     &run_demo});

}  // namespace
}  // namespace irv::tools
