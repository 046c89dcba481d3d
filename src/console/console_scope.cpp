/*
 * Gives expressions the names and functions that lie outside the current record, and carries out
 * assignments to them. The work has two halves: find_name and find_function turn a name into an
 * integer id, and name_value and call turn that id into a value later, as often as asked. State
 * variables, memory variables and open tables are read at the time of the value, not when the name
 * was resolved, so one parsed expression follows their changes. assign writes to the program state
 * or to the session's own variables, and find_name looks in the same two places.
 */
#include "console/console_scope.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <functional>

#include "common/codepage.h"
#include "common/paths.h"
#include "data/schema.h"
#include "valuation/formulas.h"
#include "valuation/period.h"

namespace irv::console {

namespace {

using Kind = ExprValue::Kind;

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The detail is the part the command window prints after the character position, so it has to read
// as a full message on its own.
Status refused(std::string detail) {
  return Status::Error(Cond::invalid_argument, "wiersz poleceń", std::move(detail));
}

// Expressions hold text in code page 1250 while the program state holds UTF-8; shown() converts
// the other way.
ExprValue text_of(const std::string& utf8) { return ExprValue::of_text(utf8_to_cp1250(utf8)); }
ExprValue number_of(std::int64_t n) { return ExprValue::of_number(Decimal(n, 0)); }
ExprValue money_of(Money m) { return ExprValue::of_number(m.to_decimal()); }

// A program-state variable as the command window sees it. `set` empty: read only.
struct StateVar {
  const char* name;
  std::function<ExprValue(const ProgramState&)> get;
  // An empty function is the mark of a read-only variable: assign refuses it and
  // state_variable_names leaves off the "(zmienna)" note.
  std::function<Status(ProgramState&, const ExprValue&)> set;
};

// Stores through out only after the kind, the whole-number test and the range have all passed, so
// a refused value leaves the variable as it was. With the range 1 to 12, 5.5 fails because
// rescaling to no decimals changes it, and 13 fails the range.
Status whole_in(const ExprValue& v, int lo, int hi, const char* name, int& out) {
  if (v.kind != Kind::number) return refused(std::string(name) + " wymaga liczby");
  const Decimal d = v.number;
  if (d.rescaled(0) != d) return refused(std::string(name) + " wymaga liczby całkowitej");
  const std::int64_t n = d.rescaled(0).units();
  if (n < lo || n > hi)
    return refused(std::string(name) + " musi leżeć od " + std::to_string(lo) + " do " + std::to_string(hi));
  // The range test above has already brought n within int, so the cast loses nothing.
  out = static_cast<int>(n);
  return Status::Ok();
}

// The variables the command window offers. Only the working month and the fixed period may be
// changed, and only in this station's memory: enough to look at the formulas as of another
// month; the settings files stay as they are.
const std::vector<StateVar>& state_vars() {
  // Both helpers capture the member pointer by value, so the getters they return stay valid after
  // this function has ended.
  auto text = [](std::string ProgramState::*m) { return [m](const ProgramState& s) { return text_of(s.*m); }; };
  auto whole = [](int ProgramState::*m) { return [m](const ProgramState& s) { return number_of(s.*m); }; };
  // Built once, at the first call. The position of an entry serves as its id in NameRef::index, so
  // the order must not change while the program runs.
  static const std::vector<StateVar> vars = {
      {"mm_miesiac", whole(&ProgramState::mm_miesiac),
       [](ProgramState& s, const ExprValue& v) { return whole_in(v, 1, 12, "mm_miesiac", s.mm_miesiac); }},
      {"mm_rok", whole(&ProgramState::mm_rok),
       [](ProgramState& s, const ExprValue& v) { return whole_in(v, 1900, 2099, "mm_rok", s.mm_rok); }},
      {"mm_rok_rej", [](const ProgramState& s) { return ExprValue::of_logical(s.mm_rok_rej); },
       [](ProgramState& s, const ExprValue& v) {
         if (v.kind != Kind::logical) return refused("mm_rok_rej wymaga wartości logicznej");
         s.mm_rok_rej = v.logical;
         return Status::Ok();
       }},
      {"dat_1", [](const ProgramState& s) { return ExprValue::of_date(s.dat_1); },
       [](ProgramState& s, const ExprValue& v) {
         // An empty date is also of kind date, so it needs its own test.
         if (v.kind != Kind::date || v.date.empty()) return refused("dat_1 wymaga niepustej daty");
         s.dat_1 = v.date;
         return Status::Ok();
       }},
      {"dat_2", [](const ProgramState& s) { return ExprValue::of_date(s.dat_2); },
       [](ProgramState& s, const ExprValue& v) {
         if (v.kind != Kind::date || v.date.empty()) return refused("dat_2 wymaga niepustej daty");
         s.dat_2 = v.date;
         return Status::Ok();
       }},
      {"sys_dir", text(&ProgramState::sys_dir), {}},
      {"p_main", text(&ProgramState::p_main), {}},
      {"cur_dir", text(&ProgramState::cur_dir), {}},
      {"has_user", text(&ProgramState::has_user), {}},
      {"has_imie", text(&ProgramState::has_imie), {}},
      {"has_nazwisko", text(&ProgramState::has_nazwisko), {}},
      {"has_status", text(&ProgramState::has_status), {}},
      {"ver_nr", text(&ProgramState::ver_nr), {}},
      {"ver_dat", text(&ProgramState::ver_dat), {}},
      {"line_adr1", text(&ProgramState::line_adr1), {}},
      {"line_adr2", text(&ProgramState::line_adr2), {}},
      {"line_adr3", text(&ProgramState::line_adr3), {}},
      {"line_biuro", text(&ProgramState::line_biuro), {}},
      {"foa_adr1", text(&ProgramState::foa_adr1), {}},
      {"foa_adr2", text(&ProgramState::foa_adr2), {}},
      {"foa_adr3", text(&ProgramState::foa_adr3), {}},
      {"ulm_pth", text(&ProgramState::ulm_pth), {}},
      {"ulm_typ", whole(&ProgramState::ulm_typ), {}},
      {"wyp_pth", text(&ProgramState::wyp_pth), {}},
      {"wyp_typ", text(&ProgramState::wyp_typ), {}},
      {"enum_ot", whole(&ProgramState::enum_ot), {}},
      {"enum_zw", whole(&ProgramState::enum_zw), {}},
      {"enum_wz", whole(&ProgramState::enum_wz), {}},
      {"enum_bo", whole(&ProgramState::enum_bo), {}},
      {"glob_open", text(&ProgramState::glob_open), {}},
      {"glob_elp", whole(&ProgramState::glob_elp), {}},
      {"err_info", text(&ProgramState::err_info), {}},
      {"rep_this", [](const ProgramState& s) { return ExprValue::of_logical(s.rep_this); }, {}},
      {"ap_name", [](const ProgramState&) { return text_of(ap_name); }, {}},
      {"ap_ver", [](const ProgramState&) { return text_of(ap_ver); }, {}},
      {"ap_ver_data", [](const ProgramState&) { return text_of(ap_ver_data); }, {}},
  };
  return vars;
}

// Compares exactly against the lower-case names of the table, so the name has to come in lower
// case. Answers -1 when there is no such variable.
int state_index(std::string_view name) {
  const auto& vars = state_vars();
  for (std::size_t i = 0; i < vars.size(); ++i)
    if (name == vars[i].name) return static_cast<int>(i);
  return -1;
}

// A name has 1 to 10 characters, letters, digits or "_", and does not begin with a digit: rok_2024
// passes, 2024rok does not.
bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > 10 || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
    return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Functions of the scope: their names, argument counts and ids.
enum Fn {
  // The value of each entry is also its index in kFnNames, so a new function needs its name at the
  // same place there and a case in call or in money_formula.
  fn_date,
  fn_time,
  fn_recno,
  fn_reccount,
  fn_eof,
  fn_bof,
  fn_found,
  fn_dat_old1,
  fn_dat_old2,
  fn_dat_akt1,
  fn_dat_akt2,
  fn_dat_new,
  // Formulas of the current card from here on.
  fn_dat_ewi,
  fn_kon_ewi,
  fn_zeszlo_dawno,
  fn_wart_ew,
  fn_wart_ew2,
  fn_wart_ew3,
  fn_um_ak,
  fn_um_ak3,
  fn_wrt_bo,
  fn_wrt_bo2,
  fn_umo_bo,
  fn_weszlor,
  fn_weszlor2,
  fn_weszlom,
  fn_weszlom2,
  fn_zeszlor,
  fn_zeszlor2,
  fn_zeszlor_u,
  fn_zeszlod,
  fn_zeszlod2,
  fn_zeszlod_u,
  fn_zeszlom,
  fn_zeszlom2,
  fn_zeszlom_u,
  // Not a function but the number of them; it sizes kFnNames and bounds the search in
  // find_function.
  fn_count
};

// Must stand in the order of Fn. One name too many does not compile, but one too few does: the
// last pointer is then null, and find_function would compare a name with it.
constexpr std::array<const char*, fn_count> kFnNames = {
    "date",     "time",     "recno",     "reccount", "eof",      "bof",          "found",    "dat_old1", "dat_old2",
    "dat_akt1", "dat_akt2", "dat_new",   "dat_ewi",  "kon_ewi",  "zeszlo_dawno", "wart_ew",  "wart_ew2", "wart_ew3",
    "um_ak",    "um_ak3",   "wrt_bo",    "wrt_bo2",  "umo_bo",   "weszlor",      "weszlor2", "weszlom",  "weszlom2",
    "zeszlor",  "zeszlor2", "zeszlor_u", "zeszlod",  "zeszlod2", "zeszlod_u",    "zeszlom",  "zeszlom2", "zeszlom_u"};

using MoneyFormula = Money (*)(const Card&, const Period&);

// Covers the formulas that take a card and a period and give money. The ones with another
// signature, such as wrt_bo, which needs the card alone, are handled in call before this is asked;
// for their ids the answer is nullptr.
MoneyFormula money_formula(int id) {
  switch (id) {
    case fn_wart_ew: return &wart_ew;
    case fn_wart_ew2: return &wart_ew2;
    case fn_wart_ew3: return &wart_ew3;
    case fn_um_ak: return &um_ak;
    case fn_um_ak3: return &um_ak3;
    case fn_weszlor: return &weszlor;
    case fn_weszlor2: return &weszlor2;
    case fn_weszlom: return &weszlom;
    case fn_weszlom2: return &weszlom2;
    case fn_zeszlor: return &zeszlor;
    case fn_zeszlor2: return &zeszlor2;
    case fn_zeszlor_u: return &zeszlor_u;
    case fn_zeszlod: return &zeszlod;
    case fn_zeszlod2: return &zeszlod2;
    case fn_zeszlod_u: return &zeszlod_u;
    case fn_zeszlom: return &zeszlom;
    case fn_zeszlom2: return &zeszlom2;
    case fn_zeszlom_u: return &zeszlom_u;
    default: return nullptr;
  }
}

bool period_known(const ProgramState& s) { return s.mm_miesiac >= 1 && s.mm_miesiac <= 12; }

}  // namespace

// Lowers the name first, so LINE_HASLO is recognised like line_haslo. Both find_name and assign
// ask this before they look at any variable.
bool is_password_setting(std::string_view name) {
  const std::string n = lower(name);
  return n == "line_haslo" || n == "line_spec_haslo" || n == "line_spec_len";
}

ConsoleScope::ConsoleScope(data::TableAccess& access, ProgramState& st, const Clock& clock)
    : access_(access), st_(st), clock_(clock) {}

std::vector<std::string> ConsoleScope::state_variable_names() {
  std::vector<std::string> r;
  for (const auto& v : state_vars()) r.push_back(std::string(v.name) + (v.set ? " (zmienna)" : ""));
  return r;
}

// With an alias only that open table is searched; without one the password names are refused
// first, then state variables and memory variables are tried in turn. Each success appends an
// entry and answers its index, so the first name gets 0 and the next 1. Entries are not removed or
// reused, which keeps ids held by older expressions valid.
int ConsoleScope::find_name(std::string_view alias, std::string_view name, std::string& error) {
  NameRef ref;
  if (!alias.empty()) {
    data::DbfTable* t = access_.table(upper_ascii(alias));
    if (t == nullptr) {
      error = "tabela " + upper_ascii(alias) + " nie jest otwarta";
      return -1;
    }
    if (t->field_index(name) < 0) {
      error = "nieznane pole: " + upper_ascii(alias) + "->" + upper_ascii(name);
      return -1;
    }
    // Alias and field are kept as names, not as a table pointer or field number, because the table
    // may be closed or replaced before the value is asked for.
    ref.kind = NameRef::Kind::aliased;
    ref.a = upper_ascii(alias);
    ref.b = lower(name);
  } else if (is_password_setting(name)) {
    error = "ustawienia haseł nie są dostępne w wierszu poleceń";
    return -1;
  } else if (const int i = state_index(name); i >= 0) {
    ref.kind = NameRef::Kind::state;
    ref.index = i;
  } else if (memory_.count(std::string(name)) != 0) {
    ref.kind = NameRef::Kind::memory;
    ref.a = std::string(name);
  } else {
    error = "nieznane pole lub zmienna: " + upper_ascii(name);
    return -1;
  }
  names_.push_back(std::move(ref));
  return static_cast<int>(names_.size()) - 1;
}

// None of the functions takes arguments, so any argument is refused here and call can ignore its
// list. The id answered is the Fn value.
int ConsoleScope::find_function(std::string_view name, int argc, std::string& error) {
  for (int i = 0; i < fn_count; ++i) {
    if (name != kFnNames[static_cast<std::size_t>(i)]) continue;
    if (argc != 0) {
      error = "funkcja " + upper_ascii(name) + "() nie przyjmuje argumentów";
      return -1;
    }
    return i;
  }
  error = "nieznana funkcja: " + upper_ascii(name) + "()";
  return -1;
}

// An id that find_name did not give makes at() throw std::out_of_range.
Status ConsoleScope::name_value(int id, ExprValue& out) {
  const NameRef& ref = names_.at(static_cast<std::size_t>(id));
  switch (ref.kind) {
    case NameRef::Kind::state: out = state_vars()[static_cast<std::size_t>(ref.index)].get(st_); return Status::Ok();
    case NameRef::Kind::memory: {
      auto it = memory_.find(ref.a);
      // The variable existed when the name was resolved, but the value is looked up anew, so a
      // later STORE to it is seen.
      if (it == memory_.end()) return refused("zmienna " + upper_ascii(ref.a) + " nie istnieje");
      out = it->second;
      return Status::Ok();
    }
    case NameRef::Kind::aliased: break;
  }
  // The table and the field are checked a second time, since an expression kept between commands
  // can outlive the table it was parsed for.
  data::DbfTable* t = access_.table(ref.a);
  if (t == nullptr) return refused("tabela " + ref.a + " nie jest otwarta");
  const int f = t->field_index(ref.b);
  if (f < 0) return refused("nieznane pole: " + ref.a + "->" + upper_ascii(ref.b));
  // Past the end every field reads blank, as xBase shows it.
  const std::string blank(static_cast<std::size_t>(t->record_length()), ' ');
  out = data::field_value(t->eof() ? std::string_view(blank) : std::string_view(t->current().bytes()), t->layout(), f);
  return Status::Ok();
}

// Tries the current table first and falls back to BAZA when its layout does not bind as a card.
// Where both fail the formulas are refused.
Status ConsoleScope::current_card(Card& out) {
  data::DbfTable* t = access_.table();
  auto bind = [this](data::DbfTable* table) -> const CardBinding* {
    // The binding is made at the first use of a layout and then reused. One that did not come out
    // right is kept as well, so an unsuitable table is not bound again for each record.
    auto it = bindings_.find(&table->layout());
    if (it == bindings_.end()) {
      Bound b{table->layout_ptr(), std::make_unique<CardBinding>(table->layout())};
      it = bindings_.emplace(&table->layout(), std::move(b)).first;
    }
    return it->second.binding->ok().ok() ? it->second.binding.get() : nullptr;
  };
  const CardBinding* b = t != nullptr ? bind(t) : nullptr;
  // t moves on together with b, so that the record loaded below comes from the table the binding
  // belongs to.
  if (b == nullptr && (t = access_.table(data::baza::kAlias)) != nullptr) b = bind(t);
  if (b == nullptr) return refused("formuły wartości wymagają otwartej tabeli kart (USE BAZA)");
  // At the end of the table nothing is loaded and the formulas work on a default card.
  out = Card{};
  if (!t->eof()) b->load_values(t->current(), out);
  return Status::Ok();
}

// Goes from the functions with the fewest needs to those with the most: clock and record pointer,
// then dates that need a valid working month, then formulas that also need a card. DATE()
// therefore answers with no table open and with any month set.
Status ConsoleScope::call(int id, const std::vector<ExprValue>&, ExprValue& out) {
  switch (id) {
    case fn_date: out = ExprValue::of_date(clock_.today()); return Status::Ok();
    case fn_time: {
      const DateTime now = clock_.now();
      char b[16];
      std::snprintf(b, sizeof b, "%02d:%02d:%02d", now.hour(), now.minute(), now.second());
      out = ExprValue::of_text(b);
      return Status::Ok();
    }
    // With no table open the record number is 0, EOF is true, and BOF and FOUND are false, so
    // these conditions can be evaluated in an empty area.
    case fn_recno: out = number_of(access_.table() ? access_.recno() : 0); return Status::Ok();
    case fn_reccount: out = number_of(access_.reccount()); return Status::Ok();
    case fn_eof: out = ExprValue::of_logical(access_.table() == nullptr || access_.eof()); return Status::Ok();
    case fn_bof: out = ExprValue::of_logical(access_.table() != nullptr && access_.bof()); return Status::Ok();
    case fn_found: out = ExprValue::of_logical(access_.table() != nullptr && access_.found()); return Status::Ok();
    default: break;
  }
  // Stands before everything that follows, so it also holds back card formulas that do not use the
  // period, such as dat_ewi.
  if (!period_known(st_)) return refused("miesiąc roboczy mm_miesiac spoza 1..12");
  switch (id) {
    case fn_dat_old1: out = ExprValue::of_date(dat_old1(st_)); return Status::Ok();
    case fn_dat_old2: out = ExprValue::of_date(dat_old2(st_)); return Status::Ok();
    case fn_dat_akt1: out = ExprValue::of_date(dat_akt1(st_)); return Status::Ok();
    case fn_dat_akt2: out = ExprValue::of_date(dat_akt2(st_)); return Status::Ok();
    case fn_dat_new: out = ExprValue::of_date(dat_new(st_)); return Status::Ok();
    default: break;
  }
  Card c;
  Status s = current_card(c);
  if (!s.ok()) return s;
  // Worked out at each call, so a change of mm_miesiac or mm_rok shows in the next value.
  const Period p = period_of(st_);
  switch (id) {
    case fn_dat_ewi: out = ExprValue::of_date(dat_ewi(c)); return Status::Ok();
    case fn_kon_ewi: out = ExprValue::of_date(kon_ewi(c, p)); return Status::Ok();
    case fn_zeszlo_dawno: out = ExprValue::of_logical(zeszlo_dawno(c, p)); return Status::Ok();
    case fn_wrt_bo: out = money_of(wrt_bo(c)); return Status::Ok();
    case fn_wrt_bo2: out = money_of(wrt_bo2(c)); return Status::Ok();
    case fn_umo_bo: out = money_of(umo_bo(c)); return Status::Ok();
    default: break;
  }
  MoneyFormula f = money_formula(id);
  // Reached with an id that no case above took.
  if (f == nullptr) return refused("nieznana funkcja");
  out = money_of(f(c, p));
  return Status::Ok();
}

// The password test comes before the name test, so line_spec_haslo, 15 characters long, is refused
// as a password setting and not as a malformed name. State variables come before memory variables,
// so a STORE cannot hide one of them behind a session variable.
Status ConsoleScope::assign(std::string_view name_in, const ExprValue& value) {
  const std::string name = lower(name_in);
  if (is_password_setting(name)) return refused("ustawień haseł nie zmienia się w wierszu poleceń");
  if (!valid_name(name)) return refused("niepoprawna nazwa zmiennej: " + std::string(name_in));
  if (const int i = state_index(name); i >= 0) {
    const StateVar& v = state_vars()[static_cast<std::size_t>(i)];
    if (!v.set) return refused("zmiennej " + upper_ascii(name) + " nie wolno zmieniać w wierszu poleceń");
    return v.set(st_, value);
  }
  // Creates the variable or replaces its value; the new value may be of another kind than the old.
  memory_[name] = value;
  return Status::Ok();
}

std::string ConsoleScope::shown(const ExprValue& v) {
  switch (v.kind) {
    case Kind::text: return cp1250_to_utf8(v.text);
    case Kind::number: return v.number.to_string();
    case Kind::date: return v.date.to_text_padded();
    // An empty date and time is shown as a blank mask, which keeps its separators visible.
    case Kind::datetime: return v.datetime.empty() ? std::string("    .  .     :  :  ") : v.datetime.to_text();
    case Kind::logical: return v.logical ? ".T." : ".F.";
  }
  return {};
}

}  // namespace irv::console
