// The help window `krx_help`: caption "Informacje pomocnicze", the topic's heading, its text in a
// read-only field and the button "Koniec" (Esc closes it too).
#pragma once

#include <QDialog>
#include <string_view>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace irv {

class KrxHelp : public QDialog {
  Q_OBJECT

 public:
  explicit KrxHelp(std::string_view topic, QWidget* parent = nullptr);

  QLabel* heading() const { return heading_; }
  QPlainTextEdit* text() const { return text_; }
  QPushButton* end_button() const { return end_; }

 private:
  QLabel* heading_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* end_ = nullptr;
};

}  // namespace irv
