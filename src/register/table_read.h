// Small readers over the access layer shared by the register screens' services: fields of the
// current record by name, and the list of the cards of one class or department that both dictionaries show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/date.h"
#include "common/money.h"
#include "data/field_read.h"
#include "data/keep_place.h"
#include "data/table_access.h"
#include "engine/dbf_record.h"

namespace irv::reg {

// Fields of a record by name (data/field_read.h), as the register's services call them.
using data::field_date;
using data::field_decimal;
using data::field_int;
using data::field_money;
using data::field_text;

// The value as key bytes of a text field of `width` table bytes: Windows-1250, padded with blanks
// or cut, so that a seek finds exactly that value and not a longer one beginning with it.
std::string padded_key(std::string_view utf8, int width);
// A whole number as the tags hold it: right-aligned in `width` characters.
std::string number_key(std::int64_t n, int width);

// One card of the second page of a dictionary.
struct DictCard {
  int pozycja = 0;
  std::string nazwa;
  std::string krst;
  std::string numer;
  std::string konto;
  std::string konto_k;
  std::string konto_nk;
  std::uint32_t rekord = 0;  // the card's record number in BAZA
};

// The cards of BAZA whose `field` equals `code` exactly, found by a seek in BAZA's tag `tag`
// (whose key begins with that field of `width` bytes) and read while the field matches; in
// position order. BAZA's order and current card are as they were afterwards.
std::vector<DictCard> cards_with(data::TableAccess& ta, int tag, std::string_view field, int width,
                                 std::string_view code);

}  // namespace irv::reg
