/*
 * Renders a failure as one line of English text: the wording of its condition first, then context
 * and detail where they are not empty.
 */
#include "common/status.h"

namespace irv {

const char* cond_name(Cond c) {
  switch (c) {
    case Cond::ok: return "ok";
    case Cond::not_found: return "not found";
    case Cond::exists: return "already exists";
    case Cond::io_error: return "I/O error";
    case Cond::corrupted: return "corrupted";
    case Cond::locked: return "locked";
    case Cond::in_use: return "in use";
    case Cond::read_only: return "read-only";
    case Cond::access_denied: return "access denied";
    case Cond::invalid_argument: return "invalid argument";
    case Cond::too_wide: return "value too wide";
    case Cond::bad_format: return "bad format";
    case Cond::no_slot: return "no free slot";
    case Cond::alias_in_use: return "alias in use";
    case Cond::unsupported: return "unsupported";
    case Cond::cancelled: return "cancelled";
  }
  // Reached only by a number cast to Cond that matches no enumerator.
  return "unknown";
}

// For example, locked with "record 17" and "held" gives "locked: record 17: held"; an empty part
// drops out together with its colon.
std::string Status::to_string() const {
  if (ok()) return "OK";
  std::string s = cond_name(cond_);
  if (!context_.empty()) s += ": " + context_;
  if (!detail_.empty()) s += ": " + detail_;
  return s;
}

}  // namespace irv
