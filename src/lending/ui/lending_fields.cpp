#include "lending/ui/lending_fields.h"

namespace irv::lending_ui {

void make_date_field(QLineEdit* e) {
  e->setInputMask(QStringLiteral("9999.99.99"));
  e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000.00.00")) + 24);
}

void set_date(QLineEdit* e, const Date& d) { e->setText(d.empty() ? QString() : utf8_to_qstring(d.to_text())); }

namespace {

// The field's text as Date::parse takes it: an input mask's bare separators are no date at all.
std::optional<Date> parsed(const QLineEdit* e) {
  QString t = e->text();
  QString bare = t;
  bare.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
  if (bare.isEmpty()) return Date();
  return Date::parse(qstring_to_utf8(t.trimmed()));
}

}  // namespace

Date date_of(const QLineEdit* e) {
  const std::optional<Date> d = parsed(e);
  return d ? *d : Date();
}

bool date_valid(const QLineEdit* e) { return parsed(e).has_value(); }

}  // namespace irv::lending_ui
