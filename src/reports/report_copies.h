// The reports' lists as printouts and spreadsheet copies read them: each list as a RowList with
// every field of its working list (plus the group descriptions the printouts show), the copies'
// file names and columns in their fixed order, and the messages after a copy.
#pragma once

#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/status.h"
#include "output/row_list.h"
#include "reports/report_lists.h"

namespace irv {

// The reports folder as typed with a separator added, or the working folder when empty.
std::string reports_folder(const std::string& typed, const std::string& working_folder);

// One spreadsheet copy: its file name without ".xls", its columns in order, the message after it.
struct CopySpec {
  std::string stem;
  std::vector<std::string> columns;
  std::string done_prefix;  // followed by the file's path
};

CopySpec ksiega_copy();                     // "ksiega_inw"
CopySpec stan_copy(const ProgramState& s);  // "stan_" + working year + "_" + working month
CopySpec nal_copy(int miesiac, int rok);    // "nal_" + year + "_" + month
CopySpec realised_copy(int rok);            // "lista_um_" + year
CopySpec plan_copy(int rok);                // "plan_" + year

// Writes the copy into `folder` (already with its separator) as stem + ".xls"; `path` gets the
// file's full name. The workbook is written beside its target and renamed into place, so a
// failure leaves nothing half-written. On failure `message` says in Polish what went wrong.
Status write_copy(const std::string& folder, const CopySpec& spec, const RowList& rows, std::string& path,
                  std::string& message);

// Lists as rows, in the list's current order. A card's rate is the one applied (its own, or its
// class's when its own is 0).
RowList ksiega_rows(const std::vector<KiRow>& rows);
RowList stan_rows(const std::vector<Card>& rows, const Dictionaries& d);
RowList nal_rows(const std::vector<NalRow>& rows, const Dictionaries& d);
RowList realised_rows(const std::vector<RealisedRow>& rows);
RowList plan_rows(const std::vector<PlanRow>& rows);

// The names of the month columns of the realised and plan lists: prefix + two-digit month.
std::string month_column(const char* prefix, int month);

}  // namespace irv
