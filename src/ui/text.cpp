/*
 * Needs QLineEdit's full definition, which the header only forward-declares.
 */
#include "ui/text.h"

#include <QLineEdit>

namespace irv {

std::string utf8_of(const QLineEdit* e) { return qstring_to_utf8(e->text()); }

}  // namespace irv
