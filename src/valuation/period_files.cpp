#include "valuation/period_files.h"

#include "common/settings_files.h"
#include "valuation/period_settings.h"

namespace irv {

Status load_irv_opc(const std::string& folder, ProgramState& s) {
  for (MemFile f : {MemFile::miesiac, MemFile::wyp}) {
    Status st = restore_mem(f, folder, s);
    if (!st.ok() && st.cond() != Cond::not_found) return st;
  }
  return Status::Ok();
}

std::optional<std::string> save_irv_opc(const std::string& folder, ProgramState& s, int month,
                                        int year, const std::string& wyp_pth,
                                        const std::string& wyp_typ, Status& io) {
  io = Status::Ok();
  if (wyp_typ != "HEB" && wyp_typ != "PAQ" && wyp_typ != "KRX" && !wyp_typ.empty()) {
    io = Status::Error(Cond::invalid_argument, "parametry pracy", "nieznany typ kartoteki " + wyp_typ);
    return std::nullopt;
  }
  if (std::optional<std::string> refusal = save_working_month(s, month, year)) return refusal;
  s.wyp_pth = wyp_pth;
  s.wyp_typ = wyp_typ;
  io = save_mem(MemFile::miesiac, folder, s);
  if (io.ok()) io = save_mem(MemFile::wyp, folder, s);
  return std::nullopt;
}

}  // namespace irv
