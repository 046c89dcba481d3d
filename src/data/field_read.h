// A field of a record by its name, for the few reads of a screen or a look-up where a typed reader
// (record_reader.h) or a binding would be more than the read: a name the record's table lacks
// (a table of an earlier edition) reads as empty or zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/money.h"
#include "engine/dbf_record.h"

namespace irv::data {

std::string field_text(const Record& r, std::string_view name);  // UTF-8, trailing blanks removed
std::int64_t field_int(const Record& r, std::string_view name);  // the whole part
int field_number(const Record& r, std::string_view name);        // the whole part, as a position or code
Money field_money(const Record& r, std::string_view name);
Decimal field_decimal(const Record& r, std::string_view name);
Date field_date(const Record& r, std::string_view name);
DateTime field_datetime(const Record& r, std::string_view name);

}  // namespace irv::data
