// The program information window: the system name, product and version, the working folder and
// the company lines. Centred, without a title bar, modeless; closes itself after 10 seconds.
// "zmień" asks for another working folder and ends the program so that the next start uses it.
#pragma once

#include <QTimer>
#include <QWidget>

#include "common/program_state.h"

class QPushButton;

namespace irv {

inline constexpr int kInfoMs = 10000;

class InfoPrg : public QWidget {
  Q_OBJECT
 public:
  InfoPrg(const QString& system_name, const ProgramState& st, QWidget* parent = nullptr);

  QPushButton* close_button() const { return close_; }
  QPushButton* change_button() const { return change_; }
  const QTimer& timer() const { return timer_; }
  // The texts shown, top to bottom (for tests).
  QStringList lines() const;

 signals:
  // "zmień" was chosen; the window has closed.
  void change_requested();

 protected:
  void showEvent(QShowEvent* e) override;
  // Esc closes, as "Wystarczy, wróć do programu" does.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPushButton* close_;
  QPushButton* change_;
  QTimer timer_;
};

}  // namespace irv
