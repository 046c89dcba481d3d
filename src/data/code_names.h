// The names of the dictionaries' codes: a class's name in KRST and a department's description in
// DZ, found by their code; the one look-up the register, the documents and the reports use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "data/keep_place.h"
#include "data/table_access.h"
#include "engine/dbf_record.h"

namespace irv::data {

// A department's description from its DZ record: `nazwa_1` and `nazwa_2` trimmed and joined by a
// blank, either alone when the other is empty.
std::string dzial_opis(const Record& dz);
std::string dzial_opis(std::string_view nazwa_1, std::string_view nazwa_2);

// Hands to `read` the record of `alias` whose `code_field`, the key of its tag `by_code`, is
// exactly `code` (trimmed). False when the table is not open, the code is empty or longer than the field,
// or no record holds it. The table's order, record and the current slot are kept.
template <class Read>
bool read_by_code(TableAccess& ta, const char* alias, int by_code, std::string_view code_field, std::string_view code,
                  Read&& read) {
  const std::string trimmed = trim(code);
  if (trimmed.empty() || !ta.used(alias)) return false;
  KeepPlace keep(ta, alias);
  const DbfTable* t = ta.table(alias);
  const int f = t->layout().find(code_field);
  if (f < 0 || !ta.set_order(by_code, alias)) return false;
  const auto width = static_cast<std::size_t>(t->layout().field(f).width);
  std::string key = utf8_to_cp1250(trimmed);
  if (key.size() > width) return false;  // longer than the field: no record can hold it
  key.resize(width, ' ');
  if (!ta.seek_bytes(key, alias) || ta.eof(alias) || (t = ta.table(alias)) == nullptr) return false;
  read(t->current());
  return true;
}

// The class's `nazwa` in KRST and the department's description in DZ; nothing when the table is
// closed or holds no such code.
std::optional<std::string> krst_name(TableAccess& ta, std::string_view krst);
std::optional<std::string> dzial_name(TableAccess& ta, std::string_view dzial);

}  // namespace irv::data
