/*
 * Shows how far two persons' cycles agree, recomputing all three results whenever either birth
 * date changes. The constructor builds one group of label, bar and sentence for each cycle, and
 * the recomputation only fills those widgets. Both sides index by the order of kCycles, which ties
 * a group's colour to its numbers and text.
 */
#include "diversions/ui/game2.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "diversions/ui/pastime_window.h"
#include "ui/text.h"

namespace irv {

Game2::Game2(const Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      clock_(clock) {
  setWindowTitle(QStringLiteral("Powinowactwa"));
  setModal(true);
  const QDate today = to_qdate(clock.today());
  // The two dates start 10 days apart, so the window opens with 13 %, 29 % and 39 % rather than
  // three full bars.
  first_ = make_date_field(today.addDays(-10), this);
  first_->setObjectName(QStringLiteral("first"));
  second_ = make_date_field(today.addDays(-20), this);
  second_->setObjectName(QStringLiteral("second"));
  auto* first_label = new QLabel(QStringLiteral("&Osoba pierwsza:"), this);
  first_label->setBuddy(first_);
  auto* second_label = new QLabel(QStringLiteral("Osoba &druga:"), this);
  second_label->setBuddy(second_);
  auto* fields = new QHBoxLayout;
  fields->addWidget(first_label);
  fields->addWidget(first_);
  fields->addSpacing(24);
  fields->addWidget(second_label);
  fields->addWidget(second_);
  fields->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  // The number is right-aligned in three characters: a fixed-pitch font keeps the columns.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setBold(true);
  for (std::size_t k = 0; k < 3; ++k) {
    const diversions::Rgb rgb = diversions::cycle_colour(diversions::kCycles[k]);
    labels_[k] = new QLabel(this);
    labels_[k]->setFont(fixed);
    bars_[k] = new QFrame(this);
    bars_[k]->setFixedHeight(18);
    bars_[k]->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3);").arg(rgb.r).arg(rgb.g).arg(rgb.b));
    sentences_[k] = new QLabel(this);
    sentences_[k]->setWordWrap(true);
    sentences_[k]->setFixedWidth(diversions::kFullBar);
    // The bar's row is as wide as a full bar, whatever the bar's own width.
    auto* row = new QHBoxLayout;
    // Spacing here and the margins below are zero because the track is exactly 936 pixels wide:
    // anything more would leave a full bar too little room.
    row->setSpacing(0);
    row->addWidget(bars_[k]);
    row->addStretch();
    auto* track = new QWidget(this);
    track->setFixedWidth(diversions::kFullBar);
    track->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(8);
    layout->addWidget(labels_[k]);
    layout->addWidget(track);
    layout->addWidget(sentences_[k]);
  }
  layout->addSpacing(8);
  // The widgets that recompute fills exist by now; the direct call after the connections gives the
  // first result, as no date has changed yet.
  connect(first_, &QDateEdit::dateChanged, this, &Game2::recompute);
  connect(second_, &QDateEdit::dateChanged, this, &Game2::recompute);
  recompute();
  back_ = finish_pastime_window(this, layout);
}

void Game2::recompute() {
  const Date today = clock_.today();
  const Date first = from_qdate(first_->date());
  const Date second = from_qdate(second_->date());
  // A birth date after today leaves the result as it was.
  if (first.empty() || second.empty() || first > today || second > today) return;
  // The clock is read at each change, so a window left open past midnight checks against the new
  // day. The two dates may come in either order, since the distance is symmetric.
  const auto result = diversions::affinity(first, second, today);
  for (std::size_t k = 0; k < 3; ++k) {
    labels_[k]->setText(utf8_to_qstring(result[k].label));
    bars_[k]->setFixedWidth(result[k].bar_width);
    // A bar of no width is hidden. That happens at 0 %, which whole days reach only in the 28-day
    // cycle, at a distance of 14; the odd lengths go no lower than 4 % and 3 %.
    bars_[k]->setVisible(result[k].bar_width > 0);
    sentences_[k]->setText(utf8_to_qstring(result[k].sentence));
  }
}

void game2(const Clock& clock, QWidget* parent) {
  Game2 w(clock, parent);
  w.exec();
}

}  // namespace irv
