/*
 * Draws and keeps the document numbers. Each change of a counter runs as a callback inside
 * update_mem_locked, working on the state handed to it and not on the caller's, so a refused
 * change never touches the caller's counters.
 */
#include "documents/numbering.h"

#include "common/settings_files.h"
#include "valuation/records.h"

namespace irv {

bool doc_kind_of(std::string_view r, DocKind& out) {
  if (is_acceptance(r))
    out = DocKind::ot;
  else if (r == kRodzajZW)
    out = DocKind::zw;
  else if (r == kRodzajWZ)
    out = DocKind::wz;
  else if (r == kRodzajBO)
    out = DocKind::bo;
  else
    return false;
  return true;
}

// Returns a reference so that draw_number can raise the counter in place.
int& doc_counter(ProgramState& st, DocKind k) {
  switch (k) {
    case DocKind::ot: return st.enum_ot;
    case DocKind::zw: return st.enum_zw;
    case DocKind::wz: return st.enum_wz;
    case DocKind::bo: break;
  }
  return st.enum_bo;
}

std::string format_document_number(int counter, int year) {
  return std::to_string(counter) + " / " + std::to_string(year);
}

Status draw_number(const std::string& folder, DocKind k, ProgramState& st, Date today, std::string& number,
                   int timeout_ms) {
  int drawn = 0;
  Status s = update_mem_locked(
      MemFile::num_par, folder, st,
      [&](ProgramState& next) {
        int& c = doc_counter(next, k);
        // The last number given out is 999999: a counter at 999998 still draws, the next call is
        // refused.
        if (c >= 999999) return Status::Error(Cond::too_wide, "numeracja dokumentów", "licznik doszedł do 999999");
        drawn = ++c;
        return Status::Ok();
      },
      timeout_ms);
  if (!s.ok()) return s;
  // The year is that of registration, not of the operation date.
  number = format_document_number(drawn, today.year());
  return Status::Ok();
}

Status load_numbering(const std::string& folder, ProgramState& st) {
  Status s = restore_mem(MemFile::num_par, folder, st);
  if (s.cond() == Cond::not_found) return Status::Ok();  // the counters stay as they are
  return s;
}

// The next acceptance gets last_ot + 1, so 0 restarts the series at 1, and 999999 is accepted but
// leaves nothing to draw.
Status save_ot_counter(const std::string& folder, ProgramState& st, int last_ot) {
  if (last_ot < 0 || last_ot > 999999)
    return Status::Error(Cond::invalid_argument, "numeracja dokumentów", kMsgBadOtNumber);
  return update_mem_locked(MemFile::num_par, folder, st, [&](ProgramState& next) {
    next.enum_ot = last_ot;
    return Status::Ok();
  });
}

}  // namespace irv
