// The special-password prompt `tak_nie`: a small window, always on top, that confirms only when
// the typed text, upper-cased, begins with the installation's special password. A wrong text
// changes nothing and the prompt stays; "Rezygnacja" or Esc closes it without confirming.
#pragma once

#include <QDialog>
#include <QString>

#include "common/program_state.h"
#include "common/prompts.h"

class QLineEdit;
class QPushButton;

namespace irv {

class TakNie : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: `st` outlives the window.
  TakNie(const QString& caption, const ProgramState& st, QWidget* parent = nullptr);

  bool confirmed() const { return confirmed_; }
  QLineEdit* entry() const { return entry_; }
  QPushButton* done_button() const { return done_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void try_confirm();

  const ProgramState& st_;
  bool confirmed_ = false;
  QLineEdit* entry_ = nullptr;
  QPushButton* done_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

inline constexpr const char* kTakNieLabel =
    "Jeśli chcesz to zrobić to musisz wpisać poniżej (bez błędów) specjalne hasło...";

// Shows the prompt modally and answers whether it confirmed. While the installation has no
// special password, refuses at once with a message instead (no text could ever confirm).
bool tak_nie(const QString& caption, const ProgramState& st, Prompts& prompts, QWidget* parent = nullptr);

}  // namespace irv
