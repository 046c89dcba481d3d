// The settings files (*.MEM): one group of program-state variables each, readable text, written
// to a temporary file and renamed into place. Restoring sets only the variables the file holds;
// a damaged or foreign file is reported and nothing of it is applied.
#pragma once

#include <functional>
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

// The file's path in `folder` (the current folder when empty).
std::string mem_path(MemFile f, const std::string& folder);

// Re-reads the file, lets `change` alter the state and writes the file back, as one step that no
// other station doing the same can interleave: the whole step holds the OS lock of the file's
// lock file (mem_path + ".LCK"). A missing file counts as one holding the state's current values.
// Nothing is written when the file is damaged (Cond::bad_format, state untouched), when `change`
// returns a failure, or when the lock stayed taken for `timeout_ms` (Cond::locked).
// For NUM_PAR.MEM: restore, take the next document number, write back.
Status update_mem_locked(MemFile f, const std::string& folder, ProgramState& st,
                         const std::function<Status(ProgramState&)>& change, int timeout_ms = 10000);

}  // namespace irv
