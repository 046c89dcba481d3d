// The login window `get_user`: login, password and (for a first password) its repeat, the name
// label and the buttons "Zatwierdź..." and "Rezygnacja". No close box, on top of other windows;
// Esc is "Rezygnacja". Every action goes to the login service (users/login.h).
#pragma once

#include <QDialog>
#include <string_view>

#include "users/login.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace irv {

class GetUser : public QDialog {
  Q_OBJECT

 public:
  // Runs the opening steps at once; when they end with no user, `closed_at_opening()` is true and
  // the window must not be shown. REQUIRES: everything in `env` outlives the window.
  explicit GetUser(LoginEnv env, QWidget* parent = nullptr);

  bool closed_at_opening() const { return closed_at_opening_; }
  bool accepted_user() const { return login_.accepted(); }

  QLineEdit* login_entry() const { return login_entry_; }
  QLineEdit* password_entry() const { return password_entry_; }
  QLineEdit* repeat_entry() const { return repeat_entry_; }
  QLabel* repeat_label() const { return repeat_label_; }
  QLabel* name_label() const { return name_label_; }
  QPushButton* confirm_button() const { return confirm_; }
  QPushButton* cancel_button() const { return cancel_; }

  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The parts of the window, made in its reading order, then the login's opening steps.
  QLayout* build_fields();
  QLayout* build_buttons();
  void connect_signals();
  void show_opening_state();

  void leave_login();
  void confirm();
  void apply(const LoginAnswer& a);

  Login login_;
  QLineEdit* login_entry_ = nullptr;
  QLineEdit* password_entry_ = nullptr;
  QLineEdit* repeat_entry_ = nullptr;
  QLabel* repeat_label_ = nullptr;
  QLabel* name_label_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool closed_at_opening_ = false;
  bool finished_ = false;
  bool busy_ = false;  // an action in progress: a message box taking the focus is no leave
};

// The login as the start entry calls it: shows the window modally and returns when it closes.
// True when a user was accepted (the login identity in `st` is then that user's); after a failure
// or a cancel `has_imie` and `has_nazwisko` are both empty. `arg` is accepted and not used.
bool get_user(ProgramState& st, data::TableAccess& access, Prompts& prompts, const Clock& clock,
              std::string_view arg = {}, QWidget* parent = nullptr,
              const DayFileLocations& day_files = default_day_file_locations());

}  // namespace irv
