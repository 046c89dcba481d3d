// The program's repair of a corrupted table, started by the error handler: the user's consent,
// then the safe repair of repair.h, and the account of what it did.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/prompts.h"
#include "data/repair.h"
#include "data/table_access.h"

namespace irv::data {

// The file a condition's text names: what stands between its first two apostrophes; empty when
// there are fewer than two.
std::string napraw_file(std::string_view text);

// REQUIRES: nothing else of this station holds the table (the repair closes every table and
// container first). Messages through the layer's prompts; the clock names the backup.
// `make_progress` (may be empty) shows the repair's progress; the repair may be stopped until
// its new files are ready, and then leaves the table as it was.
void napraw(TableAccess& access, Prompts& prompts, const Clock& clock, std::string_view text,
            const ProgressFactory& make_progress = {});

// Points the layer's handler at napraw for corrupted tables.
void install_napraw(TableAccess& access, Prompts& prompts, const Clock& clock, ProgressFactory make_progress = {});

}  // namespace irv::data
