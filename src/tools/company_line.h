// The printouts' company line in irvtool, read as the program reads it at start-up: the
// installation file of the start folder and the served company of FOA.MEM in the working folder.
#pragma once

#include <string>

#include "common/program_state.h"
#include "tools/registry.h"

namespace irv::tools {

// `start` empty: the current folder. What cannot be read is told on io.err after `tool`'s name,
// and the printout goes without it.
void load_company_line(const std::string& start, const std::string& dir, ProgramState& st, const char* tool, Io& io);

}  // namespace irv::tools
