// The employee register window `get_prac` ("Kartoteka pracowników"): the list of PRAC with its
// search, the detail fields on three pages (the third present and disabled), the modes browsing,
// new and correcting with "Nowy", "Edycja", "Zapisz" and "Usuń" for users holding A or D, "<" and
// ">", "drukuj listę", and "OK" (or a double click) that leaves the employee's code in
// `glob_ktr`. The changes go to the register service (lending/employee_register.h).
#pragma once

#include <QDialog>

#include <array>
#include <cstddef>

#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "lending/employee_register.h"
#include "ui/report_print.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTableView;

namespace irv {

class PracModel;

class GetPrac : public QDialog {
  Q_OBJECT
 public:
  // The detail fields, each named after its PRAC field: above the list, then the pages
  // "Informacje i telefony" and "Ważne daty".
  enum class Field {
    kod,
    imie,
    nazwisko,
    stanowisko,
    nazwa,
    grupa,
    dzial,
    inf_dod,
    kod_poczt,
    miasto,
    adres,
    telefon,
    komorka,
    email,
    data_zat,
    data_zwol,
    last_bad,
    next_bad,
    data_ur,
    count
  };
  // The row of buttons under the list, left to right.
  enum class Button { previous, next, new_employee, edit, save, archive, print, ok, end, count };

  // `typ` 1: modal. REQUIRES: the arguments outlive the window.
  GetPrac(int typ, data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent = nullptr,
          report::PrintOptions print_options = {});
  ~GetPrac() override;

  // The named operations.
  void build_grid();  // the list, standing on the current employee
  void reload();      // the detail fields of the current employee, or emptied in the new mode
  void set_mode(lending::EmployeeRegister::Mode m);
  void update_buttons();

  // The buttons' actions, also driven by tests.
  void new_employee();
  void edit_employee();
  void save();
  void toggle_archive();
  void previous();
  void next();
  void print();
  void choose();  // "OK", double click
  void search(const QString& text);

  lending::EmployeeRegister& service() { return reg_; }
  PracModel* model() const { return model_; }
  QTableView* view() const { return view_; }
  QLineEdit* search_field() const { return search_; }
  QLineEdit* field(Field f) const { return fields_[static_cast<std::size_t>(f)]; }
  QTabWidget* pages() const { return pages_; }
  QPushButton* button(Button b) const { return buttons_[static_cast<std::size_t>(b)]; }
  const std::string& last_pdf() const { return last_pdf_; }

 protected:
  bool event(QEvent* e) override;

 private:
  // The builders, one per part of the window.
  QGridLayout* build_top_line();
  QTabWidget* build_pages();
  QLayout* build_list();
  QHBoxLayout* build_buttons();
  void connect_signals();

  void row_changed(const QModelIndex& now);
  lending::Employee typed() const;
  bool typed_dates_valid();
  // Makes the field `f` as its description says (name, most characters, mask).
  QLineEdit* make_field(Field f, QWidget* parent);

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  lending::EmployeeRegister reg_;
  report::PrintOptions print_options_;
  bool loading_ = false;
  std::string last_pdf_;

  PracModel* model_;
  QTableView* view_;
  QLineEdit* search_;
  QTabWidget* pages_;
  std::array<QLineEdit*, static_cast<std::size_t>(Field::count)> fields_{};
  std::array<QPushButton*, static_cast<std::size_t>(Button::count)> buttons_{};
};

// Opens the register window (`typ` 1: modally) over `parent`. While PRAC is not open it says so
// and opens nothing. The chosen code is left in st.glob_ktr, which stays as it was when the
// window is closed without a choice.
void get_prac(int typ, data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent = nullptr);

}  // namespace irv
