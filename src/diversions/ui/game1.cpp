/*
 * Shows the biorhythm chart in a modal dialog and redraws it whenever one of the two dates
 * changes. A change runs through the date checks, then the computation, and the resulting list of
 * elements is handed to the chart widget, which keeps it and paints from it alone. Repaints
 * therefore need no recomputation, and a refused date simply leaves the last list in place.
 */
#include "diversions/ui/game1.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "diversions/ui/pastime_window.h"

namespace irv {

BiorhythmChart::BiorhythmChart(QWidget* parent) : QWidget(parent) {
  setFixedSize(diversions::kChartWidth, diversions::kChartHeight);
  // Qt fills the white background before each paint event, so paintEvent draws the elements only
  // and old circles do not linger.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void BiorhythmChart::set_elements(std::vector<diversions::ChartElement> e) {
  elements_ = std::move(e);
  update();
}

void BiorhythmChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (const auto& e : elements_) {
    const QColor c(e.colour.r, e.colour.g, e.colour.b);
    if (e.kind == diversions::ChartElement::Kind::circle) {
      // Without a pen the ellipse stays within its 8 by 8 rectangle; an outline would enlarge it.
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QRect(e.x, e.y, e.width, e.height));
    } else {
      p.fillRect(QRect(e.x, e.y, e.width, e.height), c);
    }
  }
}

Game1::Game1(const Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      clock_(clock) {
  setWindowTitle(QStringLiteral("Biorytmy"));
  setModal(true);
  const QDate today = to_qdate(clock.today());
  birth_ = make_date_field(today, this);
  birth_->setObjectName(QStringLiteral("birth"));
  day_ = make_date_field(today, this);
  day_->setObjectName(QStringLiteral("day"));
  auto* birth_label = new QLabel(QStringLiteral("Dla osoby &urodzonej:"), this);
  birth_label->setBuddy(birth_);
  auto* day_label = new QLabel(QStringLiteral("Na &dzień:"), this);
  day_label->setBuddy(day_);

  auto* fields = new QHBoxLayout;
  fields->addWidget(birth_label);
  fields->addWidget(birth_);
  fields->addSpacing(24);
  fields->addWidget(day_label);
  fields->addWidget(day_);
  fields->addStretch();
  // The legend, in the colours of the curves.
  for (diversions::Cycle c : diversions::kCycles) {
    const diversions::Rgb rgb = diversions::cycle_colour(c);
    auto* l = new QLabel(QStringLiteral("<span style='color:rgb(%1,%2,%3)'>&#9679;</span> %4")
                             .arg(rgb.r)
                             .arg(rgb.g)
                             .arg(rgb.b)
                             .arg(QString::fromUtf8(diversions::cycle_name(c))),
                         this);
    fields->addWidget(l);
  }

  chart_ = new BiorhythmChart(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(chart_);
  // Connected only once the chart exists, because redraw writes to it. Setting the initial dates
  // above sends nothing here, hence the explicit first redraw.
  connect(birth_, &QDateEdit::dateChanged, this, &Game1::redraw);
  connect(day_, &QDateEdit::dateChanged, this, &Game1::redraw);
  redraw();
  // Comes last: it appends the closing row below the chart and then fixes the window's size from
  // the finished layout.
  back_ = finish_pastime_window(this, layout);
}

void Game1::redraw() {
  const Date birth = from_qdate(birth_->date());
  const Date day = from_qdate(day_->date());
  // A date the chart does not accept leaves the drawing as it was.
  if (!diversions::birth_date_accepted(birth, clock_.today()) || !diversions::chosen_day_accepted(day, birth)) return;
  // The checks look at both dates together, so the order of editing matters: from the opening
  // state, moving the chosen day into the past changes nothing until the birth date is moved to
  // that day or before it.
  chart_->set_elements(diversions::biorhythm_chart(birth, day, chart_->width()));
}

void game1(const Clock& clock, QWidget* parent) {
  Game1 w(clock, parent);
  w.exec();
}

}  // namespace irv
