/*
 * Builds seek keys in the byte form of the tags. With such a key the card list seeks the first
 * match and reads on while the field agrees, since the tag keeps equal codes together. The
 * caller's place in the table is held meanwhile.
 */
#include "register/table_read.h"

#include <algorithm>
#include <cstdio>

#include "common/codepage.h"
#include "data/schema.h"

namespace irv::reg {

std::string padded_key(std::string_view utf8, int width) {
  std::string b = utf8_to_cp1250(utf8);
  const auto w = static_cast<std::size_t>(width);
  if (b.size() > w) b.resize(w);
  b.append(w - b.size(), ' ');
  return b;
}

// A number with more digits than `width` is not cut: 42 in 4 gives two blanks and 42, 12345 in 4
// stays 12345.
std::string number_key(std::int64_t n, int width) {
  std::string s = std::to_string(n);
  const auto w = static_cast<std::size_t>(width);
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return s;
}

std::vector<DictCard> cards_with(data::TableAccess& ta, int tag, std::string_view field, int width,
                                 std::string_view code) {
  std::vector<DictCard> out;
  if (!ta.used(data::baza::kAlias)) return out;
  data::KeepPlace keep(ta, data::baza::kAlias);
  if (!ta.set_order(tag, data::baza::kAlias)) return out;
  const std::string key = padded_key(code, width);
  if (!ta.seek_bytes(key, data::baza::kAlias)) return out;
  data::DbfTable* t = ta.table(data::baza::kAlias);
  // Taken from the cut key, not from `code`, so a code longer than `width` bytes still matches
  // what the field can hold.
  const std::string want = rtrim(cp1250_to_utf8(key));
  while (!ta.eof(data::baza::kAlias)) {
    const data::Record& r = t->current();
    if (field_text(r, field) != want) break;
    out.push_back(DictCard{static_cast<int>(field_int(r, "pozycja")), field_text(r, "nazwa"), field_text(r, "krst"),
                           field_text(r, "numer"), field_text(r, "konto"), field_text(r, "konto_k"),
                           field_text(r, "konto_nk"), ta.recno(data::baza::kAlias)});
    if (!ta.skip(1, data::baza::kAlias)) break;
  }
  std::stable_sort(out.begin(), out.end(), [](const DictCard& a, const DictCard& b) { return a.pozycja < b.pozycja; });
  return out;
}

}  // namespace irv::reg
