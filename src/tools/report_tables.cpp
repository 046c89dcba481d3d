/*
 * Loads what a report needs before any row is read: the working month first, then the optional
 * settings, then the tables. A bad month or a table that does not open ends the work, while a
 * settings file that fails to load is only reported.
 */
#include "tools/report_tables.h"

#include <utility>

#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "tools/advice.h"
#include "valuation/period.h"
#include "valuation/working_month.h"

namespace irv::tools {

bool open_for_reports(const std::string& dir, const char* who, ProgramState& st, OpenReportTables& t,
                      std::ostream& err) {
  if (!take_file_month(dir, who, st, err)) return false;
  // Checked before fix_period_dates(), which works on this month.
  if (st.mm_miesiac < 1 || st.mm_miesiac > 12) {
    err << who << ": miesiąc roboczy " << st.mm_miesiac << " nie jest miesiącem od 1 do 12\n";
    return false;
  }
  fix_period_dates(st);
  Status s;
  for (MemFile f : {MemFile::flt, MemFile::ulm}) {
    s = restore_mem(f, dir, st);
    if (!s.ok() && s.cond() != Cond::not_found) err << who << ": " << s.context() << ": " << s.detail() << "\n";
  }
  data::OpenOptions oo;
  oo.read_only = true;
  for (auto [name, table] : {std::pair{data::baza::kName, &t.baza},
                             {data::krst::kName, &t.krst},
                             {data::dzialy::kName, &t.dzialy},
                             {data::odpisy::kName, &t.odpisy}}) {
    // On a failure the tables opened earlier stay in `t`; its owner releases them.
    s = data::DbfTable::open(data::table_path(dir, name), oo, *table);
    if (!s.ok()) {
      err << who << ": " << s.context() << ": " << s.detail() << "\n";
      return false;
    }
  }
  return true;
}

bool parse_count(const std::string& text, int max, int& out) {
  // Nine digits reach at most 999999999, so the sum below cannot overflow a 32-bit int. Signs and
  // spaces are refused, leading zeros are accepted ("012" gives 12), and `out` is left alone on
  // failure.
  if (text.empty() || text.size() > 9) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  out = n;
  return true;
}

}  // namespace irv::tools
