// The department dictionary window ("Działy / Komórki"): the departments in a grid, the short
// name and the current department's data on the first page, the cards assigned to it on the
// second. Browse mode (empty argument) or selection mode, in which the chosen code is returned.
#pragma once

#include <QDialog>

#include <string>

#include "common/clock.h"
#include "common/prompts.h"
#include "common/program_state.h"
#include "data/table_access.h"
#include "register/dzialy_dict.h"

class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;

namespace irv {

class RowsModel;

class GetDzi : public QDialog {
  Q_OBJECT
 public:
  GetDzi(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
         const std::string& arg, QWidget* parent = nullptr);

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
  QLineEdit* short_name_field() const { return short_; }
  QLineEdit* name_line(int i) const { return lines_[i]; }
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
  reg::DzialyDict dict_;
  bool selection_;
  char mode_ = 'S';
  std::string result_;
  bool building_ = false;
  std::uint32_t current_ = 0;  // record of the department on the page

  QTableView* grid_;
  RowsModel* model_;
  QTabWidget* pages_;
  QLineEdit* code_;
  QLineEdit* short_;
  QLineEdit* lines_[2];
  QLineEdit* accounts_[2];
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
std::string get_dzi(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                    const std::string& arg, QWidget* parent = nullptr);

}  // namespace irv
