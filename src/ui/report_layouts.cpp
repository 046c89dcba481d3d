/*
 * Builds one sample table layout and looks up layouts by name. find_layout searches the static
 * table and calls the matching entry's function, so each lookup returns a newly built layout that
 * the caller owns and may change.
 */
#include "ui/report_layouts.h"

#include <algorithm>
#include <iterator>

#include "ui/nal_layouts.h"

namespace irv::report {

TableLayout lista_wzor() {
  TableLayout l;
  l.name = "lista_wzor";
  l.title = "Wykaz środków trwałych";
  l.orientation = Orientation::landscape;
  l.columns = {
      col::number("pozycja", "Poz.", 14),
      col::text("numer", "Numer inwent.", 28),
      col::text("nazwa", "Nazwa", 70),
      col::text("krst", "Kod KRST", 24),
      col::joined({"opis_1", "opis_2"}, "Opis", 55),
      col::date("z_dnia", "Data przyjęcia", 22),
      col::money("wart_pocz", "Wartość początkowa", 32).sum(),
      col::money("umorz", "Umorzenie", 30).sum(),
  };
  // Subtotals follow changes of "dzial", so rows must arrive sorted by it. The column widths above
  // add up to 275 mm, exactly landscape A4 less its 12 and 10 mm side margins.
  l.group = Group{"dzial", "Dział: ", "dzial_opis", "Razem dział", false};
  l.totals_caption = "Razem wszystkie działy";
  return l;
}

namespace {

// The pointer takes lambdas without captures, so nothing is built until a name matches.
struct Entry {
  std::string_view name;
  Layout (*make)();
};

// One line per report layout.
const Entry kCatalogue[] = {
    {"lista_wzor", [] { return Layout(lista_wzor()); }},
    {"nal_mies1", [] { return Layout(nal_mies1()); }},
    {"nal_mies2", [] { return Layout(nal_mies2()); }},
};

}  // namespace

std::optional<Layout> find_layout(std::string_view name) {
  for (const auto& e : kCatalogue) {
    if (e.name == name) return e.make();
  }
  return std::nullopt;
}

std::vector<std::string_view> layout_names() {
  std::vector<std::string_view> names;
  std::transform(std::begin(kCatalogue), std::end(kCatalogue), std::back_inserter(names),
                 [](const Entry& e) { return e.name; });
  return names;
}

}  // namespace irv::report
