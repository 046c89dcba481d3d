// The classification dictionary window ("Klasyfikacja rodzajowa środków trwałych"): the KRST
// entries in a grid, the current entry's data on the first page, the cards of its class on the
// second. Browse mode (empty argument) or selection mode, in which the chosen code is returned.
#pragma once

#include <QDialog>

#include <string>

#include "common/prompts.h"
#include "common/program_state.h"
#include "data/table_access.h"
#include "register/krst_dict.h"

class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;

namespace irv {

class RowsModel;

class GetKrst : public QDialog {
  Q_OBJECT
 public:
  GetKrst(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const std::string& arg,
          QWidget* parent = nullptr);

  bool selection() const { return selection_; }
  char mode() const { return mode_; }
  // The code the window answers: set when an entry was chosen in selection mode.
  const std::string& result() const { return result_; }

  // The named operations, also used by tests.
  void build_grid();
  void load_entry();
  void set_mode(char m);
  void save();
  void choose();
  void delete_row(int row);
  void sort_by_header(int section);

  QTableView* grid() const { return grid_; }
  QTableView* card_grid() const { return cards_; }
  RowsModel* grid_model() const { return model_; }
  RowsModel* card_model() const { return card_model_; }
  QTabWidget* pages() const { return pages_; }
  QLineEdit* code_field() const { return code_; }
  QLineEdit* name_field() const { return name_; }
  QLineEdit* rate_field() const { return rate_; }
  QLineEdit* index_field() const { return index_; }
  QLineEdit* account_field(int i) const { return accounts_[i]; }
  QPushButton* new_button() const { return new_; }
  QPushButton* correct_button() const { return correct_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* end_button() const { return end_; }

  void done(int r) override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void current_changed();

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  reg::KrstDict dict_;
  bool selection_;
  char mode_ = 'S';
  std::string result_;
  bool building_ = false;

  QTableView* grid_;
  RowsModel* model_;
  QTabWidget* pages_;
  QLineEdit* code_;
  QLineEdit* name_;
  QLineEdit* rate_;
  QLineEdit* index_;
  QLineEdit* accounts_[3];
  QPushButton* new_;
  QPushButton* correct_;
  QPushButton* save_;
  QPushButton* ok_;
  QPushButton* end_;
  QTableView* cards_;
  RowsModel* card_model_;
};

// Opens the window modally; answers the chosen code, which is also left in `glob_dz` (empty when
// the window was closed without a choice).
std::string get_krst(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const std::string& arg,
                     QWidget* parent = nullptr);

}  // namespace irv
