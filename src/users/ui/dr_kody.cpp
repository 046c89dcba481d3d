#include "users/ui/dr_kody.h"

#include "common/codepage.h"
#include "common/program_state.h"

namespace irv {

report::TableLayout dr_kody() {
  report::TableLayout l;
  l.name = "dr_kody";
  l.title = "Lista użytkowników systemu {opis_sys}";
  l.orientation = report::Orientation::landscape;
  l.columns = {
      report::col::text("kod", "Login", 16),
      report::col::text("imie", "Imię", 30),
      report::col::text("nazwisko", "Nazwisko", 60),
      report::col::text("acc_mod", "Uprawnienia", 36),
      report::col::text("folder", "Folder bazowy", 80),
      report::col::text("log_in", "Ostatnie logowanie", 38),
  };
  l.totals = false;
  return l;
}

RowList dr_kody_rows(const std::vector<UserRow>& users) {
  RowList rows{"kod", "imie", "nazwisko", "acc_mod", "folder", "log_in"};
  for (const UserRow& u : users)
    rows.add_row({cell_text(trim(u.kod)), cell_text(trim(u.imie)), cell_text(u.nazwisko), cell_text(trim(u.acc_mod)),
                  cell_text(trim(u.folder)), cell_text(u.log_in.to_text())});
  return rows;
}

Status print_dr_kody(const std::vector<UserRow>& users, std::string opis_sys, const std::string& company,
                     QWidget* parent, const report::PrintOptions& options, std::string* pdf_path) {
  // Blanks count as empty too; the title's `{opis_sys}` then gets `glob_sys`.
  if (trim(opis_sys).empty()) opis_sys = glob_sys;
  report::ReportValues values;
  values.company = company;
  values.values["opis_sys"] = opis_sys;
  // A named local, so that it lasts until `print_report` has returned.
  const report::WorkingFolderGuard keep_folder;
  return report::print_report(dr_kody(), dr_kody_rows(users), values, parent, options, pdf_path);
}

}  // namespace irv
