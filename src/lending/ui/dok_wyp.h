// The issue and return window `dok_wyp` ("Wydanie środka" / "Zwrot środka"): the asset, the
// operation time, "Data operacji", the employee with the name beside it, "?" (issue only) that
// opens the employee register, "Zarejestruj" and "Rezygnacja". The registration itself is the
// lending service's (lending/lending.h).
//
// Opened from the main window's right-click on a card row and from the card window's button:
// both call dok_wyp_for_card (or dok_wyp with the type they chose).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "common/clock.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "data/table_access.h"
#include "lending/lending.h"
#include "valuation/card.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace irv {

class DokWyp : public QDialog {
  Q_OBJECT
 public:
  // `typ`: "W" issue, "Z" return. `choose`: opens the employee register to choose (it leaves
  // the code in st.glob_ktr); empty: get_prac modally over this window.
  // REQUIRES: the tables open (open_all); the arguments outlive the window.
  DokWyp(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, int pozycja,
         const std::string& typ, QWidget* parent = nullptr, std::function<void()> choose = {});

  // The buttons' actions, also driven by tests.
  void choose_employee();     // "?"
  void register_operation();  // "Zarejestruj"
  // The employee field receives a code; the name beside it follows.
  void set_employee(int kod);

  bool registered() const { return registered_; }
  const lending::LendingForm& form() const { return form_; }
  QLabel* heading() const { return heading_; }
  QLineEdit* time_field() const { return time_; }
  QLineEdit* date_field() const { return date_; }
  QLineEdit* employee_field() const { return employee_; }
  QLineEdit* name_field() const { return name_; }
  QLabel* register_state() const { return register_state_; }
  QPushButton* choose_button() const { return choose_; }
  QPushButton* register_button() const { return register_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  // The parts of the window, made in its reading order: the heading answers the asset's line.
  QLabel* build_heading(bool issue);
  QLayout* build_fields();
  void build_register_state();
  QLayout* build_buttons();
  void connect_signals();

  data::TableAccess& ta_;
  ProgramState& st_;
  Prompts& prompts_;
  std::function<void()> open_register_;
  lending::LendingForm form_;
  int pracownik_ = 0;
  bool registered_ = false;

  QLabel* heading_;
  QLineEdit* time_;
  QLineEdit* date_;
  QLineEdit* employee_;
  QLineEdit* name_;
  QLabel* register_state_;
  QPushButton* choose_;
  QPushButton* register_;
  QPushButton* cancel_;
};

// Opens `dok_wyp` modally for the card with this position; answers whether the operation was
// registered (the caller then refreshes what it shows of the card).
bool dok_wyp(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, int pozycja,
             const std::string& typ, QWidget* parent = nullptr);
// The same with the type chosen from the card: an issue for a card that is in, a return for one
// that is out.
bool dok_wyp_for_card(data::TableAccess& ta, ProgramState& st, Prompts& prompts, const Clock& clock, const Card& card,
                      QWidget* parent = nullptr);

}  // namespace irv
