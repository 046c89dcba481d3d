// Result of an operation that can fail: a condition plus two parts of text, context and detail
// ("lock record 17 of BAZA.DBF", "held by another station"). Every engine call returns one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace irv {

// Conditions of every layer. The table engine maps its own failures onto these; the program-wide
// error handler decides what each one means to the user.
enum class Cond {
  ok = 0,
  not_found,         // file, table, record, tag or variable missing
  exists,            // target already exists
  io_error,          // read, write, flush or rename failed
  corrupted,         // header or index that does not agree with the file
  locked,            // record or header lock held by another station
  in_use,            // table opened exclusively elsewhere, or open where exclusive use is needed
  read_only,         // file cannot be opened for writing
  access_denied,     // permission refused by the operating system
  invalid_argument,  // caller passed something the operation cannot take
  too_wide,          // numeric value does not fit its field
  bad_format,        // a file that is not ours or is not what it claims to be
  no_slot,           // all work areas in use
  alias_in_use,      // alias already taken
  unsupported,
  cancelled,
};

// Which of a service's refusals a status is, for a caller that reacts to one in its own way (a
// window that closes, a state that follows the working month, a message titled otherwise): the
// caller asks for the code and never compares the message's text, which may be reworded.
enum class Refusal : std::uint8_t {
  none = 0,
  bad_month,                 // a month outside 1..12
  month_not_computed,        // a report for a month not computed yet
  repeat_report,             // another station registered a month while a report was built
  folder_problem,            // the posting file's folder cannot be used
  choose_employee,           // an issue or return without the employee
  no_date,                   // an issue or return without its date
  card_gone,                 // the card was deleted meanwhile
  card_withdrawn_meanwhile,  // the card was withdrawn meanwhile
  card_changed_meanwhile,    // the card was changed meanwhile
  card_write_failed,         // the card's write failed after its history record was appended
};

// The condition in a few Polish words, as the messages built from a status (to_string) show it.
const char* cond_name(Cond c);

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Cond c, std::string context, std::string detail = {}) {
    return Status(c, std::move(context), std::move(detail));
  }
  // A refusal the caller can tell by its code.
  static Status Refused(Refusal r, Cond c, std::string context, std::string detail = {}) {
    Status s(c, std::move(context), std::move(detail));
    s.refusal_ = r;
    return s;
  }

  bool ok() const { return cond_ == Cond::ok; }
  Cond cond() const { return cond_; }
  const std::string& context() const { return context_; }
  const std::string& detail() const { return detail_; }
  // "context: detail" for messages and test failures.
  std::string to_string() const;
  // Explicitly drop a status the caller has decided not to act on.
  void ignore() const {}
  // The same failure, noted as handed to the program's error handler, which has reacted to it
  // (told the user, repaired, ended the program): callers pass it on and show nothing more.
  Status handed_over() const {
    Status s = *this;
    s.handed_over_ = !ok();
    return s;
  }
  bool was_handed_over() const { return handed_over_; }
  // Refusal::none unless the status was made by Refused.
  Refusal refusal() const { return refusal_; }

 private:
  Status(Cond c, std::string context, std::string detail)
      : cond_(c), context_(std::move(context)), detail_(std::move(detail)) {}
  Cond cond_ = Cond::ok;
  std::string context_;
  std::string detail_;
  bool handed_over_ = false;
  Refusal refusal_ = Refusal::none;
};

}  // namespace irv
