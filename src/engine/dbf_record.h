// The layout of a table's records and one record's bytes with typed access that converts at the
// table boundary: text UTF-8 <-> Windows-1250 cut to the field's width in table bytes, numbers as
// Decimal/Money/whole numbers right-aligned decimal text, D as Date ("20240314" or blanks), T as
// DateTime (int32 LE Julian day, int32 LE milliseconds since midnight; zeros when empty).
// A record's first byte is its deletion mark: ' ' live, '*' deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "common/status.h"
#include "engine/field_def.h"

namespace irv::data {

inline constexpr char kLiveMark = ' ';
inline constexpr char kDeletedMark = '*';

// Fields with their offsets inside the record (offset 0 is the deletion mark).
class RecordLayout {
 public:
  // REQUIRES: a valid field list (see validate_fields).
  explicit RecordLayout(std::vector<FieldDef> fields);

  // Cond::invalid_argument unless: 1..255 fields, names of 1..10 letters, digits or '_' starting
  // with a letter, distinct without regard to letter case, C 1..254, N 1..20 with decimals
  // 0..15 and below the width minus one, D and T exactly 8, record length at most 65535.
  static Status validate_fields(const std::vector<FieldDef>& fields);

  const std::vector<FieldDef>& fields() const { return fields_; }
  int field_count() const { return static_cast<int>(fields_.size()); }
  const FieldDef& field(int i) const { return fields_[static_cast<std::size_t>(i)]; }
  int offset(int i) const { return offsets_[static_cast<std::size_t>(i)]; }
  int record_length() const { return length_; }
  // Field position by name without regard to letter case; -1 when there is none.
  int find(std::string_view name) const;

 private:
  std::vector<FieldDef> fields_;
  std::vector<int> offsets_;
  int length_ = 1;
  std::vector<std::pair<std::string, int>> by_name_;  // lower-case name and field number, sorted
};

// A value to store in a field, converted by the field's type.
using FieldValue = std::variant<std::string,  // text, UTF-8 (C: converted; N, D: parsed)
                                Decimal, Money, std::int64_t, int, Date, DateTime, bool>;

// One change of a write: a field by name and its new value.
struct FieldChange {
  std::string field;
  FieldValue value;
};

// One record's bytes. Typed getters never fail: an unreadable number reads as 0, an unreadable
// date as the empty date (the raw bytes stay available).
class Record {
 public:
  Record() = default;
  explicit Record(std::shared_ptr<const RecordLayout> layout);  // a blank live record

  const RecordLayout& layout() const { return *layout_; }
  const std::shared_ptr<const RecordLayout>& layout_ptr() const { return layout_; }
  const std::string& bytes() const { return bytes_; }
  std::string& mutable_bytes() { return bytes_; }
  bool deleted() const { return !bytes_.empty() && bytes_[0] == kDeletedMark; }
  void set_deleted(bool d) { bytes_[0] = d ? kDeletedMark : kLiveMark; }
  void clear();  // every field blank (numbers blank read as 0, dates empty)

  std::string_view raw(int field) const;
  std::string text(int field) const;         // UTF-8, trailing blanks removed
  std::string text_padded(int field) const;  // UTF-8 with its trailing blanks
  Decimal decimal(int field) const;          // with the field's decimals as scale
  Money money(int field) const;              // rounded half away from zero to grosze
  std::int64_t integer(int field) const;     // the whole part
  Date date(int field) const;                // D (or the date of a T)
  DateTime datetime(int field) const;        // T (or a D at midnight)

  // Setters convert by the field's type. Text is cut to the width in table bytes. A number too
  // wide for its field is Cond::too_wide; a text that is no number/date for an N/D field, or a
  // value of a kind the field cannot take, is Cond::invalid_argument. The record is unchanged
  // when a setter fails.
  Status set(int field, const FieldValue& v);
  Status set_raw(int field, std::string_view bytes);  // padded with blanks or cut
  Status set_text(int field, std::string_view utf8) { return set(field, std::string(utf8)); }

  // By name (Cond::not_found "brak pola ...").
  Status set(std::string_view name, const FieldValue& v);

 private:
  std::shared_ptr<const RecordLayout> layout_;
  std::string bytes_;
};

// Field codecs, also used by the copy between tables and by the expression evaluator.
// N: the decimal right-aligned in `width` characters with exactly `decimals` decimals;
// Cond::too_wide when it does not fit.
Status encode_numeric(const Decimal& v, int width, int decimals, std::string& out);
// The same into exactly `width` bytes at `out`, which are left as they were when it fails.
Status encode_numeric(const Decimal& v, int width, int decimals, char* out);
// The plain text of units / 10^decimals as Decimal::to_string() writes it ("-3.50", "0.05"),
// written so that it ends just before `end`; returns where it begins. REQUIRES: 0 <= decimals <=
// kMaxNumericTextDecimals and kNumericTextRoom characters before `end`.
inline constexpr int kMaxNumericTextDecimals = 40;
inline constexpr int kNumericTextRoom = kMaxNumericTextDecimals + 24;
char* numeric_text(std::int64_t units, int decimals, char* end);
// Blanks: 0 with the given scale. Nothing for text that is not a number.
std::optional<Decimal> decode_numeric(std::string_view bytes, int decimals);
// The layout this engine writes, read in one pass: blanks, an optional '-', at least one whole
// digit and, with decimals, the point and exactly `decimals` digits filling the field to its end
// (or the field all blanks: 0). `units` at the scale `decimals`; false for anything else (other
// blanks or NULs, '+', a lone point, '*' fills, too many digits), which decode_numeric() reads.
// Where it answers, it agrees with decode_numeric().
bool decode_numeric_fixed(std::string_view bytes, int decimals, std::int64_t& units);
// What the typed getters read from a numeric field's bytes: the fixed layout first, the general
// decoder for anything else; an unreadable number is 0 (money: also one with no room for grosze).
Decimal decimal_of_bytes(std::string_view bytes, int decimals);
Money money_of_bytes(std::string_view bytes, int decimals);
std::int64_t integer_of_bytes(std::string_view bytes, int decimals);
void encode_datetime(const DateTime& dt, char out[8]);
DateTime decode_datetime(std::string_view bytes8);
Date decode_date(std::string_view bytes8);

}  // namespace irv::data
