#include "ui/fields.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/codepage.h"
#include "ui/text.h"

namespace irv {

std::string masked_text(const QLineEdit* e) {
  const std::string t = trim(utf8_of(e));
  for (char c : t) {
    if (c != '-' && c != ' ' && c != '.') return t;
  }
  return {};
}

namespace {
// Turns a typed point into the decimal comma before the validator sees it.
class DecimalValidator : public QRegularExpressionValidator {
 public:
  DecimalValidator(const QRegularExpression& re, QObject* parent) : QRegularExpressionValidator(re, parent) {}
  State validate(QString& input, int& pos) const override {
    input.replace('.', ',');
    return QRegularExpressionValidator::validate(input, pos);
  }
};
// Upper case as typed, Polish letters included.
class UpperValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};
}  // namespace

void make_upper_field(QLineEdit* e, int max_len) {
  e->setMaxLength(max_len);
  e->setValidator(new UpperValidator(e));
}

void make_decimal_field(QLineEdit* e, int int_digits, int decimals) {
  const QString re = QStringLiteral("^-?\\d{0,%1}(,\\d{0,%2})?$").arg(int_digits).arg(decimals);
  e->setValidator(new DecimalValidator(QRegularExpression(re), e));
  e->setAlignment(Qt::AlignRight);
}

QString decimal_field_text(const Decimal& d) {
  QString t = utf8_to_qstring(d.to_string());
  t.replace('.', ',');
  return t;
}

Decimal decimal_of(const QLineEdit* e, int scale) {
  const auto d = Decimal::parse(utf8_of(e));
  return d ? d->rescaled(scale) : Decimal(0, scale);
}

void set_width_in_chars(QLineEdit* e, int chars) {
  // The frame and the text margins of a line edit take about two characters more.
  e->setMinimumWidth(e->fontMetrics().averageCharWidth() * (chars + 2));
}

}  // namespace irv
