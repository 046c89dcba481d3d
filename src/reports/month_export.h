// The spreadsheet copy of the monthly depreciation list: the rows of the working list DK, in
// their current order, written as an Excel 5.0 workbook "nal_" + year + "_" + month + ".xls" in
// the export folder, with the columns the accounting office reads.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/status.h"
#include "output/row_list.h"
#include "valuation/monthly_run.h"

namespace irv {

// The columns of the copy, in this order: one layout for every copy of a month's write-offs,
// whether the monthly run writes it before registering or the reports window after.
const std::vector<std::string>& month_export_columns();

// "Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: " followed by the trimmed
// export path without ".xls".
std::string month_exported_message(const std::string& export_path);

// The export path without ".xls": the folder with a separator appended when missing (fun_pth),
// then "nal_", the four-digit working year, "_" and the two-digit working month.
std::string month_export_path(const std::string& folder, const ProgramState& st);

// The list rows as the copy holds them: pozycja, nazwa, krst, producent, rok_prod, opis_1,
// opis_2, numer, konto, dzial, stawka (the rate applied), umorz and umorz_nk (the write-offs of
// the working year registered before this month), umorzenie and umorzenie2 (the month's write-off
// and its non-cost part).
RowList month_export_rows(std::span<const DkRow> rows);

// Writes the rows to the workbook `file` (the full name, ".xls" included), replacing it.
// The conditions of write_xls (folder missing, no right to write, ...) with Polish details.
Status write_month_xls(const std::string& file, std::span<const DkRow> rows);

// The export of the run's screen: writes `export_path` + ".xls" and gives the message to show
// (title "Gotowe...") in `message` when it succeeded; on failure `message` says, in Polish, that
// the file was not written and why.
Status export_month_xls(const std::string& export_path, std::span<const DkRow> rows, std::string& message);

}  // namespace irv
