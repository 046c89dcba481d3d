// The folder window "Parametry początkowe": asks where the working folder is. It only collects the
// text; the caller (startup.h get_sys_dir) sets sys_dir and writes WIN_IRV.MEM.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace irv {

class GetSysDir : public QDialog {
  Q_OBJECT
 public:
  GetSysDir(const QString& proposal, QWidget* parent = nullptr);

  QString text() const;
  QLineEdit* field() const { return field_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* done_button() const { return done_; }
  QPushButton* cancel_button() const { return cancel_; }

  // "Przeglądaj...": the system's folder picker at the field's value; the chosen folder replaces
  // the field. Tests replace the picker.
  std::function<QString(QWidget*, const QString& start)> pick_folder;

 private:
  void browse();

  QLineEdit* field_;
  QPushButton* browse_;
  QPushButton* done_;
  QPushButton* cancel_;
};

}  // namespace irv
