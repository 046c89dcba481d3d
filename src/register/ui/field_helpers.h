// Small pieces the register screens share: masked fields read back as the tables store them,
// amounts and rates typed with a comma, and the account mask.
#pragma once

#include <QLineEdit>
#include <QString>

#include <string>

#include "common/money.h"
#include "register/table_read.h"
#include "register/ui/rows_model.h"

namespace irv {

// Account mask "999-!!!!-!!!!!!": three digits, a dash, four and six characters in upper case.
inline constexpr const char* kAccountMask = "000->xxxx-xxxxxx";

// The text of a masked field as stored: the separators kept, surrounding blanks removed, and
// empty when nothing but separators is there.
std::string masked_text(const QLineEdit* e);
// A field for decimals: digits, one point, and a typed comma entering the point.
void make_decimal_field(QLineEdit* e, int int_digits, int decimals);
// A text field of at most `max_len` characters whose letters are turned to upper case as typed.
void make_upper_field(QLineEdit* e, int max_len);
// The field's value; 0 (of the scale) when it is empty or no number.
Decimal decimal_of(const QLineEdit* e, int scale);
QString qs(const std::string& utf8);
std::string us(const QString& s);

// Headers of the second page of both dictionaries and its rows ("Pozycja", "Nazwa", "Kod KRST",
// "Num.ew.", "Konto"), each row carrying the card's record number.
QStringList dict_card_headers();
std::vector<RowsModel::Row> dict_card_rows(const std::vector<reg::DictCard>& cards);

}  // namespace irv
