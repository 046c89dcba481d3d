#include "valuation/period_files.h"

#include "common/settings_files.h"
#include "valuation/period_settings.h"

namespace irv {

Status load_irv_opc(const std::string& folder, ProgramState& st) {
  for (MemFile f : {MemFile::miesiac, MemFile::wyp}) {
    Status s = restore_mem(f, folder, st);
    if (!s.ok() && s.cond() != Cond::not_found) return s;
  }
  return Status::Ok();
}

std::optional<std::string> save_irv_opc(const std::string& folder, ProgramState& st, int month,
                                        int year, const std::string& wyp_pth,
                                        const std::string& wyp_typ, Status& io) {
  io = Status::Ok();
  if (wyp_typ != "HEB" && wyp_typ != "PAQ" && wyp_typ != "KRX" && !wyp_typ.empty()) {
    io = Status::Error(Cond::invalid_argument, "parametry pracy", "nieznany typ kartoteki " + wyp_typ);
    return std::nullopt;
  }
  if (std::optional<std::string> refusal = save_working_month(st, month, year)) return refusal;
  st.wyp_pth = wyp_pth;
  st.wyp_typ = wyp_typ;
  io = save_mem(MemFile::miesiac, folder, st);
  if (io.ok()) io = save_mem(MemFile::wyp, folder, st);
  return std::nullopt;
}

}  // namespace irv
