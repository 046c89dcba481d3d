/*
 * Moves the working month between its file, a WorkingMonth value and the program state. Readers
 * fill a separate value first, comparisons work on that value, and only taking a changed month
 * writes the state and notifies listeners.
 */
#include "valuation/working_month.h"

#include "common/helpers.h"
#include "common/settings_files.h"

namespace irv {

WorkingMonth working_month(const ProgramState& st) { return {st.mm_miesiac, st.mm_rok, st.mm_rok_rej}; }

Status restore_working_month(const std::string& folder, ProgramState& st) {
  return restore_mem(MemFile::miesiac, folder, st);
}

// Restores into a fresh ProgramState, so the station's own month stays untouched; a variable
// absent from the file comes out with its default.
Status read_working_month(const std::string& folder, WorkingMonth& out) {
  ProgramState file;
  Status s = restore_working_month(folder, file);
  if (s.ok()) out = working_month(file);
  return s;
}

// Missing and damaged files become Ok with an empty `out`. Other failures also leave it empty, so
// the status must be checked to tell them apart.
Status read_working_month(const std::string& folder, std::optional<WorkingMonth>& out) {
  out.reset();
  WorkingMonth m;
  Status s = read_working_month(folder, m);
  if (s.ok()) out = m;
  if (s.cond() == Cond::not_found || s.cond() == Cond::bad_format) return Status::Ok();
  return s;
}

void set_working_month(ProgramState& st, const WorkingMonth& m) {
  st.mm_miesiac = m.miesiac;
  st.mm_rok = m.rok;
  st.mm_rok_rej = m.rok_rej;
}

// The state is written before the listeners are told, so they read the new month.
void take_working_month(ProgramState& st, const WorkingMonth& m) {
  if (m == working_month(st)) return;
  set_working_month(st, m);
  if (st.month_listeners) st.month_listeners->notify();
}

// The opened-year flag is compared too: January 2025 not opened here but opened in the file counts
// as moved, although month and year agree.
Status month_moved_since(const std::string& folder, const ProgramState& st, std::optional<WorkingMonth>& moved) {
  Status s = read_working_month(folder, moved);
  if (moved && *moved == working_month(st)) moved.reset();
  return s;
}

Status follow_working_month(const std::string& folder, ProgramState& st, std::optional<WorkingMonth>& moved) {
  Status s = month_moved_since(folder, st, moved);
  if (moved) take_working_month(st, *moved);
  return s;
}

std::string month_moved_message(const WorkingMonth& file, std::string_view not_done, std::string_view next) {
  return "Miesiąc roboczy został w międzyczasie zmieniony na innym stanowisku na " + mies(file.miesiac) + " " +
         std::to_string(file.rok) + " - " + std::string(not_done) + ". " + std::string(next);
}

}  // namespace irv
