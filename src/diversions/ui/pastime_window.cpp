#include "diversions/ui/pastime_window.h"

#include <QDateEdit>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/keyboard.h"

namespace irv {

QDate to_qdate(Date d) { return d.empty() ? QDate() : QDate(d.year(), d.month(), d.day()); }

Date from_qdate(const QDate& d) {
  if (!d.isValid()) return {};
  return Date::from_ymd(d.year(), d.month(), d.day()).value_or(Date());
}

QDateEdit* make_date_field(const QDate& value, QWidget* parent) {
  auto* f = new QDateEdit(parent);
  f->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  // Qt's own lower bound is 1752; the charts take dates from 1410 on.
  f->setDateRange(QDate(1410, 7, 15), QDate(2099, 12, 31));
  f->setDate(value);
  f->setCalendarPopup(true);
  return f;
}

QPushButton* finish_pastime_window(QDialog* w, QVBoxLayout* layout) {
  auto* back = new QPushButton(QStringLiteral("&Powrót do pracy"), w);
  // Enter in a date accepts it and moves on; only Enter on the button itself closes the window.
  back->setAutoDefault(false);
  ui::enter_moves_on(w);
  QObject::connect(back, &QPushButton::clicked, w, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  w->adjustSize();
  const QWidget* parent = w->parentWidget();
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    w->move(screen->availableGeometry().center() - w->rect().center());
  return back;
}

}  // namespace irv
