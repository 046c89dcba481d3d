// Entry fields as the tables want them: masked fields read back as stored, decimals typed with a
// comma, upper-case codes, and the account mask. Shared by every screen.
#pragma once

#include <QLineEdit>

#include <string>

#include "common/money.h"

namespace irv {

// Account mask "999-!!!!-!!!!!!": three digits, a dash, four and six characters in upper case.
inline constexpr const char* kAccountMask = "000->xxxx-xxxxxx";

// The text of a masked field as stored: the separators kept, surrounding blanks removed, and
// empty when nothing but separators is there.
std::string masked_text(const QLineEdit* e);
// A field for decimals: an optional minus, `int_digits` digits, the Polish decimal comma and
// `decimals` digits; a typed point enters the comma. Right-aligned.
void make_decimal_field(QLineEdit* e, int int_digits, int decimals);
// The text a decimal field shows for a value: "30,00", "-1234,56" (no digit groups, so that it
// can be edited as it stands).
QString decimal_field_text(const Decimal& d);
// A text field of at most `max_len` characters whose letters are turned to upper case as typed.
void make_upper_field(QLineEdit* e, int max_len);
// Makes the field wide enough to show `chars` average characters of its font (and no narrower),
// so a window opens with its values readable instead of squeezed by its layout.
void set_width_in_chars(QLineEdit* e, int chars);
// The field's value (a decimal comma or point); 0 (of the scale) when it is empty or no number.
Decimal decimal_of(const QLineEdit* e, int scale);

}  // namespace irv
