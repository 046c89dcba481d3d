/*
 * Turns engine failures into the program's reactions. err_number maps a status and the kind of
 * operation to an error number, err_text words it for the user, and err_class sorts the number
 * into a class. P_ErrHandle acts on that class: it shows a message, sets a flag in the shared
 * ProgramState or ends the program, and its Reaction tells the caller whether to go on, retry or
 * stop. Once it has begun to end the program, removed_ makes it answer every later call with
 * `ended`.
 */
#include "data/err_handle.h"

#include <string>

namespace irv::data {

// Decides how serious a number is. One without a case here falls to `other`, which ends the
// program, so a new number that should be survivable needs its own line.
ErrClass err_class(int number) {
  switch (number) {
    case kErrAliasInUse: return ErrClass::alias_in_use;
    case kErrInUseElsewhere: return ErrClass::in_use_elsewhere;
    case kErrRecordLocked: return ErrClass::record_locked;
    case kErrCorrupted: return ErrClass::corrupted;
    case kErrInUseHere: return ErrClass::in_use_here;
    case kErrAccessDenied: return ErrClass::access_denied;
    case kErrReadOnly: return ErrClass::read_only;
    case kErrCannotCreate: return ErrClass::cannot_create;
    // These three mean that files are missing or disagree; P_ErrHandle only notes them through
    // rep_this and lets the work go on.
    case kErrFileMissing:
    case kErrMemoDamaged:
    case kErrContainerMismatch: return ErrClass::damage;
    // Passed over without a word: P_ErrHandle shows nothing for them and the caller carries on.
    case kErrTagMissing:
    case kErrIndexMismatch:
    case kErrIndexFileMissing:
    case kErrTooWide:
    case kErrBadPath:
    case kErrNoObject:
    case kErrNoRecord: return ErrClass::ignored;
    case kErrMinor: return ErrClass::minor;
    default: return ErrClass::other;
  }
}

// The same condition weighs differently by operation. Cond::not_found when opening a table becomes
// kErrFileMissing, which sets rep_this, but when reading a record it becomes kErrNoRecord, which
// is ignored.
int err_number(const Status& s, OpKind op) {
  switch (s.cond()) {
    case Cond::ok: return kErrOther;
    case Cond::alias_in_use: return kErrAliasInUse;
    case Cond::in_use: return kErrInUseElsewhere;
    case Cond::locked:
      // A record lock shows nothing; a table that cannot be locked (appends take the header
      // lock, opens the table's) is announced.
      return (op == OpKind::write || op == OpKind::lock || op == OpKind::read) ? kErrRecordLocked : kErrInUseElsewhere;
    case Cond::corrupted:
    case Cond::bad_format:
      // Only damage outside indexes and containers becomes kErrCorrupted, which ends the program.
      // A bad index is ignored and a bad container sets rep_this.
      switch (op) {
        case OpKind::open_index:
        case OpKind::select_tag: return kErrIndexMismatch;
        case OpKind::open_container:
        case OpKind::container: return kErrContainerMismatch;
        default: return kErrCorrupted;
      }
    case Cond::not_found:
      switch (op) {
        case OpKind::open_table:
        case OpKind::open_container: return kErrFileMissing;
        case OpKind::container: return kErrContainerMismatch;
        case OpKind::open_index: return kErrIndexFileMissing;
        case OpKind::select_tag: return kErrTagMissing;
        case OpKind::read:
        case OpKind::write:
        case OpKind::lock: return kErrNoRecord;
        default: return kErrNoObject;
      }
    // While a file is being created, an existing file, an i/o error and a refused access all
    // become kErrCannotCreate, which shows a message and carries on.
    case Cond::exists: return op == OpKind::create ? kErrCannotCreate : kErrOther;
    // Outside creation kErrIo has no case in err_class, so a failed read or write ends the
    // program. The same holds for kErrInvalidArgument, kErrNoSlot and kErrUnsupported below.
    case Cond::io_error: return op == OpKind::create ? kErrCannotCreate : kErrIo;
    case Cond::read_only: return kErrReadOnly;
    case Cond::access_denied: return op == OpKind::create ? kErrCannotCreate : kErrAccessDenied;
    case Cond::invalid_argument: return kErrInvalidArgument;
    case Cond::too_wide: return kErrTooWide;
    case Cond::no_slot: return kErrNoSlot;
    case Cond::unsupported: return kErrUnsupported;
    // A cancelled operation is no failure: it gets a short notice and the program goes on.
    case Cond::cancelled: return kErrMinor;
  }
  return kErrOther;
}

std::string err_text(int number, const Status& s, std::string_view file) {
  // Stands for any number without a case of its own below.
  const char* what = "Błąd operacji na pliku";
  switch (number) {
    case kErrAliasInUse: what = "Alias jest już w użyciu"; break;
    case kErrInUseElsewhere: what = "Plik jest używany przez inne stanowisko"; break;
    case kErrRecordLocked: what = "Rekord jest zablokowany przez inne stanowisko"; break;
    case kErrCorrupted: what = "Tabela jest uszkodzona (nagłówek nie zgadza się z zawartością)"; break;
    case kErrInUseHere: what = "Plik jest już używany na tym stanowisku"; break;
    case kErrAccessDenied: what = "Brak dostępu do pliku"; break;
    case kErrReadOnly: what = "Plik jest tylko do odczytu"; break;
    case kErrCannotCreate: what = "Nie można utworzyć pliku"; break;
    case kErrFileMissing: what = "Plik nie istnieje"; break;
    case kErrMemoDamaged: what = "Brak lub uszkodzenie pliku notatek"; break;
    case kErrContainerMismatch: what = "Kontener bazy danych nie zgadza się z plikami tabeli"; break;
    case kErrTagMissing: what = "Brak znacznika indeksu"; break;
    case kErrIndexMismatch: what = "Indeks nie zgadza się z tabelą"; break;
    case kErrIndexFileMissing: what = "Brak pliku indeksowego"; break;
    case kErrTooWide: what = "Wartość liczbowa nie mieści się w polu"; break;
    case kErrBadPath: what = "Niepoprawna ścieżka lub nazwa pliku"; break;
    case kErrNoObject: what = "Brak obiektu"; break;
    case kErrMinor: what = "Operacja przerwana"; break;
    case kErrIo: what = "Błąd odczytu lub zapisu pliku"; break;
    case kErrNoSlot: what = "Brak wolnego obszaru roboczego"; break;
    case kErrInvalidArgument: what = "Niepoprawny argument operacji"; break;
    case kErrBadFormat: what = "Plik ma niepoprawny format"; break;
    case kErrUnsupported: what = "Operacja nieobsługiwana"; break;
    case kErrNoRecord: what = "Brak rekordu"; break;
    default: break;
  }
  std::string t = what;
  if (!file.empty()) {
    t += " '";
    t += file;
    t += "'";
  }
  // Joins the engine's context and detail, leaving out whichever is empty. For kErrCannotCreate
  // with file "X.DBF", context "a" and detail "b" the result is: Nie można utworzyć pliku 'X.DBF'
  // (a: b).
  std::string engine = s.context();
  if (!s.detail().empty()) engine += (engine.empty() ? "" : ": ") + s.detail();
  if (!engine.empty()) {
    t += " (";
    t += engine;
    t += ")";
  }
  return t;
}

std::string ErrHandle::diagnostic_block(int number, std::string_view text, std::string_view statement, int line,
                                        std::string_view procedure) const {
  // The block starts with a line end because callers append it straight to their own text; its
  // last line has none, as nothing follows it.
  const std::string dashes(25, '-');
  std::string b = "\r";
  b += dashes + "\r";
  b += env_.clock.now().to_text() + "\r";
  b += std::string(ap_name) + " " + ap_ver + " " + ap_ver_data + "\r";
  b += dashes + "\r";
  b += "Numer błędu: " + std::to_string(number) + "\r";
  b += "Opis błędu: " + std::string(text) + "\r";
  b += "Linia kodu: " + std::string(statement) + "\r";
  b += "Numer linii błędu: " + std::to_string(line) + "\r";
  b += "Procedura programu: " + std::string(procedure);
  return b;
}

Reaction ErrHandle::P_ErrHandle(int number, std::string_view text, std::string_view statement,
                                std::string_view procedure, int line) {
  // Closing the tables while the program ends can raise errors of its own; this keeps them from
  // showing messages or starting the end again.
  if (removed_) return Reaction::ended;
  ProgramState& st = env_.state;
  Prompts& p = env_.prompts;
  switch (err_class(number)) {
    case ErrClass::alias_in_use:
      // The first clashes are only counted. From a count of 0, ten calls pass silently and raise
      // it to 10; the eleventh shows the message, as does each one after it, since nothing here
      // resets the count.
      if (st.glob_elp > 9)
        p.message(kMsgAliasElp + st.err_info + "/" + st.glob_file + ")", kTitleAliasElp, kAutoCloseMs,
                  Icon::exclamation);
      else
        ++st.glob_elp;
      return Reaction::carry_on;
    case ErrClass::in_use_elsewhere:
      p.message(kMsgInUse, kTitleInUse, kAutoCloseMs, Icon::exclamation);
      return Reaction::carry_on;
    case ErrClass::record_locked: return Reaction::carry_on;
    case ErrClass::corrupted:
      // The repair hook runs first, while the tables are still open, and gets the error's text. It
      // may be unset, as may close_all.
      if (env_.repair) env_.repair(text);
      p.message(kMsgClosing, kTitleClosing, kAutoCloseMs, Icon::stop);
      // Set before close_all, so that an error met while closing returns at the top of this
      // method.
      removed_ = true;
      if (env_.close_all) env_.close_all();
      env_.end.end_program(1);
      return Reaction::ended;
    case ErrClass::in_use_here:
      // Shown only when glob_err is on; otherwise the caller carries on with no sign to the user.
      if (st.glob_err)
        p.message("Error number: " + std::string(text) +
                      "\rA form cannot simultaneously be open in design mode and running." +
                      diagnostic_block(number, text, statement, line, procedure),
                  "", 0, Icon::exclamation);
      return Reaction::carry_on;
    case ErrClass::access_denied:
      p.status("Nie mogę otworzyć tabeli: [" + st.glob_file + "]");
      // Holds the status text for a second so that it can be read before it is cleared; no button
      // is needed.
      pause(1000);
      p.clear_status();
      return Reaction::carry_on;
    case ErrClass::read_only:
      // In Polish from its first word: the user who meets it is told what to put right.
      p.message("Błąd: " + std::string(text) + "\rJeden z plików jest 'tylko do odczytu'" +
                    "\rUpewnij się, czy masz pełny dostęp do plików." +
                    diagnostic_block(number, text, statement, line, procedure),
                "", 0, Icon::exclamation);
      // The one class answered with `retry`: the user can put the file's attribute right while the
      // message is open, and the operation is then tried again.
      return Reaction::retry;
    case ErrClass::cannot_create:
      p.message(kMsgCannotCreate, kTitleProblems, kAutoCloseMs, Icon::exclamation);
      return Reaction::carry_on;
    // Nothing is shown here; the flag is left in the shared state for other code to see.
    case ErrClass::damage: st.rep_this = true; return Reaction::carry_on;
    case ErrClass::ignored: return Reaction::carry_on;
    case ErrClass::minor:
      p.message(kMsgMinor, kTitleProblems, kAutoCloseMs, Icon::information);
      return Reaction::carry_on;
    // Leaves the switch for the ending below, which differs from the corrupted case in showing the
    // full diagnostic block and calling no repair.
    case ErrClass::other: break;
  }
  p.message("Error number: " + std::to_string(number) + "\r" + std::string(text) +
                diagnostic_block(number, text, statement, line, procedure),
            kTitleRestart, 9000, Icon::stop);
  removed_ = true;
  if (env_.close_all) env_.close_all();
  env_.end.end_program(1);
  return Reaction::ended;
}

}  // namespace irv::data
