#include "register/ui/field_helpers.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/codepage.h"

namespace irv {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string us(const QString& s) { return s.toStdString(); }

std::string masked_text(const QLineEdit* e) {
  const std::string t = trim(us(e->text()));
  for (char c : t) {
    if (c != '-' && c != ' ' && c != '.') return t;
  }
  return {};
}

namespace {
// Turns a typed comma into a point before the validator sees it.
class DecimalValidator : public QRegularExpressionValidator {
 public:
  DecimalValidator(const QRegularExpression& re, QObject* parent) : QRegularExpressionValidator(re, parent) {}
  State validate(QString& input, int& pos) const override {
    input.replace(',', '.');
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
  const QString re = QStringLiteral("^-?\\d{0,%1}(\\.\\d{0,%2})?$").arg(int_digits).arg(decimals);
  e->setValidator(new DecimalValidator(QRegularExpression(re), e));
  e->setAlignment(Qt::AlignRight);
}

Decimal decimal_of(const QLineEdit* e, int scale) {
  const auto d = Decimal::parse(us(e->text()));
  return d ? d->rescaled(scale) : Decimal(0, scale);
}

QStringList dict_card_headers() {
  return {QStringLiteral("Pozycja"), QStringLiteral("Nazwa"), QStringLiteral("Kod KRST"),
          QStringLiteral("Num.ew."), QStringLiteral("Konto")};
}

std::vector<RowsModel::Row> dict_card_rows(const std::vector<reg::DictCard>& cards) {
  std::vector<RowsModel::Row> rows;
  rows.reserve(cards.size());
  for (const reg::DictCard& c : cards) {
    rows.push_back({{QString::number(c.pozycja), qs(c.nazwa), qs(c.krst), qs(c.numer), qs(c.konto)},
                    c.rekord, {}});
  }
  return rows;
}

}  // namespace irv
