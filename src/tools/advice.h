// How irvtool's commands tell a failure: what went wrong, then what the user can do about it (a
// damaged table has its repair, a damaged journal of the monthly run its way out in verify).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/program_state.h"
#include "common/status.h"
#include "tools/registry.h"

namespace irv::tools {

// "irvtool COMMAND: context: detail" on the error stream, and for the working folder `dir` (when
// given) the command that mends what the failure names. Answers 1, the exit status of a failure.
int tell_failure(Io& io, std::string_view command, const Status& s, const std::string& dir = {});

// The documents a station killed in their middle left half made in `dir`, taken back as the
// program's start takes them back (those another station is registering now left to it), and
// told on the output; `damaged_too`: the damaged journals named there as well (verify names them
// itself, with their way out). False when one could not be settled now (or, with `damaged_too`,
// one is damaged).
bool settle_left_documents_told(const std::string& dir, Io& io, bool damaged_too = true);

// The working month of `dir`'s MIESIAC.MEM into `st`, through its one reader; false, told on
// `err` after `who` ("irvtool post: brak miesiąca roboczego (MIESIAC.MEM): ..."), when the file
// is missing or cannot be read.
bool take_file_month(const std::string& dir, std::string_view who, ProgramState& st, std::ostream& err);

}  // namespace irv::tools
