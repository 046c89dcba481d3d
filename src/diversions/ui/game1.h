// The biorhythm window `game1` ("Biorytmy"): a birth date and a chosen day, and the chart of the
// three cycles around that day, painted from the elements diversions/biorhythm.h computes. A
// change to a date the chart does not accept leaves the previous drawing as it was.
#pragma once

#include <QDialog>
#include <QWidget>
#include <vector>

#include "common/clock.h"
#include "diversions/biorhythm.h"

class QDateEdit;
class QPushButton;

namespace irv {

// Paints a list of chart elements on white.
class BiorhythmChart : public QWidget {
  Q_OBJECT
 public:
  explicit BiorhythmChart(QWidget* parent = nullptr);
  void set_elements(std::vector<diversions::ChartElement> e);
  const std::vector<diversions::ChartElement>& elements() const { return elements_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<diversions::ChartElement> elements_;
};

class Game1 : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: `clock` outlives the window.
  explicit Game1(const Clock& clock, QWidget* parent = nullptr);

  QDateEdit* birth_field() const { return birth_; }
  QDateEdit* day_field() const { return day_; }
  BiorhythmChart* chart() const { return chart_; }
  QPushButton* back_button() const { return back_; }

 private:
  void redraw();

  const Clock& clock_;
  QDateEdit* birth_ = nullptr;
  QDateEdit* day_ = nullptr;
  BiorhythmChart* chart_ = nullptr;
  QPushButton* back_ = nullptr;
};

// Opens the window modally; returns when it closes.
void game1(const Clock& clock, QWidget* parent = nullptr);

}  // namespace irv
