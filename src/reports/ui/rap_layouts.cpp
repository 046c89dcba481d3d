/*
 * Describes eight report printouts as data: columns, grouping, captions and totals. Three
 * builders, one for each kind of table, take a name and a group, and the public functions bind
 * them to departments or classes. A lookup by name goes through kLayouts, calls the matching
 * function and builds the layout afresh each time; names not found there are passed on to the
 * general catalogue.
 */
#include "reports/ui/rap_layouts.h"

#include <string>
#include <utility>

#include "ui/report_layouts.h"

namespace irv::report {
namespace {

// The group breaks on the code field "dzial" and takes its description from "dzial_opis", so the
// rows need both fields; by_krst() does the same with the class.
Group by_dzial() { return Group{"dzial", "Dział: ", "dzial_opis", "Razem dział", false}; }
Group by_krst() { return Group{"krst", "Kod KRST: ", "krst_opis", "Razem KRST", false}; }

// The column widths add up to 277, so a new column has to take its width from the others to keep
// that total. Only the three money columns are summed; the rate is a plain number, as a total of
// rates would mean nothing.
TableLayout dr_ki(std::string name, Group g) {
  TableLayout l;
  l.name = std::move(name);
  l.title = "Księga inwentarzowa środków trwałych";
  l.orientation = Orientation::landscape;
  l.font_pt = 7.5;
  l.columns = {
      col::number("pozycja", "Poz.", 11),
      col::text("numer", "Numer inwent.", 22),
      col::text("nazwa", "Nazwa", 50),
      col::text("krst", "Kod KRST", 19),
      col::date("z_dnia", "Data przyjęcia", 18),
      col::text("podstawa1", "Dokument przyjęcia", 28),
      col::number("stawka", "Stawka %", 12),
      col::money("wart_pocz", "Wartość początkowa", 25).sum(),
      col::money("wart_ewid", "Wartość podl. umorzeniu", 25).sum(),
      col::money("wart_poz", "Pozostało do umorzenia", 25).sum(),
      col::date("do_dnia", "Data wycofania", 18),
      col::text("podstawa3", "Dokument wycofania", 24),
  };
  l.group = std::move(g);
  l.totals_caption = "Razem księga";
  return l;
}

// All six money columns are summed, for the group and for "Razem kartoteka". The widths add up to
// 275, close to the other landscape tables.
TableLayout stan_kr(std::string name, Group g) {
  TableLayout l;
  l.name = std::move(name);
  l.title = "Stan kartoteki umorzeń";
  l.orientation = Orientation::landscape;
  l.font_pt = 7.5;
  l.columns = {
      col::number("pozycja", "Poz.", 11),
      col::text("numer", "Numer inwent.", 22),
      col::text("nazwa", "Nazwa", 52),
      col::text("krst", "Kod KRST", 19),
      col::number("stawka", "Stawka %", 12),
      col::money("wartosc_bo", "Wartość BO", 24).sum(),
      col::money("z_wartosc", "Zmiany wartości", 22).sum(),
      col::money("umorz_bo", "Umorzenie BO", 24).sum(),
      col::money("umorz", "Umorzenie roku", 24).sum(),
      col::money("umorz_nk", "w tym nkoszt.", 22).sum(),
      col::money("umorz_razem", "Umorzenie razem", 25).sum(),
      col::date("do_dnia", "Data wycofania", 18),
  };
  l.group = std::move(g);
  l.totals_caption = "Razem kartoteka";
  return l;
}

// Twelve month columns and the year's total, from a realised or a planned list.
TableLayout months(std::string name, std::string title, Group g, const char* prefix) {
  TableLayout l;
  l.name = std::move(name);
  l.title = std::move(title);
  l.orientation = Orientation::landscape;
  l.paper = Paper::a4;
  l.font_pt = 6.5;
  l.columns = {
      col::number("pozycja", "Poz.", 10),
      col::text("nazwa", "Nazwa", 38),
      col::text("numer", "Numer", 17),
  };
  static const char* const kMonths[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
  for (int m = 1; m <= 12; ++m) {
    std::string field = prefix;
    // The month is padded to two digits to match the row's field names: with prefix "kwota_",
    // month 3 gives "kwota_03" under the heading "III" and month 11 gives "kwota_11" under "XI".
    field += (m < 10 ? "0" : "") + std::to_string(m);
    l.columns.push_back(col::money(field, kMonths[m - 1], 16).sum());
  }
  // The year's total is a field of the row, not a sum made here from the twelve columns.
  l.columns.push_back(col::money("razem", "Razem rok", 19).sum());
  l.group = std::move(g);
  l.totals_caption = "Razem";
  return l;
}

struct Entry {
  std::string_view name;
  TableLayout (*make)();
};
// Each name is written twice, here and in the function it points to, and the two must agree: the
// lookup uses this one, while the layout carries the other.
const Entry kLayouts[] = {
    {"dr_ki1", dr_ki1}, {"dr_ki2", dr_ki2}, {"stan_kr1", stan_kr1}, {"stan_kr2", stan_kr2},
    {"dr_um1", dr_um1}, {"dr_um2", dr_um2}, {"plan_am1", plan_am1}, {"plan_am2", plan_am2},
};

}  // namespace

TableLayout dr_ki1() { return dr_ki("dr_ki1", by_dzial()); }
TableLayout dr_ki2() { return dr_ki("dr_ki2", by_krst()); }
TableLayout stan_kr1() { return stan_kr("stan_kr1", by_dzial()); }
TableLayout stan_kr2() { return stan_kr("stan_kr2", by_krst()); }
TableLayout dr_um1() { return months("dr_um1", "Amortyzacja", by_dzial(), "kwota_"); }
TableLayout dr_um2() { return months("dr_um2", "Amortyzacja", by_krst(), "kwota_"); }
// The title is passed through unchanged, so the {rok} mark is still in the layout that
// find_rap_layout() returns.
TableLayout plan_am1() { return months("plan_am1", "Plan amortyzacji na rok {rok}", by_dzial(), "kwota_"); }
TableLayout plan_am2() { return months("plan_am2", "Plan amortyzacji na rok {rok}", by_krst(), "kwota_"); }

// The match is exact, capitals included. The window's own names are tried first, so they would
// hide a catalogue layout of the same name.
std::optional<Layout> find_rap_layout(std::string_view name) {
  for (const Entry& e : kLayouts)
    if (e.name == name) return Layout(e.make());
  return find_layout(name);
}

// The views point at string literals, so they stay valid for the whole run of the program.
std::vector<std::string_view> rap_layout_names() {
  std::vector<std::string_view> out;
  for (const Entry& e : kLayouts) out.push_back(e.name);
  return out;
}

}  // namespace irv::report
