/*
 * Turns the fixed-width bytes of one DBF record into typed values and back. RecordLayout fixes
 * where each field starts and finds fields by name; a Record holds one buffer of that length and
 * shares the layout, so field numbers mean the same in both. Reads take a slice of the buffer
 * through raw() and hand it to the decoders, which answer zero or an empty date for bytes they
 * can't read. Writes go through set(), which checks the kind of value against the field's type,
 * encodes it and leaves the buffer untouched when it answers an error.
 */
#include "engine/dbf_record.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "common/byte_order.h"
#include "common/codepage.h"

namespace irv::data {

namespace {

// The cast to unsigned char matters: bytes above 127 may be negative as plain char, and tolower is
// undefined for those.
std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Accepts 1 to 10 characters, a letter first and then letters, digits or underscores: "kod_1"
// passes, "1kod" and "_kod" do not.
bool valid_name(std::string_view n) {
  if (n.empty() || n.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

// Takes the fields as given and checks nothing; validate_fields() is the separate check, so
// layouts of foreign tables can be built too.
RecordLayout::RecordLayout(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  // Byte 0 of a DBF record is the deletion mark, so the first field starts at 1. Widths 5 and 8
  // give offsets 1 and 6 and a record length of 14.
  int off = 1;
  for (auto& f : fields_) {
    f.name = lower_ascii(f.name);
    offsets_.push_back(off);
    off += f.width;
  }
  length_ = off;
  by_name_.reserve(fields_.size());
  // The names must be lowered already, because find() compares a lowered name with these byte for
  // byte.
  for (std::size_t i = 0; i < fields_.size(); ++i) by_name_.emplace_back(fields_[i].name, static_cast<int>(i));
  std::sort(by_name_.begin(), by_name_.end());  // equal names (a foreign file): the first field first
}

// Stops at the first rule broken and names the field in the message. Duplicates are sought among
// the earlier fields without regard to ASCII letter case, so "Kod" and "KOD" clash.
Status RecordLayout::validate_fields(const std::vector<FieldDef>& fields) {
  const char* ctx = "opis pól tabeli";
  if (fields.empty() || fields.size() > 255)
    return Status::Error(Cond::invalid_argument, ctx, "tabela musi mieć od 1 do 255 pól");
  // Starts at 1 for the deletion mark, as the layout's offsets do, so the total is the full record
  // length.
  long total = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (!valid_name(f.name))
      return Status::Error(Cond::invalid_argument, ctx, "niedozwolona nazwa pola: '" + f.name + "'");
    for (std::size_t j = 0; j < i; ++j)
      if (lower_ascii(fields[j].name) == lower_ascii(f.name))
        return Status::Error(Cond::invalid_argument, ctx, "pole podane dwa razy: " + f.name);
    // Stays false for a type the switch does not list, so such a field is refused here although
    // the Record code can still read it.
    bool ok = false;
    switch (f.type) {
      case FieldType::character: ok = f.width >= 1 && f.width <= 254 && f.decimals == 0; break;
      case FieldType::numeric:
        // With decimals, the width must leave room for the point and at least one digit before it:
        // width 5 takes 3 decimals ("9.999") but not 4.
        ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals <= 15 &&
             (f.decimals == 0 || f.decimals < f.width - 1);
        break;
      case FieldType::date:
      case FieldType::datetime: ok = f.width == 8 && f.decimals == 0; break;
    }
    if (!ok) return Status::Error(Cond::invalid_argument, ctx, "niedozwolony typ lub rozmiar pola " + f.name);
    total += f.width;
  }
  if (total > 65535) return Status::Error(Cond::invalid_argument, ctx, "rekord dłuższy niż 65535 bajtów");
  return Status::Ok();
}

int RecordLayout::find(std::string_view name) const {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Every write by field name asks this, so the name is lowered on the stack and sought by halves.
  char buf[32];
  // This check also keeps the loop below inside buf.
  if (name.size() > sizeof buf) return -1;  // longer than any field name
  for (std::size_t i = 0; i < name.size(); ++i)
    buf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  const std::string_view n(buf, name.size());
  // With equal names lower_bound stops at the first pair, which the sort put at the lowest field
  // number.
  auto it = std::lower_bound(by_name_.begin(), by_name_.end(), n,
                             [](const std::pair<std::string, int>& e, std::string_view k) { return e.first < k; });
  return it != by_name_.end() && it->first == n ? it->second : -1;
}

// ---- codecs

char* numeric_text(std::int64_t units, int decimals, char* end) {
  // Negating in unsigned arithmetic keeps the smallest 64-bit value defined; its magnitude has no
  // signed counterpart.
  std::uint64_t mag = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  // Digits are written backwards from `end`, which is one past the last character; the caller must
  // leave enough room before it. The text is not terminated, so its length is `end` minus the
  // returned pointer.
  char* p = end;
  for (int k = 0; k < decimals; ++k) {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  if (decimals > 0) *--p = '.';
  // Runs at least once, so a zero whole part still gets its digit: -5 units with 2 decimals become
  // "-0.05".
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (units < 0) *--p = '-';
  return p;
}

namespace {

// Hands `place` the text of `v` with `decimals` decimals (rounded and held at the ends of the
// range as rescaled() does it) when it fits in `width`; Cond::too_wide when it does not.
template <class Place>
Status with_numeric_text(const Decimal& v, int width, int decimals, Place place) {
  char buf[kNumericTextRoom];
  std::string general;
  std::string_view text;
  // The stack buffer serves only this range of decimals; outside it the text is built as a string.
  if (decimals >= 0 && decimals <= kMaxNumericTextDecimals) {
    char* const end = buf + kNumericTextRoom;
    const char* p = numeric_text(v.scale() == decimals ? v.units() : v.rescaled(decimals).units(), decimals, end);
    text = std::string_view(p, static_cast<std::size_t>(end - p));
  } else {
    general = v.rescaled(decimals).to_string();  // beyond what any field declares
    text = general;
  }
  // Checked before `place` runs, so the padding below can't go under zero and a value too wide
  // leaves the destination as it was.
  if (static_cast<int>(text.size()) > width)
    return Status::Error(Cond::too_wide, "zapis liczby " + std::string(text),
                         "wartość nie mieści się w polu o szerokości " + std::to_string(width));
  // For 12.5 in a field of width 10 with 2 decimals the text is "12.50" and the padding 5.
  place(static_cast<std::size_t>(width) - text.size(), text);
  return Status::Ok();
}

}  // namespace

Status encode_numeric(const Decimal& v, int width, int decimals, std::string& out) {
  return with_numeric_text(v, width, decimals, [&](std::size_t pad, std::string_view text) {
    out.assign(pad, ' ');
    out.append(text);
  });
}

// `out` must have room for `width` bytes; exactly that many are written, with no terminator.
Status encode_numeric(const Decimal& v, int width, int decimals, char* out) {
  return with_numeric_text(v, width, decimals, [&](std::size_t pad, std::string_view text) {
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, text.data(), text.size());
  });
}

std::optional<Decimal> decode_numeric(std::string_view bytes, int decimals) {
  // One pass over the right-aligned text: blanks (or NULs) around, an optional sign, digits with
  // at most one point. Table numbers have a point, never a comma or digit groups.
  std::size_t i = 0, n = bytes.size();
  while (i < n && (bytes[i] == ' ' || bytes[i] == '\0')) ++i;
  while (n > i && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0')) --n;
  // A blank field counts as zero, unlike a lone sign or point, which gives no value further down.
  if (i == n) return Decimal(0, decimals);
  bool neg = false;
  if (bytes[i] == '-' || bytes[i] == '+') {
    neg = bytes[i] == '-';
    ++i;
  }
  std::int64_t units = 0;
  int digits = 0, scale = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      // Eighteen digits stay below the 64-bit limit of about 9.22e18, so the accumulation can't
      // overflow. Leading zeros count towards the limit.
      if (++digits > 18) return std::nullopt;
      units = units * 10 + (c - '0');
      if (point) ++scale;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  // A foreign field may declare more decimals than its digits can carry at that scale (a 20-wide
  // field with 15 decimals holding an 8-digit whole number): no number, rather than an overflow.
  for (int k = scale; k < decimals; ++k) {
    // Tested before multiplying, since signed overflow would be undefined.
    if (units > std::numeric_limits<std::int64_t>::max() / 10) return std::nullopt;
    units *= 10;
  }
  // Fewer decimals than declared were filled up above ("12" at 2 decimals is 1200 units). More
  // than declared keep their own scale first, and rescaled() then brings "1.234" to 2 decimals.
  Decimal d(neg ? -units : units, std::max(scale, decimals));
  return d.scale() == decimals ? d : d.rescaled(decimals);
}

// Fast path for the shape encode_numeric() writes: right-aligned, the point exactly where the
// decimals put it. False means the bytes have another shape, not that they hold no number, so
// callers go on to decode_numeric(). `units` is set only when the answer is true.
bool decode_numeric_fixed(std::string_view b, int decimals, std::int64_t& units) {
  const std::size_t n = b.size();
  std::size_t i = 0;
  while (i < n && b[i] == ' ') ++i;
  if (i == n) {
    units = 0;
    return true;
  }
  const bool neg = b[i] == '-';
  if (neg) ++i;
  const std::size_t d = static_cast<std::size_t>(decimals);
  // Keeps the unsigned subtraction below from wrapping when the field is too narrow for its
  // decimals.
  if (d + 1 > n) return false;
  // "  12.34" with 2 decimals has 7 bytes, so the point must be at index 4; the digits around it
  // give 1234 units.
  const std::size_t point = d > 0 ? n - d - 1 : n;
  // At least one character must stand before the point, so ".50" is left to the slower decoder.
  if (i >= point || (d > 0 && b[point] != '.')) return false;
  if (point - i + d > 18) return false;
  std::int64_t v = 0;
  for (; i < point; ++i) {
    // Bytes below '0' wrap to a large unsigned number, so the one comparison that follows rejects
    // both sides of the digit range.
    const unsigned c = static_cast<unsigned char>(b[i]) - unsigned{'0'};
    if (c > 9) return false;
    v = v * 10 + static_cast<std::int64_t>(c);
  }
  // Without decimals `point` equals n, so this loop does not run.
  for (i = point + 1; i < n; ++i) {
    const unsigned c = static_cast<unsigned char>(b[i]) - unsigned{'0'};
    if (c > 9) return false;
    v = v * 10 + static_cast<std::int64_t>(c);
  }
  units = neg ? -v : v;
  return true;
}

// Stores two little-endian 32-bit numbers: the Julian day, then the milliseconds since midnight.
// Noon is 43200000. An empty value is eight zero bytes, which decode_datetime() reads back as
// empty because day 0 is below its range.
void encode_datetime(const DateTime& dt, char out[8]) {
  if (dt.empty()) {
    std::memset(out, 0, 8);
    return;
  }
  put_le32(out, static_cast<std::uint32_t>(dt.date().to_julian()));
  put_le32(out + 4, static_cast<std::uint32_t>(dt.seconds_of_day()) * 1000u);
}

DateTime decode_datetime(std::string_view b) {
  if (b.size() < 8) return DateTime();
  std::uint32_t day = get_le32(b.data());
  std::uint32_t ms = get_le32(b.data() + 4);
  // Julian days of years 1..9999 only; anything else is no date.
  if (day < 1721426u || day > 5373484u) return DateTime();
  if (ms >= 86400000u) return DateTime();
  // Fractions of a second are dropped: 1999 ms reads as 1 second.
  return DateTime(Date::from_julian(static_cast<std::int64_t>(day)), static_cast<int>(ms / 1000u));
}

// Reads eight digits as year, month and day: "20240229" gives 2024, 2, 29. A blank field fails the
// digit test and comes back as the empty date, as does a day the calendar lacks.
Date decode_date(std::string_view b) {
  if (b.size() != 8) return Date();
  int v[3] = {0, 0, 0};
  const int lens[3] = {4, 2, 2};
  std::size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < lens[k]; ++i, ++p) {
      unsigned char c = static_cast<unsigned char>(b[p]);
      if (!std::isdigit(c)) return Date();
      v[k] = v[k] * 10 + (c - '0');
    }
  }
  auto d = Date::from_ymd(v[0], v[1], v[2]);
  return d ? *d : Date();
}

// ---- Record

Record::Record(std::shared_ptr<const RecordLayout> layout) : layout_(std::move(layout)) {
  bytes_.assign(static_cast<std::size_t>(layout_->record_length()), ' ');
  clear();
}

// Blanks the whole record, including byte 0, where a space means not deleted. Datetime fields get
// zeros, the same bytes encode_datetime() writes for an empty value.
void Record::clear() {
  bytes_.assign(static_cast<std::size_t>(layout_->record_length()), ' ');
  for (int i = 0; i < layout_->field_count(); ++i)
    if (layout_->field(i).type == FieldType::datetime)
      std::memset(&bytes_[static_cast<std::size_t>(layout_->offset(i))], 0, 8);
}

// The view points into the record's own buffer, so later writes to the field show through it. The
// field number is not checked here.
std::string_view Record::raw(int field) const {
  return std::string_view(bytes_).substr(static_cast<std::size_t>(layout_->offset(field)),
                                         static_cast<std::size_t>(layout_->field(field).width));
}

std::string Record::text(int field) const {
  const FieldDef& f = layout_->field(field);
  switch (f.type) {
    case FieldType::character: {
      std::string_view v = raw(field);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      return cp1250_to_utf8(v);
    }
    // The stored digits as they stand, without decoding, so text that is no number is shown too.
    case FieldType::numeric: return trim(raw(field));
    case FieldType::date: return date(field).to_text();
    case FieldType::datetime: return datetime(field).to_text();
  }
  return cp1250_to_utf8(rtrim(raw(field)));  // other types of foreign tables: as they stand
}

std::string Record::text_padded(int field) const { return cp1250_to_utf8(raw(field)); }

// Tries the strict decoder first and the tolerant one after it. Unreadable bytes end as zero, so a
// caller can't tell them from a blank field.
Decimal decimal_of_bytes(std::string_view bytes, int decimals) {
  std::int64_t units = 0;
  if (decode_numeric_fixed(bytes, decimals, units)) return Decimal(units, decimals);
  auto d = decode_numeric(bytes, decimals);
  return d ? *d : Decimal(0, decimals);
}

Money money_of_bytes(std::string_view bytes, int decimals) {
  std::int64_t units = 0;
  if (decimals == 2 && decode_numeric_fixed(bytes, 2, units)) return Money::from_grosze(units);
  const Decimal d = decimal_of_bytes(bytes, decimals);
  // A whole number of 18 digits has no room for its grosze: unreadable as money, so 0.
  std::int64_t limit = std::numeric_limits<std::int64_t>::max();
  // One division for each decimal the value lacks: at scale 0 the limit becomes 92233720368547758,
  // the largest whole number whose hundredths still fit in 64 bits.
  for (int k = d.scale(); k < 2; ++k) limit /= 10;
  if (d.units() > limit || d.units() < -limit) return Money();
  return Money::from_decimal(d);
}

std::int64_t integer_of_bytes(std::string_view bytes, int decimals) {
  std::int64_t units = 0;
  if (decimals == 0 && decode_numeric_fixed(bytes, 0, units)) return units;
  // A field with decimals is brought to a whole number by rescaled().
  return decimal_of_bytes(bytes, decimals).rescaled(0).units();
}

Decimal Record::decimal(int field) const { return decimal_of_bytes(raw(field), layout_->field(field).decimals); }

Money Record::money(int field) const { return money_of_bytes(raw(field), layout_->field(field).decimals); }

std::int64_t Record::integer(int field) const { return integer_of_bytes(raw(field), layout_->field(field).decimals); }

// A datetime field gives its day part; the bytes of other types are read as eight digits.
Date Record::date(int field) const {
  const FieldDef& f = layout_->field(field);
  if (f.type == FieldType::datetime) return decode_datetime(raw(field)).date();
  return decode_date(raw(field));
}

DateTime Record::datetime(int field) const {
  const FieldDef& f = layout_->field(field);
  if (f.type == FieldType::date) {
    Date d = decode_date(raw(field));
    return DateTime(d, 0);
  }
  return decode_datetime(raw(field));
}

// Stores the bytes without conversion, pads short input with spaces and cuts long input to the
// field's width: "ABCDEF" in a field of 4 becomes "ABCD" and the answer is still ok.
Status Record::set_raw(int field, std::string_view b) {
  if (field < 0 || field >= layout_->field_count())
    return Status::Error(Cond::not_found, "zapis pola", "brak pola nr " + std::to_string(field + 1));
  const auto w = static_cast<std::size_t>(layout_->field(field).width);
  const std::size_t n = std::min(b.size(), w);
  char* p = bytes_.data() + layout_->offset(field);
  std::memmove(p, b.data(), n);  // the bytes may come from this record itself
  std::memset(p + n, ' ', w - n);
  return Status::Ok();
}

namespace {

Status wrong_kind(const FieldDef& f) {
  return Status::Error(Cond::invalid_argument, "zapis pola " + f.name, "wartość niewłaściwego rodzaju dla tego pola");
}

}  // namespace

// The field's type decides which kinds of value are accepted. Character fields take all the kinds
// handled below and cut long text through set_raw(), while numeric fields refuse a number that
// does not fit.
Status Record::set(int field, const FieldValue& v) {
  if (field < 0 || field >= layout_->field_count())
    return Status::Error(Cond::not_found, "zapis pola", "brak pola nr " + std::to_string(field + 1));
  const FieldDef& f = layout_->field(field);
  std::string out;
  switch (f.type) {
    case FieldType::character: {
      if (auto* s = std::get_if<std::string>(&v))
        out = utf8_to_cp1250(*s);
      else if (auto* d = std::get_if<Decimal>(&v))
        out = d->to_string();
      else if (auto* m = std::get_if<Money>(&v))
        out = m->to_string();
      else if (auto* i = std::get_if<std::int64_t>(&v))
        out = std::to_string(*i);
      else if (auto* n = std::get_if<int>(&v))
        out = std::to_string(*n);
      else if (auto* dt = std::get_if<Date>(&v))
        out = dt->to_text();
      else if (auto* t = std::get_if<DateTime>(&v))
        out = t->to_text();
      else if (auto* b = std::get_if<bool>(&v))
        out.assign(1, *b ? 'T' : 'F');
      return set_raw(field, out);
    }
    case FieldType::numeric: {
      Decimal d;
      if (auto* s = std::get_if<std::string>(&v)) {
        auto p = Decimal::parse(*s);
        if (!p) return Status::Error(Cond::invalid_argument, "zapis pola " + f.name, "to nie jest liczba: " + *s);
        d = *p;
      } else if (auto* dd = std::get_if<Decimal>(&v))
        d = *dd;
      else if (auto* m = std::get_if<Money>(&v))
        d = m->to_decimal();
      else if (auto* i = std::get_if<std::int64_t>(&v))
        d = Decimal::whole(*i);
      else if (auto* n = std::get_if<int>(&v))
        d = Decimal::whole(*n);
      else
        return wrong_kind(f);
      // Straight into the record: on failure nothing has been written.
      Status s = encode_numeric(d, f.width, f.decimals, bytes_.data() + layout_->offset(field));
      // Keeps the condition and the detail but puts the field's name in the context, which the
      // encoder does not know.
      if (!s.ok()) return Status::Error(s.cond(), "zapis pola " + f.name, s.detail());
      return Status::Ok();
    }
    case FieldType::date: {
      Date d;
      if (auto* s = std::get_if<std::string>(&v)) {
        auto p = Date::parse(*s);
        if (!p) return Status::Error(Cond::invalid_argument, "zapis pola " + f.name, "to nie jest data: " + *s);
        d = *p;
      } else if (auto* dd = std::get_if<Date>(&v))
        d = *dd;
      else if (auto* t = std::get_if<DateTime>(&v))
        d = t->date();
      else
        return wrong_kind(f);
      return set_raw(field, d.to_dbf());
    }
    case FieldType::datetime: {
      DateTime t;
      if (auto* s = std::get_if<std::string>(&v)) {
        auto p = DateTime::parse(*s);
        if (!p) return Status::Error(Cond::invalid_argument, "zapis pola " + f.name, "to nie jest data i czas: " + *s);
        t = *p;
      } else if (auto* tt = std::get_if<DateTime>(&v))
        t = *tt;
      else if (auto* d = std::get_if<Date>(&v))
        t = DateTime(*d, 0);
      else
        return wrong_kind(f);
      // The eight bytes may contain zeros, so the length is passed explicitly to the view.
      char b[8];
      encode_datetime(t, b);
      return set_raw(field, std::string_view(b, 8));
    }
  }
  // Types only foreign tables have: text as it stands.
  if (auto* s = std::get_if<std::string>(&v)) return set_raw(field, utf8_to_cp1250(*s));
  return wrong_kind(f);
}

// Looks the name up on each call; code writing one field many times can keep the number from
// find() and use the other overload.
Status Record::set(std::string_view name, const FieldValue& v) {
  int i = layout_->find(name);
  if (i < 0) return Status::Error(Cond::not_found, "zapis pola", "brak pola " + std::string(name));
  return set(i, v);
}

}  // namespace irv::data
