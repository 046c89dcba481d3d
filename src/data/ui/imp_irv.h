// The import window `imp_irv`: the DOS folder to read, the working folder it goes into, the code
// page the DOS edition used, and "TAK - import" / "REZYGNACJA". The work is the service's
// (data/dos_import.h); the window only shows its progress.
#pragma once

#include <QDialog>

#include "data/dos_import.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace irv {

class ImpIrv : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: `m` outlives the window.
  explicit ImpIrv(data::MaintEnv& m, QWidget* parent = nullptr);

  QLineEdit* dos_folder() const { return dos_folder_; }
  QLineEdit* work_folder() const { return work_folder_; }
  QRadioButton* latin2() const { return latin2_; }
  QRadioButton* mazovia() const { return mazovia_; }
  QRadioButton* none() const { return none_; }
  QLabel* question_label() const { return question_; }
  QLabel* table_label() const { return table_; }
  QLabel* folder_label() const { return folder_label_; }
  QPushButton* import_button() const { return import_; }
  QPushButton* cancel_button() const { return cancel_; }

  // "TAK - import".
  void run_import();

 private:
  void browse();

  data::MaintEnv& m_;
  QLineEdit* dos_folder_ = nullptr;
  QLineEdit* work_folder_ = nullptr;
  QRadioButton* latin2_ = nullptr;
  QRadioButton* mazovia_ = nullptr;
  QRadioButton* none_ = nullptr;
  QLabel* question_ = nullptr;
  QLabel* table_ = nullptr;
  QLabel* folder_label_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Opens the import window modally with the caption "Import danych do WIN_IRV" and releases it
// when it closes (maintenance mode 4).
void imp_dat(data::MaintEnv& m, QWidget* parent = nullptr);

}  // namespace irv
