// The main register window "Ewidencja środków trwałych - ...": the card grid over BAZA, the detail
// panel of the current card with its correction mode, the card's history and write-offs, and the
// buttons that lead to every other register function. Windows of other parts that open from here
// are reached through MainIrvLinks, which the program fills as they exist; a link left empty
// leaves its button disabled with a tooltip that says what it will open.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "register/main_register.h"
#include "valuation/card.h"

class QLabel;
class QRect;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableView;

namespace irv {

class CardGridModel;
class RowsModel;

// The windows of other parts. Each that works on a card is given the card the window shows: a
// card window puts BAZA on its own card whenever it is activated.
struct MainIrvLinks {
  // The card window; empty: the window's own old_srt.
  std::function<void(int pozycja, std::uint32_t rekord)> old_srt{};
  // The employee's name by code for the card window and for the holder of a card that is out
  // shown in the panel; empty: no name is shown.
  std::function<std::string(int kod)> employee_name{};
  std::function<void(int pozycja, const std::string& mode)> dok_wyp{};  // "W" issue, "Z" return
  std::function<void()> irv_licz{};  // monthly run (prepares its working list DK itself)
  // The documents ZW and WZ of the card of record `rekord`; empty: the window's own dok_zw / dok_wz.
  std::function<void(std::uint32_t rekord)> dok_zw{};
  std::function<void(std::uint32_t rekord)> dok_wz{};
  // The working parameters; answers whether the year was reset (the window then shows the first card).
  std::function<bool()> irv_opc{};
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
  // The window's widgets by what they are for; a test or a builder names them, never by caption.
  enum class Field {
    nazwa,
    opis_1,
    opis_2,
    numer,
    producent,
    rok_prod,
    krst,
    konto,
    dzial,
    stawka,
    status,
    kat_1,
    kat_2,
    uwagi_1,
    uwagi_2,
    count
  };
  enum class Value {
    pozycja,
    krst_opis,
    dzial_opis,
    w_ewidencji_od,
    umorzenia_od,
    wycofano,
    podstawa3,
    wart_pocz,
    z_dnia,
    podstawa1,
    wart_pdum,
    wartosc_bo,
    wart_pd_bo,
    umorz_bo,
    z_wartosc,
    z_wart_pd,
    z_umorz,
    umorz,
    wart_umpo,
    pozostalo,
    count
  };
  enum class Button {
    sort,
    new_card,
    correction,
    save,
    delete_card,
    monthly_run,
    value_change,
    withdrawal,
    departments,
    rates,
    options,
    reports,
    lending,
    invoice,
    end,
    print,
    delete_history,
    krst_q,
    dzial_q,
    count
  };

  // REQUIRES: the tables opened (open_all).
  MainIrv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
          MainIrvLinks links = {}, QWidget* parent = nullptr);
  ~MainIrv() override;

  void focus_end_button() override;
  bool prepare_end() override;
  // The window's size and place for a screen whose free area is `available`: as wide and tall as
  // it would like, within that area. The window opens so on its own screen.
  void fit_to(const QRect& available);

  // The named operations.
  void build_grid();  // ends with a reload
  void reload();      // the current card into the panel, history and write-offs
  void set_mode(char m);
  void update_history_buttons();
  void show_month();
  // Makes the record the grid's current row (and BAZA's current card).
  void go_to_card(std::uint32_t rekord);
  // After a write or another window: BAZA back in the grid's order, the grid read again, and the
  // record (0: the first card) current.
  void refresh_grid(std::uint32_t rekord);

  // The actions of the buttons.
  void next_sort();
  void sort_by_header(int section);
  void new_card();
  void start_correction();
  void save_correction();
  void delete_card();
  void delete_history();
  void reprint();
  void monthly_run();
  void value_change();
  void withdrawal();
  void departments();
  void rates();
  void options();
  void reports();
  void lending();
  void invoice_click();
  void invoice_right_click();
  void choose_krst();
  void choose_dzial();
  void open_card();
  void lend_or_return(int row);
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
  // "Wydany 2024.03.10: 7 Jan Kowalski" for a card that is out; hidden otherwise.
  QLabel* holder_label() const { return holder_; }
  QLabel* value_total_label() const { return value_total_; }
  QLabel* write_off_total_label() const { return write_off_total_; }
  QLabel* value_label(Value v) const { return values_[static_cast<std::size_t>(v)]; }
  QLineEdit* field(Field f) const { return fields_[static_cast<std::size_t>(f)]; }
  QPushButton* button(Button b) const { return buttons_[static_cast<std::size_t>(b)]; }
  QPushButton* print_button() const { return button(Button::print); }
  QPushButton* invoice_button() const { return button(Button::invoice); }
  QLineEdit* search_field() const { return search_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The builders, top to bottom.
  QLayout* build_top_line();
  void build_card_grid();
  QWidget* build_panel();
  QWidget* build_values();
  QLayout* build_lists();
  QLayout* build_buttons();
  void connect_signals();

  QLineEdit*& field_slot(Field f) { return fields_[static_cast<std::size_t>(f)]; }
  QLabel*& value_slot(Value v) { return values_[static_cast<std::size_t>(v)]; }
  QPushButton* make_button(Button b, const char* caption, QWidget* parent);
  void fill_panel();
  void current_row_changed();
  // The grid's current row back on the card the panel shows, without a reload.
  void back_to_shown_card();
  // In a correction with values typed and not saved: true once the user agrees to drop them (the
  // card is then reloaded); false keeps the correction as it is. Always true otherwise.
  bool may_leave_correction();
  bool correction_typed() const;
  // Closes the card windows opened from here before the tables close under them; false when one
  // stays open.
  bool close_card_windows();
  std::uint32_t current_recno() const;
  // The record of the card the panel shows (0: none), with BAZA put back on it for what opens
  // next: a card window may have moved BAZA since the panel was filled.
  std::uint32_t shown_card();
  // The grid's rows read again, without moving the current row's signals through reload.
  void refresh_model();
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

  CardGridModel* model_ = nullptr;
  QTableView* grid_ = nullptr;
  RowsModel* history_model_ = nullptr;
  RowsModel* write_off_model_ = nullptr;
  QTableView* history_ = nullptr;
  QTableView* write_offs_ = nullptr;
  QLabel* sort_label_ = nullptr;
  QLabel* month_label_ = nullptr;
  QLabel* user_label_ = nullptr;
  QLabel* holder_ = nullptr;
  QLabel* value_total_ = nullptr;
  QLabel* write_off_total_ = nullptr;
  QLineEdit* search_ = nullptr;
  std::array<QLineEdit*, static_cast<std::size_t>(Field::count)> fields_{};
  std::array<QLabel*, static_cast<std::size_t>(Value::count)> values_{};
  std::array<QPushButton*, static_cast<std::size_t>(Button::count)> buttons_{};
  // What the panel's fields showed at the last reload, to tell a typed correction.
  std::array<QString, static_cast<std::size_t>(Field::count)> shown_{};
  // A click in the grid refused during a correction: its release is not the grid's either.
  bool swallow_release_ = false;
  // A key being handled by the grid during a correction: its move is asked about afterwards.
  bool key_in_grid_ = false;
  // The caption, date and document of a withdrawal, shown only for a withdrawn card.
  std::vector<QWidget*> withdrawn_widgets_;
  // Last: it stops listening before the label it redraws goes.
  MonthListeners::Subscription month_watch_;
};

// Opens all tables and shows the main register window, modeless; the window is stored in
// `st.main_obj` while it is open and deletes itself when closed.
MainIrv* open_main_irv(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
                       QWidget* parent = nullptr, MainIrvLinks links = {});

}  // namespace irv
