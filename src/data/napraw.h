// The repair of a corrupted table: with the user's consent, the table's live records are copied
// into a backup table beside it, the table is emptied, packed and filled again from the backup.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/prompts.h"
#include "data/table_access.h"

namespace irv::data {

// The file a condition's text names: what stands between its first two apostrophes; empty when
// there are fewer than two.
std::string napraw_file(std::string_view text);
// The backup's name for a table file at the given second of the day: the name without its
// four-character extension, "_" and the last four digits of the seconds written in ten digits.
// ("dir/BAZA.DBF", 45296) -> "dir/BAZA_5296".
std::string napraw_backup_name(std::string_view file, int seconds_of_day);

// REQUIRES: nothing else of this station holds the table (the repair closes every table and
// container first). Messages through the layer's prompts; the clock names the backup.
void napraw(TableAccess& access, Prompts& prompts, const Clock& clock, std::string_view text);

// Points the layer's handler at napraw for corrupted tables.
void install_napraw(TableAccess& access, Prompts& prompts, const Clock& clock);

}  // namespace irv::data
