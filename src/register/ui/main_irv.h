// The main register window "Ewidencja środków trwałych - ...": the card grid over BAZA, the detail
// panel of the current card with its correction mode, the card's history and write-offs, and the
// buttons that lead to every other register function. Windows of other parts that open from here
// are reached through MainIrvLinks, which the program fills as they exist; a link left empty
// leaves its button disabled with a tooltip that says what it will open.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "register/main_register.h"
#include "valuation/card.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace irv {

class CardGridModel;
class RowsModel;

// The windows of other parts. Each works on BAZA's current card unless it takes arguments.
struct MainIrvLinks {
  std::function<void(int pozycja, std::uint32_t rekord)> old_srt{};  // card window
  std::function<void(int pozycja, const std::string& mode)> dok_wyp{};  // "W" issue, "Z" return
  std::function<void()> irv_licz{};  // monthly run (prepares its working list DK itself)
  std::function<void()> dok_zw{};
  std::function<void()> dok_wz{};
  std::function<void()> irv_opc{};
  std::function<void()> irv_rap{};
  std::function<void()> irv_wyp{};
  // Reprint of one history record of the card (the printout chosen by the record's kind).
  std::function<void(const OperationRecord& row, const Card& card)> reprint{};
  // "Nowy środek trwały"; empty: the window's own new_srt.
  std::function<void()> new_srt{};
  // Opening a linked file in its program; empty: QDesktopServices::openUrl.
  std::function<void(const std::string& path)> open_file{};
  // The file dialog of the invoice link; empty: QFileDialog. Answers the chosen path or "".
  std::function<std::string()> choose_file{};
  // Opens a dictionary in selection (arg "1") or browse mode (arg ""), answering the code;
  // empty: get_krst / get_dzi.
  std::function<std::string(const std::string& arg)> krst_dict{};
  std::function<std::string(const std::string& arg)> dzial_dict{};
};

class MainIrv : public QWidget, public MainWindowHandle {
  Q_OBJECT
 public:
  // REQUIRES: the tables opened (open_all).
  MainIrv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
          MainIrvLinks links = {}, QWidget* parent = nullptr);
  ~MainIrv() override;

  void focus_end_button() override;

  // The named operations.
  void build_grid();        // ends with a reload
  void reload();            // the current card into the panel, history and write-offs
  void set_mode(char m);
  void update_history_buttons();
  void show_month();
  // Makes the record the grid's current row (and BAZA's current card).
  void go_to_card(std::uint32_t rekord);

  // The actions of the buttons.
  void next_sort();
  void sort_by_header(int section);
  void start_correction();
  void save_correction();
  void delete_card();
  void delete_history();
  void reprint();
  void monthly_run();
  void invoice_click();
  void invoice_right_click();
  void choose_krst();
  void choose_dzial();
  void open_card();
  void search(const QString& text);
  void end_work();

  char mode() const { return mode_; }
  const reg::CardPanel& panel() const { return panel_; }
  CardGridModel* grid_model() const { return model_; }
  QTableView* grid() const { return grid_; }
  QTableView* history_grid() const { return history_; }
  QTableView* write_off_grid() const { return write_offs_; }
  RowsModel* history_model() const { return history_model_; }
  RowsModel* write_off_model() const { return write_off_model_; }
  QLabel* sort_label() const { return sort_label_; }
  QLabel* month_label() const { return month_label_; }
  QLabel* user_label() const { return user_label_; }
  QLabel* value_total_label() const { return value_total_; }
  QLabel* write_off_total_label() const { return write_off_total_; }
  QLabel* value_label(const std::string& name) const;
  QLineEdit* field(const std::string& name) const;
  QPushButton* button(const std::string& caption) const;
  QPushButton* print_button() const { return print_; }
  QPushButton* invoice_button() const { return invoice_; }
  QLineEdit* search_field() const { return search_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QPushButton* add_button(const char* caption, const char* missing_tooltip, bool linked,
                          std::function<void()> action);
  void fill_panel();
  void current_row_changed();
  std::uint32_t current_recno() const;
  // Runs another window on the current card and comes back to `keep` (0: the current card).
  void after_window(std::uint32_t keep);
  std::string invoice_path() const;

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  const Clock& clock_;
  ProgramEnd& end_;
  MainIrvLinks links_;
  reg::MainRegister reg_;
  reg::CardPanel panel_;
  char mode_ = 'S';
  bool loading_ = false;

  CardGridModel* model_;
  QTableView* grid_;
  RowsModel* history_model_;
  RowsModel* write_off_model_;
  QTableView* history_;
  QTableView* write_offs_;
  QLabel* sort_label_;
  QLabel* month_label_;
  QLabel* user_label_;
  QLabel* value_total_;
  QLabel* write_off_total_;
  QLineEdit* search_;
  QPushButton* print_ = nullptr;
  QPushButton* delete_history_ = nullptr;
  QPushButton* invoice_ = nullptr;
  QPushButton* krst_q_ = nullptr;
  QPushButton* dzial_q_ = nullptr;
  QPushButton* end_button_ = nullptr;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QLabel*> values_;
  std::map<std::string, QPushButton*> buttons_;
  std::map<std::string, QWidget*> withdrawn_widgets_;
};

// Opens all tables and shows the main register window, modeless; the window is stored in
// `st.main_obj` while it is open and deletes itself when closed.
MainIrv* open_main_irv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock,
                       ProgramEnd& end, QWidget* parent = nullptr, MainIrvLinks links = {});

}  // namespace irv
