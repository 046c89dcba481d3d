// Small pieces the lending screens share: a date field typed year.month.day and read back as a
// date (texts cross through ui/text.h).
#pragma once

#include <QLineEdit>
#include <QString>

#include <string>

#include "common/date.h"
#include "ui/text.h"

namespace irv::lending_ui {

// A field for a date typed as 2024.03.14 (digits only, the points fixed).
void make_date_field(QLineEdit* e);
void set_date(QLineEdit* e, const Date& d);
// The date typed; the empty date for an empty field or one that is no date.
Date date_of(const QLineEdit* e);
// Whether the field holds a date or is empty (not a half-typed or impossible date).
bool date_valid(const QLineEdit* e);

}  // namespace irv::lending_ui
