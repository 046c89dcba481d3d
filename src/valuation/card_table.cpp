/*
 * Translates between the bytes of table records and the structures the valuation works on: cards,
 * write-off records and turnover records. Tables of name and member pairs drive the card side; a
 * binding resolves the names to field indexes once per layout, and loading, comparing and writing
 * then run over those lists. A change to a card goes through a lock, a fresh read, a
 * field-by-field comparison and a write of the differing fields alone. The other two tables are
 * read either along an index tag from a seek, or in one scan that filters on raw bytes before
 * decoding. Bindings and readers report a missing field through ok(), which has to be checked
 * before they decode anything.
 */
#include "valuation/card_table.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "data/record_reader.h"
#include "data/schema.h"

namespace irv {
namespace {

using data::FieldChange;
using data::Record;

// Each of these pairs ties a column name to a pointer to the Card member holding it, one struct
// per value type, so a single loop can read, compare or write all the fields of that type.
struct TextField {
  const char* name;
  std::string Card::*m;
};
struct DateField {
  const char* name;
  Date Card::*m;
};
struct DateTimeField {
  const char* name;
  DateTime Card::*m;
};
struct IntField {
  const char* name;
  int Card::*m;
};
struct DecimalField {
  const char* name;
  Decimal Card::*m;
};

// The order matters only in step with the index list resolved from it: text_[i] is the column of
// kText[i]. Rows may be moved, because the places used elsewhere are computed from the member and
// not written as numbers.
constexpr std::array<TextField, 25> kText = {{
    {"nazwa", &Card::nazwa},         {"krst", &Card::krst},           {"producent", &Card::producent},
    {"opis_1", &Card::opis_1},       {"opis_2", &Card::opis_2},       {"numer", &Card::numer},
    {"konto", &Card::konto},         {"dzial", &Card::dzial},         {"test_1", &Card::test_1},
    {"test_2", &Card::test_2},       {"test_3", &Card::test_3},       {"status", &Card::status},
    {"podstawa1", &Card::podstawa1}, {"podstawa2", &Card::podstawa2}, {"podstawa3", &Card::podstawa3},
    {"user_rej", &Card::user_rej},   {"user_upd", &Card::user_upd},   {"konto_k", &Card::konto_k},
    {"konto_nk", &Card::konto_nk},   {"kat_1", &Card::kat_1},         {"kat_2", &Card::kat_2},
    {"uwagi_1", &Card::uwagi_1},     {"uwagi_2", &Card::uwagi_2},     {"plik_zakup", &Card::plik_zakup},
    {"dummy", &Card::dummy},
}};
// The texts load_values() reads: the class code (rate look-up) and what the write-off record
// copies from the card, by their places in kText (found, and checked, by the compiler).
constexpr std::size_t text_place(std::string Card::*m) {
  // Gives 1 for krst and 7 for dzial as the table stands. A member that is not bound gives
  // kText.size(), one past the last place, which the static_assert below turns into a compile
  // error.
  for (std::size_t i = 0; i < kText.size(); ++i)
    if (kText[i].m == m) return i;
  return kText.size();
}
constexpr std::array<std::size_t, 4> kValueTexts = {text_place(&Card::krst), text_place(&Card::dzial),
                                                    text_place(&Card::kat_1), text_place(&Card::kat_2)};
static_assert(std::all_of(kValueTexts.begin(), kValueTexts.end(), [](std::size_t i) { return i < kText.size(); }),
              "every text load_values() reads is bound");
constexpr std::array<DateField, 7> kDates = {{
    {"z_dnia", &Card::z_dnia},
    {"dnia", &Card::dnia},
    {"do_dnia", &Card::do_dnia},
    {"start_ew", &Card::start_ew},
    {"start_um", &Card::start_um},
    {"data_rej", &Card::data_rej},
    {"data_wyd", &Card::data_wyd},
}};
constexpr std::array<DateTimeField, 2> kDateTimes = {{
    {"time_rej", &Card::time_rej},
    {"time_upd", &Card::time_upd},
}};
constexpr std::array<IntField, 3> kInts = {{
    {"pozycja", &Card::pozycja},
    {"rok_prod", &Card::rok_prod},
    {"pracownik", &Card::pracownik},
}};
constexpr std::array<DecimalField, 2> kDecimals = {{
    {"wskaznik", &Card::wskaznik},
    {"stawka", &Card::stawka},
}};
// The lists here make 25 + 7 + 2 + 3 + 2 = 39 rows, so kCardMoneyFields has to supply the other
// 29. The check compares totals, not names: a new column needs its own row and a higher total
// here.
static_assert(kText.size() + kDates.size() + kDateTimes.size() + kInts.size() + kDecimals.size() +
                      kCardMoneyFields.size() ==
                  68,
              "every BAZA field is bound");

template <class Arr>
bool resolve(const data::RecordLayout& l, const Arr& arr, std::vector<int>& out, std::string& missing) {
  // Indexes are pushed in the order of `arr`, so out[i] always belongs to arr[i]. At the first
  // name the layout lacks it stops, leaving `out` shorter than `arr` and the name in `missing`.
  for (const auto& f : arr) {
    const int i = l.find(f.name);
    if (i < 0) {
      missing = f.name;
      return false;
    }
    out.push_back(i);
  }
  return true;
}

int as_int(std::int64_t v) { return static_cast<int>(v); }

}  // namespace

// Only a lock held elsewhere is worth waiting for; any other failure is returned at once. At least
// one attempt is made even when `attempts` is 0 or negative, and the pause comes only between
// attempts: 3 attempts at 50 ms sleep at most 100 ms. When all fail, the caller gets the last
// locked or in_use status.
Status lock_with_retry(data::DbfTable& t, std::uint32_t recno, const LockRetry& retry) {
  Status s;
  for (int i = 0; i < std::max(1, retry.attempts); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(retry.pause_ms));
    s = t.lock_record(recno);
    if (s.ok() || (s.cond() != Cond::locked && s.cond() != Cond::in_use)) return s;
  }
  return s;
}

// The || chain stops at the first missing field, so the lists after it stay empty and the status
// names that one field. The constructor does not throw; whoever builds a binding checks ok()
// before loading with it.
CardBinding::CardBinding(const data::RecordLayout& layout) {
  std::string missing;
  if (!resolve(layout, kText, text_, missing) || !resolve(layout, kCardMoneyFields, money_, missing) ||
      !resolve(layout, kDates, date_, missing) || !resolve(layout, kDateTimes, datetime_, missing) ||
      !resolve(layout, kInts, int_, missing) || !resolve(layout, kDecimals, decimal_, missing))
    status_ = Status::Error(Cond::invalid_argument, "powiązanie karty z tabelą", "brak pola " + missing);
}

namespace {

// The money fields the value formulas read (formulas.h); umorz_bopo and umorz_bkpo are not among them.
constexpr std::array<CardMoneyField, 27> kFormulaMoney = {{
    {"wart_pocz", &Card::wart_pocz},
    {"wart_pdum", &Card::wart_pdum},
    {"wart_pdnk", &Card::wart_pdnk},
    {"wart_umpo", &Card::wart_umpo},
    {"wart_umpnk", &Card::wart_umpnk},
    {"wartosc_bo", &Card::wartosc_bo},
    {"wart_pd_bo", &Card::wart_pd_bo},
    {"wart_nk_bo", &Card::wart_nk_bo},
    {"umorz_bo", &Card::umorz_bo},
    {"umorz_bonk", &Card::umorz_bonk},
    {"z_wartosc", &Card::z_wartosc},
    {"z_wart_pd", &Card::z_wart_pd},
    {"z_wart_pnk", &Card::z_wart_pnk},
    {"z_umorz", &Card::z_umorz},
    {"z_umorz_nk", &Card::z_umorz_nk},
    {"z_w", &Card::z_w},
    {"z_w_pd", &Card::z_w_pd},
    {"z_w_pnk", &Card::z_w_pnk},
    {"z_u", &Card::z_u},
    {"z_u_nk", &Card::z_u_nk},
    {"umorz", &Card::umorz},
    {"umorz_nk", &Card::umorz_nk},
    {"wartosc_bk", &Card::wartosc_bk},
    {"wart_pd_bk", &Card::wart_pd_bk},
    {"wart_nk_bk", &Card::wart_nk_bk},
    {"umorz_bk", &Card::umorz_bk},
    {"umorz_bknk", &Card::umorz_bknk},
}};
constexpr std::array<DateField, 4> kComputeDates = {{
    {"z_dnia", &Card::z_dnia},
    {"start_ew", &Card::start_ew},
    {"start_um", &Card::start_um},
    {"do_dnia", &Card::do_dnia},
}};

// A view into the record and no copy. substr shortens the view when the width runs past the end
// and throws std::out_of_range when the offset itself does, so the bytes must be a record of the
// layout the slots came from.
std::string_view slice(std::string_view bytes, std::size_t offset, std::size_t width) {
  return bytes.substr(offset, width);
}

}  // namespace

// Keeps offset, width, decimals and type of each field instead of its index, so load() can work on
// bare record bytes without a Record. Unlike CardBinding it goes on after a missing field: the
// first missing name is reported, and a default Slot takes the place in the list. Check the status
// before calling load().
CardValueDecoder::CardValueDecoder(const data::RecordLayout& layout) {
  std::string missing;
  const auto slot = [&](const char* name, Slot& out) {
    const int i = layout.find(name);
    if (i < 0) {
      if (missing.empty()) missing = name;
      return;
    }
    const data::FieldDef& f = layout.field(i);
    out = {static_cast<std::size_t>(layout.offset(i)), static_cast<std::size_t>(f.width), f.decimals, f.type};
  };
  slot("pozycja", pozycja_);
  slot("stawka", stawka_);
  slot("krst", krst_);
  for (const CardMoneyField& m : kFormulaMoney) {
    Slot s;
    slot(m.name, s);
    money_.emplace_back(s, m.member);
  }
  for (const DateField& d : kComputeDates) {
    Slot s;
    slot(d.name, s);
    dates_.emplace_back(s, d.m);
  }
  if (!missing.empty())
    status_ = Status::Error(Cond::invalid_argument, "powiązanie karty z tabelą", "brak pola " + missing);
}

// Sets only the position, the rate, the 27 formula money fields and the four dates; every other
// member of `c` keeps what it held, so a Card reused across records must not be read for anything
// else.
void CardValueDecoder::load(std::string_view bytes, Card& c, std::string_view& krst) const {
  c.pozycja = as_int(data::integer_of_bytes(slice(bytes, pozycja_.offset, pozycja_.width), pozycja_.decimals));
  c.stawka = data::decimal_of_bytes(slice(bytes, stawka_.offset, stawka_.width), stawka_.decimals);
  for (const auto& [s, m] : money_) c.*m = data::money_of_bytes(slice(bytes, s.offset, s.width), s.decimals);
  for (const auto& [s, m] : dates_) {
    const std::string_view raw = slice(bytes, s.offset, s.width);
    // The column's type comes from the layout, so a date stored as a datetime is accepted too and
    // gives its date part.
    c.*m = s.type == data::FieldType::datetime ? data::decode_datetime(raw).date() : data::decode_date(raw);
  }
  // The class code is handed back as a view into `bytes`, with trailing spaces dropped and no
  // string built. It is valid only as long as those bytes are; a field of nothing but spaces gives
  // an empty view.
  krst = slice(bytes, krst_.offset, krst_.width);
  while (!krst.empty() && krst.back() == ' ') krst.remove_suffix(1);
}

// Needs a binding whose ok() succeeded: the last loop indexes text_ by fixed places, whereas the
// others stop at the size of their own list. The texts outside kValueTexts and both datetimes are
// left as they were in `c`.
void CardBinding::load_values(const Record& r, Card& c) const {
  for (std::size_t i = 0; i < money_.size(); ++i) c.*kCardMoneyFields[i].member = r.money(money_[i]);
  for (std::size_t i = 0; i < date_.size(); ++i) c.*kDates[i].m = r.date(date_[i]);
  for (std::size_t i = 0; i < int_.size(); ++i) c.*kInts[i].m = as_int(r.integer(int_[i]));
  for (std::size_t i = 0; i < decimal_.size(); ++i) c.*kDecimals[i].m = r.decimal(decimal_[i]);
  for (std::size_t t : kValueTexts) c.*kText[t].m = r.text(text_[t]);
}

// The column index in the bound layout, or -1 when the member is not a money field of the card or
// the binding stopped before reaching it.
int CardBinding::money_field(Money Card::*m) const {
  for (std::size_t i = 0; i < kCardMoneyFields.size() && i < money_.size(); ++i)
    if (kCardMoneyFields[i].member == m) return money_[i];
  return -1;
}

const char* CardBinding::money_name(Money Card::*m) {
  for (const CardMoneyField& f : kCardMoneyFields)
    if (f.member == m) return f.name;
  return nullptr;
}

// Builds on load_values() and adds the datetimes and all texts; the four value texts are simply
// read a second time.
Card CardBinding::load(const Record& r) const {
  Card c;
  load_values(r, c);
  for (std::size_t i = 0; i < text_.size(); ++i) c.*kText[i].m = r.text(text_[i]);
  for (std::size_t i = 0; i < datetime_.size(); ++i) c.*kDateTimes[i].m = r.datetime(datetime_[i]);
  return c;
}

// Lists the fields in which the two cards differ, each with the value from `b`. If only stawka
// went from one rate to another, the result is that single entry, and equal cards give an empty
// list, which update_card() takes as nothing to write.
std::vector<FieldChange> CardBinding::changes(const Card& a, const Card& b) const {
  std::vector<FieldChange> out;
  for (const auto& f : kInts)
    if (a.*f.m != b.*f.m) out.push_back({f.name, b.*f.m});
  for (const auto& f : kText)
    if (a.*f.m != b.*f.m) out.push_back({f.name, b.*f.m});
  for (const auto& f : kCardMoneyFields)
    if (a.*f.member != b.*f.member) out.push_back({f.name, b.*f.member});
  for (const auto& f : kDates)
    if (a.*f.m != b.*f.m) out.push_back({f.name, b.*f.m});
  for (const auto& f : kDateTimes)
    if (a.*f.m != b.*f.m) out.push_back({f.name, b.*f.m});
  for (const auto& f : kDecimals)
    if (a.*f.m != b.*f.m) out.push_back({f.name, b.*f.m});
  return out;
}

// The same groups in the same order as changes(), but without a comparison: every bound field is
// listed, also those at their default value.
std::vector<FieldChange> CardBinding::all_fields(const Card& c) const {
  std::vector<FieldChange> out;
  for (const auto& f : kInts) out.push_back({f.name, c.*f.m});
  for (const auto& f : kText) out.push_back({f.name, c.*f.m});
  for (const auto& f : kCardMoneyFields) out.push_back({f.name, c.*f.member});
  for (const auto& f : kDates) out.push_back({f.name, c.*f.m});
  for (const auto& f : kDateTimes) out.push_back({f.name, c.*f.m});
  for (const auto& f : kDecimals) out.push_back({f.name, c.*f.m});
  return out;
}

Card CardReader::card(const Record& r) {
  // The binding is kept until a record with another layout object arrives; pointers are compared,
  // not the fields. A binding that failed is kept as well, so a run of foreign records does not
  // look the names up again for each one.
  if (!binding_ || layout_ != r.layout_ptr()) {
    layout_ = r.layout_ptr();
    binding_.emplace(*layout_);
  }
  if (!binding_->ok().ok()) return Card{};  // not a card's layout: nothing to read
  return binding_->load(r);
}

// Takes no lock, so the card may change after the read; to modify it use update_card(), which
// reads again under the lock. `out` is untouched on failure.
Status load_card(data::DbfTable& baza, const CardBinding& b, std::uint32_t recno, Card& out) {
  if (!b.ok().ok()) return b.ok();
  Record r;
  Status s = baza.read(recno, r);
  if (!s.ok()) return s;
  out = b.load(r);
  return Status::Ok();
}

Status update_card(data::DbfTable& baza, const CardBinding& b, std::uint32_t recno,
                   const std::function<void(Card&)>& change, const LockRetry& retry, Card* after, bool values_only) {
  if (!b.ok().ok()) return b.ok();
  // Remembered before locking so that a lock the caller already holds survives this call; only one
  // taken here is released at the end.
  const bool held_before = baza.holds_record(recno);
  Status s = lock_with_retry(baza, recno, retry);
  if (!s.ok()) return s;
  Card before;
  Record r;
  // Read after the lock is taken, so `change` works on the current values and not on a copy the
  // caller loaded earlier.
  s = baza.read(recno, r);
  if (s.ok()) {
    // With values_only the remaining texts and the datetimes are at their defaults in both copies,
    // so they compare equal and are not written. `change` may still set one: user_upd set to "AK"
    // differs from the empty default and is written. Setting such a text to empty makes no
    // difference and writes nothing, so a change that reads or clears one needs the full load.
    if (values_only)
      b.load_values(r, before);
    else
      before = b.load(r);
    Card next = before;
    change(next);
    const std::vector<FieldChange> ch = b.changes(before, next);
    if (!ch.empty()) s = baza.replace(recno, ch);
    // Filled also when nothing differed, but not after a failed write. With values_only this card
    // is as partial as the one loaded above.
    if (s.ok() && after) *after = std::move(next);
  }
  // Reached after a failed read or write as well, so no error path leaves behind a lock taken
  // here.
  if (!held_before) baza.unlock_record(recno);
  return s;
}

// Numbers are right-aligned with spaces to form the key text: num_key(42, 6) is four spaces and
// "42". The width is a minimum, so 1234567 at width 6 comes out as seven characters and is not
// cut.
std::string num_key(std::int64_t n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(n));
  return buf;
}

// A missing card is not an error: the result is Ok with `recno` 0, which callers must test before
// using it. The table's active order and current record are changed by the search.
Status find_card(data::DbfTable& baza, int pozycja, std::uint32_t& recno) {
  recno = 0;
  Status s = baza.set_order(data::baza::kByPozycja);
  if (s.ok()) s = baza.seek(num_key(pozycja, 6));
  if (!s.ok()) return s;
  if (baza.found()) recno = baza.recno();
  return Status::Ok();
}

// ---------------------------------------------------------------------------- ODPISY

using data::odpisy::Field;
namespace ob = data::obroty;

// Needs a reader whose ok() succeeded. Callers that go through many records build the reader once
// and pass it in with each record's bytes.
OdpisRecord odpis_from(const data::OdpisyReader& rd, std::string_view bytes) {
  OdpisRecord o;
  o.pozycja = rd.number(bytes, Field::pozycja);
  o.krst = rd.text(bytes, Field::krst);
  o.dzial = rd.text(bytes, Field::dzial);
  o.kwota = rd.money(bytes, Field::kwota);
  o.kwota_nk = rd.money(bytes, Field::kwota_nk);
  o.miesiac = rd.number(bytes, Field::miesiac);
  o.rok = rd.number(bytes, Field::rok);
  o.stawka = rd.decimal(bytes, Field::stawka);
  o.kat_1 = rd.text(bytes, Field::kat_1);
  o.kat_2 = rd.text(bytes, Field::kat_2);
  return o;
}

// Resolves the field names on every call, so it suits single records. A layout that does not fit
// gives a default record and no error.
OdpisRecord odpis_from_record(const Record& r) {
  const data::OdpisyReader rd(r.layout());
  return rd.ok().ok() ? odpis_from(rd, r.bytes()) : OdpisRecord{};
}

// Stops at the first field that cannot be set; `r` then holds the fields set before it and should
// not be stored.
Status write_odpis(const data::OdpisyReader& rd, const OdpisRecord& o, Record& r) {
  Status s;
  for (const auto& [f, v] : {std::pair<Field, data::FieldValue>{Field::pozycja, o.pozycja},
                             {Field::krst, o.krst},
                             {Field::dzial, o.dzial},
                             {Field::kwota, o.kwota},
                             {Field::kwota_nk, o.kwota_nk},
                             {Field::miesiac, o.miesiac},
                             {Field::rok, o.rok},
                             {Field::stawka, o.stawka},
                             {Field::kat_1, o.kat_1},
                             {Field::kat_2, o.kat_2}})
    if (!(s = rd.set(r, f, v)).ok()) return s;
  return s;
}

// The record is completed in memory before the append, so a value that cannot be stored leaves the
// table as it was.
Status append_odpis(data::DbfTable& odpisy, const OdpisRecord& o) {
  const data::OdpisyReader rd(odpisy.layout());
  if (!rd.ok().ok()) return rd.ok();
  Record r(odpisy.layout_ptr());
  Status s = write_odpis(rd, o, r);
  if (!s.ok()) return s;
  return odpisy.append(r);
}

namespace {
// Reads on from a seek while the key of tag `tag` starts with `key`.
template <class Fn>
Status read_keyed(data::DbfTable& t, int tag, const std::string& key, Fn&& fn) {
  // Changes the table's order and position, and does not put them back. `fn` ends the walk by
  // returning false, normally at the first record past the wanted key, so it has to compare the
  // decoded fields itself. It must take what it needs from the bytes before returning, as the skip
  // moves on to another record. No match at all is Ok, with nothing passed to `fn`.
  Status s = t.set_order(tag);
  if (s.ok()) s = t.seek(key);
  if (!s.ok()) return s;
  if (!t.found()) return Status::Ok();
  while (s.ok() && !t.eof()) {
    if (!fn(t.current().bytes(), t.recno())) break;
    s = t.skip(1);
  }
  return s;
}
}  // namespace

Status read_month_odpisy(data::DbfTable& odpisy, int rok, int miesiac,
                         std::vector<std::pair<std::uint32_t, OdpisRecord>>& out) {
  // The key joins the year in four places and the month in two: March 2024 seeks "2024 3" and
  // December "202412". Record numbers are returned beside the values so the caller can address the
  // same records again. An error midway leaves in `out` what was read up to then.
  out.clear();
  const data::OdpisyReader rd(odpisy.layout());
  if (!rd.ok().ok()) return rd.ok();
  return read_keyed(odpisy, data::odpisy::kByMonth, num_key(rok, 4) + num_key(miesiac, 2),
                    [&](std::string_view bytes, std::uint32_t recno) {
                      OdpisRecord o = odpis_from(rd, bytes);
                      if (o.rok != rok || o.miesiac != miesiac) return false;
                      out.emplace_back(recno, std::move(o));
                      return true;
                    });
}

Status read_year_write_offs(data::DbfTable& odpisy, int rok, int miesiac, std::map<int, CardYearWriteOffs>& out) {
  out.clear();
  const data::OdpisyReader rd(odpisy.layout());
  if (!rd.ok().ok()) return rd.ok();
  // One pass over the record bytes, in record order: a registration reads the year of every card,
  // and a walk of the year's tag would read them one by one in key order. Only the five fields are
  // decoded, in place; the sums gather by position in a vector and go to the map once, in order.
  std::vector<CardYearWriteOffs> by_pozycja;
  std::vector<bool> seen;
  Status s = odpisy.scan_bytes([&](std::uint32_t recno, std::string_view bytes) {
    // The first byte of a record is its deletion mark. The scan passes over the bytes as stored,
    // so deleted records are dropped here.
    if (!bytes.empty() && bytes[0] == '*') return Status::Ok();
    if (rd.integer(bytes, Field::rok) != rok) return Status::Ok();
    const std::int64_t poz = rd.integer(bytes, Field::pozycja);
    // The position becomes a vector index, so a negative one must not get through, and the upper
    // bound keeps a damaged number from demanding a huge allocation.
    if (poz < 0 || poz > 9'999'999) return Status::Ok();
    const auto i = static_cast<std::size_t>(poz);
    if (i >= by_pozycja.size()) {
      // At least doubles, to keep growth cheap when positions rise steadily: from size 6, position
      // 6 gives max(7, 12) = 12, while position 100 goes straight to 101. `seen` must grow with
      // it, as both are indexed by position.
      by_pozycja.resize(std::max(i + 1, by_pozycja.size() * 2));
      seen.resize(by_pozycja.size());
    }
    CardYearWriteOffs& c = by_pozycja[i];
    // Tells a card whose write-offs add up to zero from a position that never occurred; only the
    // former gets an entry in the map.
    seen[i] = true;
    const Money w = rd.money(bytes, Field::kwota), n = rd.money(bytes, Field::kwota_nk);
    // The asked month is summed apart and its record numbers are kept; `others` takes the rest of
    // the year, months after the asked one included.
    if (rd.integer(bytes, Field::miesiac) == miesiac) {
      c.month.add(w, n);
      c.month_records.push_back(recno);
    } else {
      c.others.add(w, n);
    }
    return Status::Ok();
  });
  // Nothing has been moved to `out` yet, so a failed scan leaves it empty and not partly summed.
  if (!s.ok()) return s;
  // Positions rise with the index, so the end of the map is always the right hint and each
  // insertion takes constant time.
  for (std::size_t i = 0; i < by_pozycja.size(); ++i)
    if (seen[i]) out.emplace_hint(out.end(), static_cast<int>(i), std::move(by_pozycja[i]));
  return Status::Ok();
}

Status read_card_odpisy(data::DbfTable& odpisy, int pozycja, std::vector<OdpisRecord>& out) {
  out.clear();
  const data::OdpisyReader rd(odpisy.layout());
  if (!rd.ok().ok()) return rd.ok();
  // The six-character position alone is the start of this tag's key, so the seek lands on the
  // card's first record and the walk covers all its months until another position appears.
  return read_keyed(odpisy, data::odpisy::kByPozycjaMonth, num_key(pozycja, 6),
                    [&](std::string_view bytes, std::uint32_t) {
                      OdpisRecord o = odpis_from(rd, bytes);
                      if (o.pozycja != pozycja) return false;
                      out.push_back(std::move(o));
                      return true;
                    });
}

// ---------------------------------------------------------------------------- OBROTY

ObrotRecord obrot_from(const data::ObrotyReader& rd, std::string_view bytes) {
  // Plain decoding without checks; `rd` must have resolved its fields, which the callers here test
  // through ok() first.
  ObrotRecord o;
  o.pozycja = rd.number(bytes, ob::Field::pozycja);
  o.rodzaj = rd.text(bytes, ob::Field::rodzaj);
  o.data = rd.date(bytes, ob::Field::data);
  o.miesiac = rd.number(bytes, ob::Field::miesiac);
  o.rok = rd.number(bytes, ob::Field::rok);
  o.dokument = rd.text(bytes, ob::Field::dokument);
  o.z_w = rd.money(bytes, ob::Field::z_w);
  o.z_w_pd = rd.money(bytes, ob::Field::z_w_pd);
  o.z_w_pnk = rd.money(bytes, ob::Field::z_w_pnk);
  o.z_u = rd.money(bytes, ob::Field::z_u);
  o.z_u_nk = rd.money(bytes, ob::Field::z_u_nk);
  o.wartosc_bk = rd.money(bytes, ob::Field::wartosc_bk);
  o.wart_pd_bk = rd.money(bytes, ob::Field::wart_pd_bk);
  o.wart_nk_bk = rd.money(bytes, ob::Field::wart_nk_bk);
  o.umorz_bk = rd.money(bytes, ob::Field::umorz_bk);
  o.umorz_bkpo = rd.money(bytes, ob::Field::umorz_bkpo);
  o.umorz_bknk = rd.money(bytes, ob::Field::umorz_bknk);
  return o;
}

// As with odpis_from_record(), an unsuitable layout shows only as a default record.
ObrotRecord obrot_from_record(const Record& r) {
  const data::ObrotyReader rd(r.layout());
  return rd.ok().ok() ? obrot_from(rd, r.bytes()) : ObrotRecord{};
}

// The records come in the order of the tag. A card without any gives Ok and an empty list.
Status read_card_obroty(data::DbfTable& obroty, int pozycja, std::vector<ObrotRecord>& out) {
  out.clear();
  const data::ObrotyReader rd(obroty.layout());
  if (!rd.ok().ok()) return rd.ok();
  return read_keyed(obroty, ob::kByPozycja, num_key(pozycja, 6), [&](std::string_view bytes, std::uint32_t) {
    ObrotRecord o = obrot_from(rd, bytes);
    if (o.pozycja != pozycja) return false;
    out.push_back(std::move(o));
    return true;
  });
}

Status read_month_obroty(data::DbfTable& obroty, int rok, int miesiac, std::map<int, std::vector<ObrotRecord>>& out) {
  out.clear();
  const data::ObrotyReader rd(obroty.layout());
  if (!rd.ok().ok()) return rd.ok();
  // Only the month and the kind are read from every record; a record of the month is decoded whole.
  return obroty.scan_bytes([&](std::uint32_t, std::string_view bytes) {
    if (rd.integer(bytes, ob::Field::rok) != rok || rd.integer(bytes, ob::Field::miesiac) != miesiac)
      return Status::Ok();
    // The kind is compared on the raw bytes, so a record of any kind but these two is rejected
    // before strings are built for it.
    const std::string_view rodzaj = rd.raw_text(bytes, ob::Field::rodzaj);
    if (rodzaj != kRodzajZW && rodzaj != kRodzajBO) return Status::Ok();
    ObrotRecord o = obrot_from(rd, bytes);
    // The first record of a card creates its list, and later ones follow in scan order. A card
    // with nothing in the month has no key, so look it up with find() and do not expect an empty
    // list.
    out[o.pozycja].push_back(std::move(o));
    return Status::Ok();
  });
}

}  // namespace irv
