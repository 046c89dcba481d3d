/*
 * Prints the size and totals already held in the run's list, one caption and amount to a line.
 * Nothing is summed here, so the figures are only as current as `list.totals` when the caller
 * passes it in.
 */
#include "tools/run_totals.h"

#include "common/format.h"

namespace irv::tools {

void print_run_totals(Io& io, const DkList& list) {
  const DepreciationTotals& z = list.totals;
  io.out << "Pozycji na liście: " << list.size() << "\n"
         << "Stan począt.roku: " << format_amount(z.stan_pocz_roku, Unit::zl) << "\n"
         << "Umorzenia od początku roku - przed naliczeniami: " << format_amount(z.umorz_przed, Unit::zl) << "\n"
         << "Umorzenia od początku roku - po naliczeniu: " << format_amount(z.umorz_po, Unit::zl) << "\n"
         << "Wartość ewidencyjna - przed naliczeniami: " << format_amount(z.wartosc_przed, Unit::zl) << "\n"
         << "Wartość ewidencyjna - po naliczeniu: " << format_amount(z.wartosc_po, Unit::zl) << "\n"
         << "Naliczenia bieżące: " << format_amount(z.naliczenia, Unit::zl) << "\n";
}

}  // namespace irv::tools
