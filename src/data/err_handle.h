// The one program-wide error handler: every condition of the table store and of the run time
// comes here, and the handler ignores it, announces it, asks for the failing operation to be
// repeated (read-only file), starts the repair of a corrupted table or ends the program.
// Callers learn of a failure only from the state (open alias, found record, lock obtained).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "common/status.h"

namespace irv::data {

// Condition numbers of this program. Each number belongs to exactly one class of the handler;
// the numbers are stable and shown to the user in the diagnostic block.
enum ErrNo : int {
  kErrAliasInUse = 101,         // an alias that is already in use
  kErrInUseElsewhere = 102,     // table cannot be locked or opened: another station uses it
  kErrRecordLocked = 103,       // the record is locked by another station
  kErrCorrupted = 104,          // a table's header does not agree with its contents
  kErrInUseHere = 105,          // the file is in use by this station (another slot)
  kErrAccessDenied = 106,       // the operating system refuses access to the file
  kErrReadOnly = 107,           // the file cannot be opened for writing
  kErrCannotCreate = 108,       // a file cannot be created
  kErrFileMissing = 109,        // damage: a file that does not exist
  kErrMemoDamaged = 110,        // damage: a memo file missing or invalid
  kErrContainerMismatch = 111,  // damage: the container and a table's files do not agree
  kErrTagMissing = 112,         // an index tag that does not exist
  kErrIndexMismatch = 113,      // an index that does not match its table
  kErrIndexFileMissing = 114,   // a missing companion index file
  kErrTooWide = 115,            // a numeric value too wide for its field
  kErrBadPath = 116,            // an invalid path or file name
  kErrNoObject = 117,           // a missing window class or object
  kErrMinor = 118,              // a harmless condition of the run time
  kErrIo = 119,                 // reading or writing a file failed
  kErrNoSlot = 120,             // no free work area
  kErrInvalidArgument = 121,    // an operation given what it cannot take
  kErrBadFormat = 122,          // a file that is not what it claims to be
  kErrUnsupported = 123,
  kErrNoRecord = 124,  // a record number past the table's end
  kErrOther = 199,
};

// The class of the handler's table that a condition number belongs to, in the order the
// handler examines them.
enum class ErrClass {
  alias_in_use,
  in_use_elsewhere,
  record_locked,
  corrupted,
  in_use_here,
  access_denied,
  read_only,
  cannot_create,
  damage,
  ignored,
  minor,
  other,
};
ErrClass err_class(int number);

// What the caller does after the handler has reacted.
enum class Reaction {
  carry_on,  // the failing operation had no effect; go on with the next step
  retry,     // repeat the failing operation (read-only file, after the user confirmed)
  ended,     // the program has been ended; unwind at once
};

// What the access layer knows when it hands a condition over: which kind of object the engine
// was working on, so that one engine condition can mean different classes.
enum class OpKind {
  open_table,  // opening a table file (its header)
  open_index,  // opening or using a table's companion index file
  open_container,
  container,   // container entries (add, remove, validate)
  select_tag,  // selecting an order by number or name
  read,        // reading or moving in a table
  write,       // replacing fields or deleting a record
  append,      // appending a record (takes the table's header lock)
  lock,        // locking a record or the table
  create,      // creating a file
  other,
};

// The condition number for an engine status met during an operation of the given kind.
// REQUIRES: !s.ok().
int err_number(const Status& s, OpKind op);
// The condition's text: what failed, the file between apostrophes (the repair takes the file to
// repair from there) and the engine's own words.
std::string err_text(int number, const Status& s, std::string_view file);

struct ErrEnv {
  ProgramState& state;
  Prompts& prompts;
  ProgramEnd& end;
  const Clock& clock;
  // Waits the given number of milliseconds (the status window shown for a second). Tests leave
  // it empty.
  std::function<void(int)> pause;
  // Closes every table and container; set by the access layer.
  std::function<void()> close_all;
  // The repair of a corrupted table, given the condition's text; set by whoever owns the
  // access layer (napraw.h).
  std::function<void(std::string_view)> repair;
};

class ErrHandle {
 public:
  explicit ErrHandle(ErrEnv env) : env_(std::move(env)) {}

  // The handler proper, as the run time calls it.
  Reaction P_ErrHandle(int number, std::string_view text, std::string_view statement, std::string_view procedure,
                       int line);

  // The diagnostic block that ends several messages; begins with a carriage return.
  std::string diagnostic_block(int number, std::string_view text, std::string_view statement, int line,
                               std::string_view procedure) const;

  ErrEnv& env() { return env_; }
  ProgramState& state() { return env_.state; }
  // True once the handler's last reaction has ended the program; every later condition is
  // then ignored (the handler was removed).
  bool removed() const { return removed_; }

 private:
  void pause(int ms) {
    if (env_.pause) env_.pause(ms);
  }
  ErrEnv env_;
  bool removed_ = false;
};

// Message texts of the handler, for tests and for callers that show the same words.
inline constexpr const char* kMsgAliasElp = "Błąd wywołania - zgłoś autorowi (";
inline constexpr const char* kTitleAliasElp = "Sugeruję ponowne uruchomienie programu...";
inline constexpr const char* kMsgInUse = "Niestety nie udało się, spróbuj ponownie za kilka sekund...";
inline constexpr const char* kTitleInUse = "Przykro mi...";
inline constexpr const char* kMsgClosing = "Teraz program zostanie zamknięty - uruchom go ponownie...";
inline constexpr const char* kTitleClosing = "Zamykanie po awarii...";
inline constexpr const char* kMsgCannotCreate =
    "Nie mogę utworzyć pliku, prawdopodobnie już istnieje i nie jest dostępny...";
inline constexpr const char* kTitleProblems = "Są problemy...";
inline constexpr const char* kMsgMinor = "Drobny błąd ale chyba bez znaczenia...";
inline constexpr const char* kTitleRestart = "Uruchom program ponownie...";

}  // namespace irv::data
