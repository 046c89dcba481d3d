// Conversions between the services' UTF-8 texts and the screens' QStrings, and the Polish forms of
// amounts and dates (common/format.h) as QStrings. Every window converts through these.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "common/format.h"

class QLineEdit;

namespace irv {

inline QString utf8_to_qstring(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string qstring_to_utf8(const QString& text) { return text.toStdString(); }
// What the user typed into a field, as UTF-8.
std::string utf8_of(const QLineEdit* e);

inline QString amount_qstring(Money m, Unit unit = Unit::zl) { return utf8_to_qstring(format_amount(m, unit)); }
inline QString date_qstring(Date d) { return utf8_to_qstring(format_date(d)); }

}  // namespace irv
