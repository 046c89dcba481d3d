/*
 * Turns the month's rows into an .xls workbook. export_month_xls adds the extension and words the
 * outcome, write_month_xls does the writing, and month_export_rows builds the list in the column
 * order that month_export_columns fixes for both the list and the workbook.
 */
#include "reports/month_export.h"

#include "common/codepage.h"
#include "common/helpers.h"
#include "output/xls_writer.h"

namespace irv {

const std::vector<std::string>& month_export_columns() {
  static const std::vector<std::string> columns = {"pozycja", "nazwa",  "krst",     "producent", "rok_prod",
                                                   "opis_1",  "opis_2", "numer",    "konto",     "dzial",
                                                   "stawka",  "umorz",  "umorz_nk", "umorzenie", "umorzenie2"};
  return columns;
}

std::string month_exported_message(const std::string& export_path) {
  return "Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: " + trim(export_path);
}

std::string month_export_path(const std::string& folder, const ProgramState& st) {
  return fun_pth(folder) + export_file_stem(st);
}

RowList month_export_rows(std::span<const DkRow> rows) {
  RowList list(month_export_columns());
  for (const DkRow& r : rows) {
    // The cells go in by position, so their order must follow month_export_columns: the twelfth
    // value, r.umorz, lands under umorz. A column added there needs its value here at the same
    // place.
    list.add_row({cell_int(r.pozycja), cell_text(r.nazwa), cell_text(r.krst), cell_text(r.producent),
                  cell_int(r.rok_prod), cell_text(r.opis_1), cell_text(r.opis_2), cell_text(r.numer),
                  cell_text(r.konto), cell_text(r.dzial), r.stawka, r.umorz, r.umorz_nk, r.umorzenie, r.umorzenie2});
  }
  return list;
}

Status write_month_xls(const std::string& file, std::span<const DkRow> rows) {
  return write_xls(file, month_export_rows(rows), month_export_columns());
}

Status export_month_xls(const std::string& export_path, std::span<const DkRow> rows, std::string& message) {
  const std::string file = trim(export_path) + ".xls";
  Status s = write_month_xls(file, rows);
  if (s.ok()) {
    // The success message names the path without .xls, the failure message the full file name.
    message = month_exported_message(export_path);
  } else {
    message = "Nie udało się zapisać pliku " + file + ": " + s.detail();
  }
  return s;
}

}  // namespace irv
