/*
 * Each reader finds the field's index in the record's own layout and passes it to the record's
 * getter for that type, one name search per call.
 */
#include "data/field_read.h"

namespace irv::data {
namespace {
// The value `get` reads from the field of that name; `T()` when the record's table has none.
template <class T, class Get>
T read(const Record& r, std::string_view name, Get get) {
  // A record with no layout counts as one without the field: the index stays -1 and the getter is
  // not called.
  const int i = r.layout_ptr() ? r.layout().find(name) : -1;
  return i < 0 ? T() : get(i);
}
}  // namespace

std::string field_text(const Record& r, std::string_view name) {
  return read<std::string>(r, name, [&](int i) { return r.text(i); });
}
std::int64_t field_int(const Record& r, std::string_view name) {
  return read<std::int64_t>(r, name, [&](int i) { return r.integer(i); });
}
// Narrows the 64-bit whole part, so the field must hold a value that fits an int.
int field_number(const Record& r, std::string_view name) { return static_cast<int>(field_int(r, name)); }
Money field_money(const Record& r, std::string_view name) {
  return read<Money>(r, name, [&](int i) { return r.money(i); });
}
Decimal field_decimal(const Record& r, std::string_view name) {
  return read<Decimal>(r, name, [&](int i) { return r.decimal(i); });
}
Date field_date(const Record& r, std::string_view name) {
  return read<Date>(r, name, [&](int i) { return r.date(i); });
}
DateTime field_datetime(const Record& r, std::string_view name) {
  return read<DateTime>(r, name, [&](int i) { return r.datetime(i); });
}

}  // namespace irv::data
