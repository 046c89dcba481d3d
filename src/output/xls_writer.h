// Spreadsheet copies of report lists: a workbook in the Excel 5.0 (BIFF5) format, one sheet (more
// only for lists too long for one), the first row the column names and then one row per list row. Text is written in Windows-1250,
// money and decimals as numbers with a number format, dates as spreadsheet dates (yyyy.mm.dd).
// The record layout is described in docs/output.md.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "output/row_list.h"

namespace irv {

// A sheet of Excel 5.0 holds 16 384 rows: the column names and this many list rows. A longer
// list continues on further sheets ("Arkusz1 (2)", ...), each starting with the column names.
inline constexpr std::size_t kXlsRowsPerSheet = 16384 - 1;
// Lists longer than this are refused (the stream's offsets and the readers' memory set a limit).
inline constexpr std::size_t kXlsMaxRows = kXlsRowsPerSheet * 64;
inline constexpr std::size_t kXlsMaxColumns = 256;
// Longer texts are cut: a cell of this format holds at most 255 characters.
inline constexpr std::size_t kXlsMaxText = 255;

// The bytes of the workbook's "Book" stream (the BIFF5 records, without the compound file).
// `columns` chooses and orders the list's columns; empty means all of them.
// A name in `columns` that the list does not have gives a column with its name and no values.
// REQUIRES: list.size() <= kXlsMaxRows; at most kXlsMaxColumns columns.
std::string xls_book_stream(const RowList& list, const std::vector<std::string>& columns, std::string_view sheet_name);

// Writes the workbook to `path` (the caller gives the full name with ".xls"), replacing an
// existing file. The file is written beside the target under a temporary name and renamed into
// place, so a reader never sees half a file and a failure leaves the old file (or none) behind.
// Errors: not_found (folder missing), access_denied (no right to write there), invalid_argument
// (unknown column, too many rows or columns, a folder in place of the file), io_error; the
// context names the file, the detail says why, in Polish.
Status write_xls(const std::string& path, const RowList& list, const std::vector<std::string>& columns = {},
                 std::string_view sheet_name = "Arkusz1");

}  // namespace irv
