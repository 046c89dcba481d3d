// What the command window's expressions can name beyond the current record's fields: the
// session's memory variables (STORE), the program-state variables the program lets the
// administrator read (and the few it lets him change), `alias->field` of the other open tables,
// and the functions of the record pointer, the clock, the period and the value formulas of the
// current asset card. The password settings of the installation are neither readable nor
// writable from here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/program_state.h"
#include "data/table_access.h"
#include "engine/key_expr.h"
#include "valuation/card_table.h"

namespace irv::console {

using data::ExprValue;

class ConsoleScope : public data::ExprScope {
 public:
  // REQUIRES: all three outlive the scope and every expression parsed with it.
  ConsoleScope(data::TableAccess& access, ProgramState& st, const Clock& clock);

  int find_name(std::string_view alias, std::string_view name, std::string& error) override;
  int find_function(std::string_view name, int argc, std::string& error) override;
  Status name_value(int id, ExprValue& out) override;
  Status call(int id, const std::vector<ExprValue>& args, ExprValue& out) override;

  // `name = value` and STORE: a program-state variable the program declares changeable (its
  // value checked), otherwise a memory variable of this session (created when new). A
  // read-only program variable, a password setting or a name that is no name:
  // Cond::invalid_argument with the reason in Polish, nothing changed.
  Status assign(std::string_view name, const ExprValue& value);

  // The value as the log shows it: texts as they are (UTF-8), numbers with their decimals,
  // dates year.month.day, logicals .T./.F.
  static std::string shown(const ExprValue& v);

  // The names of the program-state variables, "(zmienna)" after those that may be changed; for HELP.
  static std::vector<std::string> state_variable_names();

 private:
  struct NameRef {
    enum class Kind { memory, state, aliased } kind = Kind::memory;
    std::string a, b;  // memory: name; aliased: alias, field
    int index = 0;     // state: entry of the table of program variables
  };
  // The card on which the formulas act: the current table's record when it is a card, else
  // the current record of BAZA. Cond::not_found when neither is open.
  Status current_card(Card& out);

  data::TableAccess& access_;
  ProgramState& st_;
  const Clock& clock_;
  std::vector<NameRef> names_;
  std::map<std::string, ExprValue> memory_;
  // A binding per table layout, so that LIST ... wart_ew() does not look fields up per record.
  struct Bound {
    std::shared_ptr<const data::RecordLayout> layout;  // held, so that its address stays its own
    std::unique_ptr<CardBinding> binding;
  };
  std::map<const data::RecordLayout*, Bound> bindings_;
};

// True for the names of the installation's password settings, which the command window refuses.
bool is_password_setting(std::string_view name);

}  // namespace irv::console
