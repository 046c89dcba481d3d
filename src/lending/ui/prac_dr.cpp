/*
 * Turns employees into a printed table in three steps: prac_dr describes the columns, prac_dr_rows
 * makes one row per employee, and print_prac_dr passes both to the report engine. The rows keep
 * the order of the vector, so sorting is up to the caller.
 */
#include "lending/ui/prac_dr.h"

#include "common/codepage.h"

namespace irv {

report::TableLayout prac_dr() {
  report::TableLayout l;
  l.name = "prac_dr";
  l.title = "Kartoteka pracowników";
  l.orientation = report::Orientation::landscape;
  // These names are the same as the field names in prac_dr_rows; change both together.
  l.columns = {
      report::col::text("dzial", "Dział", 18),
      report::col::number("kod", "Kod", 14),
      report::col::text("nazwisko", "Nazwisko", 50),
      report::col::text("imie", "Imię", 30),
      report::col::text("stanowisko", "Stanowisko", 50),
      report::col::text("grupa", "Grupa", 12),
      report::col::text("telefon", "Telefon", 34),
      report::col::date("data_zat", "Data zatrudnienia", 24),
      report::col::text("stan", "Uwagi", 20),
  };
  l.totals = false;
  return l;
}

RowList prac_dr_rows(const std::vector<lending::Employee>& employees) {
  RowList rows{"dzial", "kod", "nazwisko", "imie", "stanowisko", "grupa", "telefon", "data_zat", "stan"};
  // Cells go in by position, so their order must follow the nine names above.
  for (const lending::Employee& e : employees)
    rows.add_row({cell_text(trim(e.dzial)), cell_int(e.kod), cell_text(trim(e.nazwisko)), cell_text(trim(e.imie)),
                  cell_text(trim(e.stanowisko)), cell_text(trim(e.grupa)), cell_text(trim(e.telefon)), Cell(e.data_zat),
                  cell_text(e.archived() ? "archiwum" : "")});
  return rows;
}

Status print_prac_dr(const std::vector<lending::Employee>& employees, const std::string& company, QWidget* parent,
                     const report::PrintOptions& options, std::string* pdf_path) {
  report::ReportValues values;
  values.company = company;
  // Its destructor does the restoring, so it has to stay a named local that outlives the
  // print_report call.
  const report::WorkingFolderGuard keep_folder;
  return report::print_report(prac_dr(), prac_dr_rows(employees), values, parent, options, pdf_path);
}

}  // namespace irv
