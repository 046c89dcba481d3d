/*
 * Puts a status into words, for messages and logs: the condition's Polish name, followed by
 * whatever context and detail the status carries.
 */
#include "common/status.h"

namespace irv {

const char* cond_name(Cond c) {
  switch (c) {
    case Cond::ok: return "ok";
    case Cond::not_found: return "nie znaleziono";
    case Cond::exists: return "już istnieje";
    case Cond::io_error: return "błąd zapisu lub odczytu";
    case Cond::corrupted: return "uszkodzenie";
    case Cond::locked: return "zablokowane";
    case Cond::in_use: return "w użyciu";
    case Cond::read_only: return "tylko do odczytu";
    case Cond::access_denied: return "brak dostępu";
    case Cond::invalid_argument: return "niewłaściwe dane";
    case Cond::too_wide: return "wartość za szeroka";
    case Cond::bad_format: return "niewłaściwy format";
    case Cond::no_slot: return "brak wolnego obszaru";
    case Cond::alias_in_use: return "nazwa obszaru zajęta";
    case Cond::unsupported: return "nieobsługiwane";
    case Cond::cancelled: return "przerwane";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above.
  return "nieznany błąd";
}

std::string Status::to_string() const {
  if (ok()) return "OK";
  // Empty parts are left out together with their separator: a locked status with context "A" and
  // no detail gives "zablokowane: A".
  std::string s = cond_name(cond_);
  if (!context_.empty()) s += ": " + context_;
  if (!detail_.empty()) s += ": " + detail_;
  return s;
}

}  // namespace irv
