// The working list DK of the monthly run as a prepared row list for its printouts (nal_mies1,
// nal_mies2). The spreadsheet copy has its own rows (reports/month_export.h).
#pragma once

#include <span>

#include "output/row_list.h"
#include "valuation/depreciation_run.h"

namespace irv {

// Every field the run fills, one row per list row (read_dk_rows: in the list's current order).
RowList dk_row_list(std::span<const DkRow> rows);

}  // namespace irv
