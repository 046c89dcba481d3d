#include "valuation/period_files.h"

#include "common/settings_files.h"
#include "valuation/depreciation_run.h"
#include "valuation/period_settings.h"
#include "valuation/preparation_journal.h"
#include "valuation/run_journal.h"
#include "valuation/working_month.h"

namespace irv {

std::string month_moved_message(const ProgramState& file) {
  return month_moved_message(working_month(file), "parametry pracy nie zostały zapisane",
                             "Zamknij okno i otwórz je ponownie, żeby pracować na aktualnym miesiącu.");
}

Status load_irv_opc(const std::string& folder, ProgramState& st) {
  // A month moved by another station reaches this one here, and the windows showing it.
  WorkingMonth month;
  Status s = read_working_month(folder, month);
  if (s.ok()) take_working_month(st, month);
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  s = restore_mem(MemFile::wyp, folder, st);
  if (!s.ok() && s.cond() != Cond::not_found) return s;
  return Status::Ok();
}

std::optional<std::string> save_irv_opc(const std::string& folder, ProgramState& st, int month, int year,
                                        const std::string& wyp_pth, const std::string& wyp_typ, Status& io) {
  io = Status::Ok();
  if (wyp_typ != "HEB" && wyp_typ != "PAQ" && wyp_typ != "KRX" && !wyp_typ.empty()) {
    io = Status::Error(Cond::invalid_argument, "parametry pracy", "nieznany typ kartoteki " + wyp_typ);
    return std::nullopt;
  }
  ProgramState next = st;
  if (std::optional<std::string> refusal = save_working_month(next, month, year)) return refusal;

  // A registration moves MIESIAC.MEM under the claim: holding it, the month read below stays
  // what the file holds until this save has written it.
  RunClaim claim;
  if (Status s = claim.acquire(folder); !s.ok()) {
    if (s.cond() == Cond::locked) return std::string(kMsgRunBusy);
    io = s;
    return std::nullopt;
  }
  // Settling compares MIESIAC.MEM with the journal's month: a month written by hand in between
  // would make it undo a registration that stands, or keep one that does not.
  if (run_journal_pending(folder) || preparation_pending(folder)) return std::string(kMsgSaveWaitsForRun);

  // A missing or damaged MIESIAC.MEM holds no other station's month: it is written anew.
  std::optional<WorkingMonth> moved;
  if (Status s = month_moved_since(folder, st, moved); !s.ok()) {
    io = s;
    return std::nullopt;
  }
  if (moved) {
    ProgramState file = st;
    set_working_month(file, *moved);
    return month_moved_message(file);
  }

  st.mm_miesiac = next.mm_miesiac;
  st.mm_rok = next.mm_rok;
  st.wyp_pth = wyp_pth;
  st.wyp_typ = wyp_typ;
  io = save_mem(MemFile::miesiac, folder, st);
  if (io.ok()) io = save_mem(MemFile::wyp, folder, st);
  return std::nullopt;
}

}  // namespace irv
