// The administrator prompt `has_og`: a small modal window asking for the general password
// before the maintenance options. One attempt per opening; the answer is the pass flag `is_ok`.
#pragma once

#include <QDialog>
#include <string>

#include "common/program_state.h"
#include "common/prompts.h"
#include "users/admin_prompt.h"

class QLineEdit;
class QPushButton;

namespace irv {

class HasOg : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: `st` outlives the window.
  explicit HasOg(const ProgramState& st, QWidget* parent = nullptr);

  // "X" when the general password was given, empty otherwise.
  const std::string& is_ok() const { return logic_.is_ok(); }

  QLineEdit* entry() const { return entry_; }
  QPushButton* confirm_button() const { return confirm_; }
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Esc: closes without evaluating the entry.
  void reject() override;

 private:
  // The entry lost the focus: evaluate once and close at once.
  void leave_entry();

  AdminPrompt logic_;
  QLineEdit* entry_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The prompt as the maintenance entries call it: refuses with a message while no general
// password is set, otherwise shows the window modally. Returns `is_ok`.
std::string has_og(const ProgramState& st, Prompts& prompts, QWidget* parent = nullptr);

}  // namespace irv
