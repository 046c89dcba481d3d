// The affinity window `game2` ("Powinowactwa"): two birth dates and how far their three cycles
// agree today, each as a label, a bar 936 pixels wide at 100 % and a sentence, as
// diversions/biorhythm.h computes them. A birth date after today leaves the previous result.
#pragma once

#include <QDialog>
#include <array>

#include "common/clock.h"
#include "diversions/biorhythm.h"

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;

namespace irv {

class Game2 : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: `clock` outlives the window.
  explicit Game2(const Clock& clock, QWidget* parent = nullptr);

  QDateEdit* first_field() const { return first_; }
  QDateEdit* second_field() const { return second_; }
  QLabel* label(int k) const { return labels_[static_cast<std::size_t>(k)]; }
  QFrame* bar(int k) const { return bars_[static_cast<std::size_t>(k)]; }
  QLabel* sentence(int k) const { return sentences_[static_cast<std::size_t>(k)]; }
  QPushButton* back_button() const { return back_; }

 private:
  void recompute();

  const Clock& clock_;
  QDateEdit* first_ = nullptr;
  QDateEdit* second_ = nullptr;
  std::array<QLabel*, 3> labels_{};
  std::array<QFrame*, 3> bars_{};
  std::array<QLabel*, 3> sentences_{};
  QPushButton* back_ = nullptr;
};

// Opens the window modally; returns when it closes.
void game2(const Clock& clock, QWidget* parent = nullptr);

}  // namespace irv
