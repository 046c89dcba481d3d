// The working list DK of the monthly run as a prepared row list: what its printouts (nal_mies1,
// nal_mies2) and its spreadsheet copy "nal_" + year + "_" + month + ".xls" are made from.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "output/row_list.h"
#include "valuation/depreciation_run.h"

namespace irv {

// Every field the run fills, one row per list row in the list's current order.
RowList dk_row_list(const DkList& list);

// The columns of the spreadsheet copy, in this order.
const std::vector<std::string>& dk_export_columns();

inline constexpr const char* kMsgExported =
    "Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: ";

// Writes the list, in its current order, to `path_without_xls` + ".xls" in the Excel 5.0 format,
// replacing an existing file. A failure leaves the old file (or none) and says why, in Polish.
Status export_month_xls(const std::string& path_without_xls, const DkList& list);

}  // namespace irv
