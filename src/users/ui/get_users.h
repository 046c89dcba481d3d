// The user list `get_users`, opened by `sys_kody`: first only the general-password prompt; once
// it matches, the list of KODY and the detail panel with "Dopisz nowego", "Edytuj", "Zapisz do
// bazy", "Usuń hasło", "BLOKADA", "Wydrukuj", "?" and "Zakończ". The changes go to the user-list
// service (users/user_list.h).
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <string_view>

#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "users/ui/krx_help.h"
#include "users/user_list.h"

class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableView;

namespace irv {

class KodyModel;

class GetUsers : public QDialog {
  Q_OBJECT

 public:
  // Runs the opening steps; when KODY cannot be opened the window closes 0.6 s later.
  // REQUIRES: the arguments outlive the window.
  GetUsers(ProgramState& st, data::TableAccess& access, Prompts& prompts, std::string_view system = {},
           QWidget* parent = nullptr);
  ~GetUsers() override;

  // The system code of the printout: the argument's first three characters, or "IRV".
  const std::string& opis_sys() const { return opis_sys_; }
  UserList& service() { return list_; }
  bool unlocked() const { return unlocked_; }

  QLabel* gate_label() const { return gate_label_; }
  QLineEdit* gate_entry() const { return gate_entry_; }
  QWidget* body() const { return body_; }
  QTableView* view() const { return view_; }
  KodyModel* model() const { return model_; }
  QLineEdit* kod_entry() const { return kod_; }
  QLineEdit* imie_entry() const { return imie_; }
  QLineEdit* nazwisko_entry() const { return nazwisko_; }
  QLineEdit* acc_mod_entry() const { return acc_mod_; }
  QLineEdit* kasa_entry() const { return kasa_; }
  QLineEdit* nr_prac_entry() const { return nr_prac_; }
  QLineEdit* info_entry() const { return info_; }
  QLineEdit* folder_entry() const { return folder_; }
  QLineEdit* folder_prt_entry() const { return folder_prt_; }
  QLabel* name_label() const { return name_label_; }
  QLabel* last_login_label() const { return last_login_; }
  QLabel* password_label() const { return password_label_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* edit_button() const { return edit_; }
  QPushButton* save_button() const { return save_; }
  QPushButton* erase_button() const { return erase_; }
  QPushButton* block_button() const { return block_; }
  QPushButton* print_button() const { return print_; }
  QPushButton* help_button() const { return help_; }
  QPushButton* end_button() const { return end_; }
  KrxHelp* help_window() const { return help_window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The parts of the window, made in its reading order.
  QLayout* build_gate();
  void build_grid();
  QFormLayout* build_fields();
  QLayout* build_legend();
  QLayout* build_buttons();
  void build_body(QLayout* form, QLayout* legend, QLayout* panel_buttons);
  QLayout* build_bottom();
  void connect_signals();
  // The opening state: only the gate shown; the list opened, or the window closed shortly after.
  void show_opening_state();

  void leave_gate();
  void show_row(const QModelIndex& index);
  void show_fields(const UserFields& f);
  void show_details(const UserFields& f);  // the fields a typed login fills
  UserFields typed_fields() const;
  void set_editable(std::initializer_list<QLineEdit*> entries);
  void set_all_read_only();
  void rebuild_list();
  void add_user();
  void edit_user();
  void login_edited(const QString& text);
  void save();
  void erase_password();
  void block();
  void print();
  void help();

  ProgramState& st_;
  Prompts& prompts_;
  UserList list_;
  std::string opis_sys_;
  bool unlocked_ = false;
  bool gate_left_ = false;
  bool refreshing_ = false;

  QLabel* gate_label_ = nullptr;
  QLineEdit* gate_entry_ = nullptr;
  QWidget* body_ = nullptr;
  QTableView* view_ = nullptr;
  KodyModel* model_ = nullptr;
  QLineEdit *kod_ = nullptr, *imie_ = nullptr, *nazwisko_ = nullptr, *acc_mod_ = nullptr, *kasa_ = nullptr,
            *nr_prac_ = nullptr, *info_ = nullptr, *folder_ = nullptr, *folder_prt_ = nullptr;
  QLabel *name_label_ = nullptr, *last_login_ = nullptr, *password_label_ = nullptr;
  QPushButton *add_ = nullptr, *edit_ = nullptr, *save_ = nullptr, *erase_ = nullptr, *block_ = nullptr,
              *print_ = nullptr, *help_ = nullptr, *end_ = nullptr;
  QPointer<KrxHelp> help_window_;
};

// The menu's "Kody dostępu": refuses with a message when KODY.DBF is missing in the working
// folder (or while no general password is set), otherwise shows the user list modally.
void sys_kody(ProgramState& st, data::TableAccess& access, Prompts& prompts, std::string_view system = {},
              QWidget* parent = nullptr);

}  // namespace irv
