// What irvtool's report and post commands share: the working month and settings of a working
// folder, its report tables opened read-only (so the tool may run beside the program), and the
// options both take.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "engine/dbf_table.h"
#include "reports/report_lists.h"

namespace irv::tools {

struct OpenReportTables {
  std::unique_ptr<data::DbfTable> baza, krst, dzialy, odpisy;
  ReportTables view(const std::string& dir) const { return {baza.get(), krst.get(), dzialy.get(), odpisy.get(), dir}; }
};

// MIESIAC.MEM (required), FLT.MEM and ULM.MEM (when present) into `st`, and the four tables.
// False, with the reason written to `err` after `who`, when something is missing.
bool open_for_reports(const std::string& dir, const char* who, ProgramState& st, OpenReportTables& t,
                      std::ostream& err);

// A whole number of at most `max` from text; false for anything else.
bool parse_count(const std::string& text, int max, int& out);

}  // namespace irv::tools
