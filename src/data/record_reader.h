// Typed reading and writing of one table's records by the schema's field enum (schema.h): the
// places of the fields are resolved once for a table's layout, and each value is decoded in place
// from the record's bytes, exactly as the record's typed getters read it, so that a pass over a
// large table neither looks fields up by name nor copies whole records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/date.h"
#include "common/money.h"
#include "common/status.h"
#include "data/schema.h"
#include "engine/dbf_record.h"

namespace irv::data {

// The field names of a table's enum, and the table's name for messages.
template <class F>
struct TableFields;
template <>
struct TableFields<odpisy::Field> {
  static constexpr const auto& names = odpisy::kFields;
  static constexpr const char* table = odpisy::kName;
};
template <>
struct TableFields<obroty::Field> {
  static constexpr const auto& names = obroty::kFields;
  static constexpr const char* table = obroty::kName;
};

template <class F>
class RecordReader {
 public:
  static constexpr std::size_t kCount = TableFields<F>::names.size();

  // Every field of the enum found in `layout` by name; Cond::bad_format from ok() when one is
  // missing (a foreign or damaged table), and then nothing may be read.
  explicit RecordReader(const RecordLayout& layout) {
    for (std::size_t i = 0; i < kCount; ++i) {
      const int f = layout.find(TableFields<F>::names[i]);
      if (f < 0) {
        status_ = Status::Error(Cond::bad_format, std::string("odczyt tabeli ") + TableFields<F>::table,
                                std::string("brak pola ") + TableFields<F>::names[i]);
        return;
      }
      const FieldDef& d = layout.field(f);
      places_[i] =
          Place{f, static_cast<std::size_t>(layout.offset(f)), static_cast<std::size_t>(d.width), d.decimals, d.type};
    }
  }
  const Status& ok() const { return status_; }

  // The field's number in the layout, for the record's own setters.
  int index(F f) const { return place(f).field; }
  static const char* name(F f) { return TableFields<F>::names[static_cast<std::size_t>(f)]; }

  // Read from a whole record's bytes (a Record's bytes(), or what a scan hands over).
  std::string_view raw(std::string_view rec, F f) const {
    const Place& p = place(f);
    return rec.substr(p.offset, p.width);
  }
  // A text field's table bytes without their trailing blanks (Windows-1250).
  std::string_view raw_text(std::string_view rec, F f) const {
    std::string_view v = raw(rec, f);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
  }
  // A text field, UTF-8, trailing blanks removed (as Record::text).
  std::string text(std::string_view rec, F f) const { return cp1250_to_utf8(raw_text(rec, f)); }
  Money money(std::string_view rec, F f) const { return money_of_bytes(raw(rec, f), place(f).decimals); }
  Decimal decimal(std::string_view rec, F f) const { return decimal_of_bytes(raw(rec, f), place(f).decimals); }
  std::int64_t integer(std::string_view rec, F f) const { return integer_of_bytes(raw(rec, f), place(f).decimals); }
  int number(std::string_view rec, F f) const { return static_cast<int>(integer(rec, f)); }
  Date date(std::string_view rec, F f) const {
    return place(f).type == FieldType::datetime ? decode_datetime(raw(rec, f)).date() : decode_date(raw(rec, f));
  }

  // Writes one field of `r` (a record of the layout this reader was made for).
  Status set(Record& r, F f, const FieldValue& v) const { return r.set(index(f), v); }

 private:
  struct Place {
    int field = -1;
    std::size_t offset = 0, width = 0;
    int decimals = 0;
    FieldType type = FieldType::character;
  };
  const Place& place(F f) const { return places_[static_cast<std::size_t>(f)]; }

  Status status_;
  std::array<Place, kCount> places_{};
};

using OdpisyReader = RecordReader<odpisy::Field>;
using ObrotyReader = RecordReader<obroty::Field>;

}  // namespace irv::data
