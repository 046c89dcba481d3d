// The window in which the user enters the name and address of the served company (the client of
// an accounting office): three lines kept in FOA.MEM in the working folder.
#pragma once

#include <QDialog>

#include <string>

#include "common/program_state.h"
#include "common/prompts.h"

class QLineEdit;
class QPushButton;

namespace irv {

class FirmAdr : public QDialog {
  Q_OBJECT
 public:
  // folder: the working folder, where FOA.MEM lies.
  FirmAdr(ProgramState& st, Prompts& prompts, std::string folder, QWidget* parent = nullptr);

  // "Zapisz": the three lines into foa_adr1..3 and FOA.MEM; the window closes. When the file
  // cannot be written the state is left as it was, the user is told and the window stays open.
  bool save();

  QLineEdit* line(int i) const { return lines_[i]; }
  QPushButton* save_button() const { return save_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  ProgramState& st_;
  Prompts& prompts_;
  std::string folder_;
  QLineEdit* lines_[3];
  QPushButton* save_;
  QPushButton* cancel_;
};

}  // namespace irv
