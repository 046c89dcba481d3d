#include "data/field_read.h"

namespace irv::data {
namespace {
int index_of(const Record& r, std::string_view name) { return r.layout_ptr() ? r.layout().find(name) : -1; }
}  // namespace

std::string field_text(const Record& r, std::string_view name) {
  const int i = index_of(r, name);
  return i < 0 ? std::string() : r.text(i);
}
std::int64_t field_int(const Record& r, std::string_view name) {
  const int i = index_of(r, name);
  return i < 0 ? 0 : r.integer(i);
}
int field_number(const Record& r, std::string_view name) { return static_cast<int>(field_int(r, name)); }
Money field_money(const Record& r, std::string_view name) {
  const int i = index_of(r, name);
  return i < 0 ? Money() : r.money(i);
}
Decimal field_decimal(const Record& r, std::string_view name) {
  const int i = index_of(r, name);
  return i < 0 ? Decimal() : r.decimal(i);
}
Date field_date(const Record& r, std::string_view name) {
  const int i = index_of(r, name);
  return i < 0 ? Date() : r.date(i);
}
DateTime field_datetime(const Record& r, std::string_view name) {
  const int i = index_of(r, name);
  return i < 0 ? DateTime() : r.datetime(i);
}

}  // namespace irv::data
