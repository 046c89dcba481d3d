// The settings files (*.MEM): one group of program-state variables each, readable text, written
// to a temporary file and renamed into place. Restoring sets only the variables the file holds;
// a damaged or foreign file is reported and nothing of it is applied.
#pragma once

#include <string>

#include "common/program_state.h"
#include "common/status.h"

namespace irv {

enum class MemFile { win_irv, foa, version, scr, miesiac, ulm, wyp, num_par, flt };

// "WIN_IRV.MEM", "FOA.MEM", ...
const char* mem_file_name(MemFile f);
bool mem_exists(MemFile f, const std::string& folder);

// Missing file: Cond::not_found and the state untouched. Damaged or foreign file:
// Cond::bad_format and the state untouched.
Status restore_mem(MemFile f, const std::string& folder, ProgramState& st);
// Writes every variable of the file's group.
Status save_mem(MemFile f, const std::string& folder, const ProgramState& st);

}  // namespace irv
