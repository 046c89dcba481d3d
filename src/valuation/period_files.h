// The working-parameters screen over its settings files: loading MIESIAC.MEM and WYP.MEM when it
// opens (so that a change made on another station reaches this one) and "Zapisz".
#pragma once

#include <optional>
#include <string>

#include "common/program_state.h"
#include "common/status.h"

namespace irv {

// Loads MIESIAC.MEM and WYP.MEM; a missing file leaves its variables as they are.
Status load_irv_opc(const std::string& folder, ProgramState& st);

// "Zapisz": the typed month and year (refused outside 1..12 and 1958..2050: the refusal text is
// returned and nothing changes), `mm_rok_rej` as loaded, written to MIESIAC.MEM; the folder and
// kind of the employee register ("HEB", "PAQ", "KRX" or empty) written to WYP.MEM. A failed
// write is in `io` (the state then keeps the values typed).
std::optional<std::string> save_irv_opc(const std::string& folder, ProgramState& st, int month,
                                        int year, const std::string& wyp_pth,
                                        const std::string& wyp_typ, Status& io);

}  // namespace irv
