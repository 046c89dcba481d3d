// The numbering window ("Numeracja dokumentów"): the last number used for acceptance documents
// (OT), read from NUM_PAR.MEM when the window opens and written back by "Zapisz". Left alone,
// the window closes by itself after 20 seconds without saving.
#pragma once

#include <QDialog>

#include <string>

#include "common/program_state.h"
#include "common/prompts.h"

class QLineEdit;
class QPushButton;
class QTimer;

namespace irv {

inline constexpr int kOpcNumCloseMs = 20000;

class OpcNum : public QDialog {
  Q_OBJECT
 public:
  // `folder`: the working folder. `close_after_ms`: the self-closing time (tests shorten it).
  OpcNum(std::string folder, ProgramState& st, Prompts& prompts, QWidget* parent = nullptr,
         int close_after_ms = kOpcNumCloseMs);

  void save();

  QLineEdit* number_field() const { return number_; }
  QPushButton* save_button() const { return save_; }
  QTimer* close_timer() const { return timer_; }

 private:
  std::string folder_;
  ProgramState& st_;
  Prompts& prompts_;
  QLineEdit* number_;
  QPushButton* save_;
  QTimer* timer_;
};

// The acceptance window's "Opcje": opens the window modally over `parent`. Answers whether the
// number was saved.
bool opc_num(const std::string& folder, ProgramState& st, Prompts& prompts, QWidget* parent);

}  // namespace irv
