// The command interpreter of the command window: the administrator's everyday repairs on the
// working folder's tables in the xBase manner (USE, GO, SKIP, SEEK, LOCATE, ?, LIST, COUNT, SUM,
// REPLACE, DELETE, RECALL, PACK, REINDEX, STORE, HELP ...). HELP lists them all.
//
// Safe by construction: no command runs a program, reads or writes a file outside the working
// folder (a table name is a plain name, checked before use) or touches the installation's
// password settings. Every read and write goes through the access layer, with its record locks
// and its error handler. A command that does not parse, or an expression that fails on a
// record, changes nothing and is answered in the log with the position in the text.
//
// Commands over many records run as a job in steps, so that the window stays responsive and
// the log fills page by page.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/program_state.h"
#include "console/console_scope.h"
#include "data/table_access.h"

namespace irv::console {

// The rest of a command that goes over records.
class Job {
 public:
  virtual ~Job() = default;
  // Goes over up to about `budget` records, appending the lines it shows to `out`. True when
  // the command is done.
  virtual bool step(std::vector<std::string>& out, int budget) = 0;
  // Stops before the end (the user asked to); says what was done so far.
  virtual void stop(std::vector<std::string>& out) = 0;
};

class Interpreter {
 public:
  // REQUIRES: all three outlive the interpreter.
  Interpreter(data::TableAccess& access, ProgramState& st, const Clock& clock);
  ~Interpreter();

  // Parses and starts one command (UTF-8). What it shows at once goes to `out`; a command that
  // goes over records returns its job (nullptr when it is done already).
  std::unique_ptr<Job> start(std::string_view command, std::vector<std::string>& out);
  // The whole command at once.
  std::vector<std::string> run(std::string_view command);

  ConsoleScope& scope() { return scope_; }

 private:
  struct Impl;
  data::TableAccess& access_;
  ProgramState& st_;
  ConsoleScope scope_;
  std::unique_ptr<Impl> impl_;
};

// The names a command may open: a plain file name of the working folder, letters, digits and
// "_", optionally with ".DBF"; nothing with a folder, a drive, ".." or any other character.
bool safe_table_name(std::string_view name);

}  // namespace irv::console
