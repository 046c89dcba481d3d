/*
 * Builds two landscape table layouts from one shared set of columns; they differ in name, title
 * and the field that groups the rows.
 */
#include "ui/nal_layouts.h"

#include <utility>

namespace irv::report {
namespace {

TableLayout nal_mies(std::string name, std::string title, Group group) {
  TableLayout l;
  l.name = std::move(name);
  l.title = std::move(title);
  l.orientation = Orientation::landscape;
  // Both printouts use these columns, so a change here alters both. The widths add up to 262, and
  // the two write-off columns are the ones summed.
  l.columns = {
      col::number("pozycja", "Pozycja", 14),
      col::text("nazwa", "Nazwa", 51),
      col::text("krst", "Kod KRST", 22),
      col::joined({"opis_1", "opis_2"}, "Opis", 45),
      col::text("numer", "Numer", 24),
      col::text("dzial", "Dział", 12),
      col::text("konto", "Konto ULM", 30),  // "070-0000-000001" whole
      col::number("stawka", "Proc.", 12),
      col::money("umorzenie", "Umorz.", 26).sum(),
      col::money("umorzenie2", "Umorz.nk.", 26).sum(),
  };
  l.group = std::move(group);
  l.totals_caption = "Razem naliczenia";
  return l;
}

}  // namespace

TableLayout nal_mies1() {
  return nal_mies("nal_mies1", "Naliczenia miesięczne - wg działów",
                  Group{"dzial", "Dział: ", "", "Razem dział", false});
}

// Groups on krst, so rows must arrive sorted by it, or one class would be split into several
// groups.
TableLayout nal_mies2() {
  return nal_mies("nal_mies2", "Naliczenia miesięczne - wg klasyfikacji KRST",
                  Group{"krst", "Kod KRST: ", "", "Razem KRST", false});
}

}  // namespace irv::report
