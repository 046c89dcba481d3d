// What the two pastime windows share: the date fields (year.month.day, over the whole range the
// charts accept) and the closing row with "Powrót do pracy".
#pragma once

#include <QDate>

#include "common/date.h"

class QDateEdit;
class QDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace irv {

QDate to_qdate(Date d);
Date from_qdate(const QDate& d);  // empty for an invalid QDate
QDateEdit* make_date_field(const QDate& value, QWidget* parent);
// Ends the window's layout with "Powrót do pracy" (closes the window), fixes its size and
// centres it on the screen. Answers the button.
QPushButton* finish_pastime_window(QDialog* w, QVBoxLayout* layout);

}  // namespace irv
