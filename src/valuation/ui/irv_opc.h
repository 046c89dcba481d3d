// The working-parameters window ("Parametry pracy systemu IRV"): the working month and year, the
// folder and kind of the employee register, and the year reset that takes the register back to
// the opening balance of the working year.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"

class QButtonGroup;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace irv {

class IrvOpc : public QDialog {
  Q_OBJECT
 public:
  // Loads MIESIAC.MEM and WYP.MEM of the working folder into `st` and shows them.
  IrvOpc(data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent = nullptr);

  // The buttons' actions, also driven by tests.
  void save();
  void reset_year();
  // True after the year reset has run (the window then closes).
  bool year_was_reset() const { return reset_done_; }

  QTabWidget* pages() const { return pages_; }
  QLineEdit* year_field() const { return year_; }
  QLineEdit* month_field() const { return month_; }
  QLineEdit* folder_field() const { return folder_; }
  QLabel* folder_state() const { return folder_state_; }
  QRadioButton* kind_option(int i) const { return kinds_[i]; }  // 0 HEB, 1 PAQ, 2 KRX
  QPushButton* save_button() const { return save_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* reset_button() const { return reset_; }

 private:
  // The parts of the window, made in its reading order; the pages answer the first page.
  QWidget* build_pages();
  void build_parameters(QWidget* page);
  QLayout* build_buttons();
  void connect_signals();

  void folder_changed();
  // A folder named without a personnel database in it: the user is asked whether to create an
  // empty one of the chosen type there.
  void offer_employee_db();
  std::string chosen_kind() const;

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  bool reset_done_ = false;

  QTabWidget* pages_;
  QLineEdit* year_;
  QLineEdit* month_;
  QLineEdit* folder_;
  QLabel* folder_state_;
  QButtonGroup* kind_group_;
  QRadioButton* kinds_[3];
  QPushButton* save_;
  QPushButton* cancel_;
  QPushButton* reset_;
};

// "ok" when the file PRAC.DBF (any letter case) lies in the folder, "brak" otherwise.
std::string prac_dbf_state(const std::string& folder);

// The main window's "Opcje": opens the window modally over `parent`; when it has closed calls
// `on_closed` when given. Answers whether the year was reset (the main window then goes back to
// its first card). REQUIRES: the tables open in `ta` (the main window's open_all).
bool irv_opc(data::TableAccess& ta, ProgramState& st, Prompts& prompts, QWidget* parent,
             const std::function<void()>& on_closed);

}  // namespace irv
