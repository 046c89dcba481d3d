/*
 * Keeps DBF tables open in numbered slots and turns the engine's answers into plain results for
 * callers. The public cursor moves, writes and record locks go through run(), which hands a failed
 * Status to report() and so to the handler, whose reaction decides whether the step is repeated.
 * Opening goes from open_dbc or open_dbf through resolve_table, which works out the path, to
 * open_into, which looks for conflicts and fills the slot last. The slot map, the current slot
 * number and the open containers are shared by these methods, and the handler can empty them in
 * the middle of a call through the hook set in the constructor.
 */
#include "data/table_access.h"
#include "common/paths.h"

#include <filesystem>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/paths.h"
#include "data/employee_table.h"
#include "data/schema.h"

namespace irv::data {
namespace {

// Only the first letter counts, after trimming and upper-casing: " excl" and "E" both mean
// exclusive, while an empty mode or any other word means shared.
bool exclusive_mode(std::string_view mode) {
  const std::string m = upper_ascii(trim(mode));
  return !m.empty() && m[0] == 'E';
}

// Gives one spelling per file, with links and dots resolved as far as the path exists, so that two
// paths can be compared as text. On an error the path comes back as given, and the comparison is
// then only as good as the spelling.
std::string canonical(const std::string& path) {
  std::error_code ec;
  auto c = std::filesystem::weakly_canonical(fs_path(path), ec);
  return ec ? path : utf8_path(c);
}

}  // namespace

// The cut to 12 characters comes before the search for a separator. "kadry\pracownicy" is cut to
// "y\pracownicy" and gives PRACOWNICY, but "data/abcdefghijklmn" is cut to "cdefghijklmn", with no
// separator left, and gives CDEFGHIJKLMN. An extension is not removed.
std::string derive_alias(std::string_view table) {
  std::string_view t = table;
  if (t.size() > 12) t = t.substr(t.size() - 12);
  const auto pos = t.find_last_of("\\/:");
  if (pos != std::string_view::npos) t = t.substr(pos + 1);
  return upper_ascii(trim(t));
}

TableAccess::TableAccess(ProgramState& st, ErrHandle& handler, Prompts& prompts, std::string folder, Env* env)
    : st_(st), handler_(handler), prompts_(prompts), folder_(std::move(folder)),
      env_(env != nullptr ? env : Env::posix()) {
  // From here on the handler can close every table and container while a call of this class is
  // still running, so a Slot or DbfTable pointer taken before a report() may no longer be good
  // after it.
  handler_.env().close_all = [this] { close_all(); };
}

TableAccess::~TableAccess() {
  // The hook holds a pointer to this object, and the handler is only referenced, not owned, so it
  // may live longer. Unhooking first keeps it from calling into a destroyed object.
  handler_.env().close_all = nullptr;
  close_all();
}

// ---------------------------------------------------------------- conditions

Reaction TableAccess::report(const Status& s, OpKind op, std::string_view file, std::string_view statement,
                             std::string_view procedure, int line) {
  const int number = err_number(s, op);
  return handler_.P_ErrHandle(number, err_text(number, s, file), statement, procedure, line);
}

// Repeats op for as long as it fails and the handler answers retry; there is no limit on attempts
// here, so ending the loop is up to the handler. True means that op itself succeeded.
template <class Op>
bool TableAccess::run(Slot* slot, OpKind kind, const char* procedure, std::string_view statement, int line, Op op) {
  // With no open table op is not called at all. The condition goes out as OpKind::other instead of
  // the caller's kind, and the reaction is ignored, because there is nothing to repeat.
  if (slot == nullptr || !slot->table) {
    const Status s = Status::Error(Cond::not_found, std::string(statement), "brak otwartej tabeli");
    report(s, OpKind::other, "", statement, procedure, line);
    return false;
  }
  for (;;) {
    DbfTable* t = slot->table.get();
    // A copy, because the handler may close the table while it is still using this text.
    const std::string file = t->path();
    const Status s = op(*t);
    if (s.ok()) return true;
    if (report(s, kind, file, statement, procedure, line) != Reaction::retry) return false;
    // The handler may have closed the tables; repeat only while the table is still there.
    if (!slot->table) return false;
  }
}

// ---------------------------------------------------------------- slots

TableAccess::Slot* TableAccess::slot_ptr(std::string_view alias) {
  // An empty alias stands for the current slot. It is looked up with find, since operator[] would
  // create an empty slot just by asking. Below, operator[] cannot add one, because slot_of has
  // just found the number.
  if (alias.empty()) {
    auto it = slots_.find(current_);
    return it == slots_.end() ? nullptr : &it->second;
  }
  const int n = slot_of(alias);
  return n == 0 ? nullptr : &slots_[n];
}

// The lowest unused number from 1 up: with slots 1, 2 and 4 taken the answer is 3. Nothing is
// reserved; the number stays free until open_into fills it.
int TableAccess::free_slot() const {
  int n = 1;
  while (slots_.count(n) != 0) ++n;
  return n;
}

// The argument is upper-cased but the stored alias is not, so aliases must be stored in upper
// case, as open_dbc and open_dbf do. An empty alias does not mean the current slot here, unlike in
// slot_ptr.
int TableAccess::slot_of(std::string_view alias) const {
  const std::string a = upper_ascii(trim(alias));
  for (const auto& [n, s] : slots_)
    if (s.alias == a) return n;
  return 0;
}

bool TableAccess::used(std::string_view alias) const { return slot_of(alias) != 0; }

std::string TableAccess::alias_of(int slot) const {
  auto it = slots_.find(slot);
  return it == slots_.end() ? std::string() : it->second.alias;
}

bool TableAccess::select(std::string_view alias) {
  const int n = slot_of(alias);
  if (n == 0) return false;
  current_ = n;
  return true;
}

DbfTable* TableAccess::table(std::string_view alias) {
  Slot* slot = slot_ptr(alias);
  return slot == nullptr ? nullptr : slot->table.get();
}

// Erasing the slot destroys its table as well, since the slot owns it. The current slot number
// does not change, so it may point to an empty slot afterwards.
void TableAccess::use_close(std::string_view alias) {
  if (alias.empty()) {
    slots_.erase(current_);
    return;
  }
  const int n = slot_of(alias);
  if (n != 0) slots_.erase(n);
}

void TableAccess::flush_all() {
  for (auto& [n, slot] : slots_) {
    if (!slot.table) continue;
    Status s = slot.table->flush();
    if (!s.ok()) report(s, OpKind::write, slot.table->file_name(), "FLUSH", "flush_all", __LINE__);
  }
}

void TableAccess::close_tables() { slots_.clear(); }

// Tables go before containers, the same order as in close_container. The current slot number is
// kept, although that slot is now empty.
void TableAccess::close_all() {
  slots_.clear();
  containers_.clear();
  current_container_.clear();
}

// ---------------------------------------------------------------- containers

std::string TableAccess::container_base(std::string_view container) const {
  std::string c(trim(container));
  const std::string up = upper_ascii(c);
  // The extension is cut only when something stands before it: "irv.dbc" becomes "irv", while a
  // bare ".dbc" stays as it is. The rest keeps its letter case.
  if (up.size() > 4 && up.substr(up.size() - 4) == ".DBC") c.resize(c.size() - 4);
  return path_join(folder_, c);
}

bool TableAccess::open_container(std::string_view container, bool exclusive) {
  const std::string base = container_base(container);
  const std::string name = upper_ascii(path_file_name(base));
  auto it = containers_.find(name);
  // Open in the same mode is enough: the container is just made current. In the other mode it is
  // closed and opened again.
  if (it != containers_.end() && it->second->exclusive() == exclusive) {
    current_container_ = name;
    return true;
  }
  // The old container is released before the new open. If that open fails, the container stays
  // closed and container() answers nullptr for it.
  if (it != containers_.end()) containers_.erase(it);
  std::unique_ptr<Container> c;
  const Status s = Container::open(base, exclusive, c, env_);
  if (!s.ok()) {
    // One attempt only: the handler's reaction is not used here, unlike in open_into.
    report(s, OpKind::open_container, container_dbc(base),
           "open database " + name + (exclusive ? " exclusive" : " shared"), "open_container", 0);
    return false;
  }
  containers_[name] = std::move(c);
  current_container_ = name;
  return true;
}

Container* TableAccess::container(std::string_view name) {
  const std::string n = name.empty() ? current_container_ : upper_ascii(path_file_name(name));
  auto it = containers_.find(n);
  return it == containers_.end() ? nullptr : it->second.get();
}

void TableAccess::set_current_container(std::string_view name) {
  const std::string n = upper_ascii(path_file_name(name));
  // A name that is not open leaves the current container as it was, without a message.
  if (containers_.count(n) != 0) current_container_ = n;
}

void TableAccess::close_container(std::string_view name) {
  const std::string n = upper_ascii(path_file_name(name));
  // Tables opened through the container are closed before it goes. The match relies on open_into
  // storing the container name in upper case, and erase() hands back the next position, so the
  // loop can go on after a removal.
  for (auto it = slots_.begin(); it != slots_.end();) it = it->second.container == n ? slots_.erase(it) : std::next(it);
  containers_.erase(n);
  if (current_container_ == n) current_container_.clear();
}

// ---------------------------------------------------------------- opening

std::string TableAccess::resolve_table(std::string_view table) const {
  // The result is a path, not proof that the file exists: open_dbc tests for the file itself,
  // while open_dbf leaves that to the engine's open.
  return find_file_nocase(path_join(folder_, with_ext(trim(table), ".DBF")));
}

// The conflicts are checked before the file is touched, and the slot is replaced only after a
// successful open, so a refusal does not itself change the slot. The alias must already be in
// upper case, since it is stored as given.
bool TableAccess::open_into(int slot, const std::string& path, const std::string& alias, bool exclusive,
                            const std::string& container, const char* procedure, int line) {
  const std::string statement = "use " + path + (exclusive ? " exclusive" : " shared") + " alias " + alias;
  // The alias taken by another slot.
  const int other = slot_of(alias);
  // The alias in this same slot is no conflict, because that slot is about to be replaced.
  if (other != 0 && other != slot) {
    report(Status::Error(Cond::alias_in_use, statement, "alias " + alias + " jest już używany"), OpKind::open_table,
           path, statement, procedure, line);
    return false;
  }
  // The same file open in another slot of this station, where either open is exclusive.
  const std::string canon = canonical(path);
  // Two shared opens of one file are allowed, each in its own slot; the canonical paths catch the
  // same file reached by different spellings.
  for (const auto& [n, other_slot] : slots_) {
    if (n == slot || !other_slot.table) continue;
    if (canonical(other_slot.table->path()) == canon && (exclusive || other_slot.table->exclusive())) {
      // The class is "in use by this station", not another station's.
      const Status s = Status::Error(Cond::in_use, statement, "plik jest otwarty w obszarze " + std::to_string(n));
      // Goes to the handler directly with a fixed number, because report() would work out the
      // number from the Status.
      handler_.P_ErrHandle(kErrInUseHere, err_text(kErrInUseHere, s, path), statement, procedure, line);
      return false;
    }
  }
  if (!container.empty()) {
    Container* c = this->container(container);
    // The container must list the table by its bare name, without folder or extension; a file on
    // disk is not enough.
    if (c == nullptr || !c->has_table(path_file_name(path_without_ext(path)))) {
      report(Status::Error(Cond::not_found, statement, "tabela nie należy do kontenera " + container),
             OpKind::container, path, statement, procedure, line);
      return false;
    }
  }
  OpenOptions oo;
  oo.exclusive = exclusive;
  oo.env = env_;
  std::unique_ptr<DbfTable> t;
  for (;;) {
    const Status s = DbfTable::open(path, oo, t);
    if (s.ok()) break;
    if (report(s, OpKind::open_table, path, statement, procedure, line) != Reaction::retry) return false;
  }
  slots_.erase(slot);
  Slot& into = slots_[slot];
  into.alias = alias;
  // In upper case so that close_container can find the slot; empty for a table opened by open_dbf.
  into.container = upper_ascii(container);
  into.table = std::move(t);
  return true;
}

// Makes sure the container is open, then tries the table up to three times. Success is judged by
// what is found under the alias afterwards, not by the answer of open_into. A missing file or
// handler_.removed() ends the attempts early.
bool TableAccess::open_dbc(std::string_view container, std::string_view table, std::string_view mode,
                           std::string_view alias) {
  // Taken inside the body, so reports carry a line of this function. The cursor and write methods
  // take it as a default argument, which gives the caller's line.
  const std::source_location loc = std::source_location::current();
  std::string cname;
  if (!trim(container).empty()) {
    const std::string base = container_base(container);
    if (!file_exists(find_file_nocase(container_dbc(base)))) return false;
    cname = upper_ascii(path_file_name(base));
    // Asks first whether the container is open in either mode, because open_container with false
    // would close and reopen one that is held exclusively.
    if (this->container(cname) == nullptr && !open_container(container, false)) return false;
    if (this->container(cname) == nullptr) return false;
  }
  st_.err_info = std::string(alias);
  const std::string a = trim(alias).empty() ? derive_alias(table) : upper_ascii(trim(alias));
  const bool excl = exclusive_mode(mode);
  const bool select_mode = upper_ascii(trim(st_.glob_open)) == "SELECT";
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    // In "SELECT" mode the current slot is emptied before the file is looked for, so a missing
    // file leaves it empty.
    if (select_mode) slots_.erase(current_);
    const std::string path = resolve_table(table);
    if (!file_exists(path)) {
      prompts_.message("Brak pliku: " + std::string(table), "Błąd wywołania...", 100, Icon::exclamation);
      return false;
    }
    // Off only around the open. Afterwards it is set to true whatever it was before, while
    // rec_lock puts the old value back.
    st_.glob_err = false;
    int slot = current_;
    if (!select_mode) {
      // Closing the alias wherever it lies keeps open_into from refusing it as taken, and frees
      // its number first: with slots 1 to 3 in use and the alias in 2, the table reopens in 2.
      use_close(a);
      slot = free_slot();
    }
    open_into(slot, path, a, excl, cname, "open_dbc", static_cast<int>(loc.line()));
    st_.glob_err = true;
    if (handler_.removed()) return false;
    // Open under the alias means the table asked for is there, not another one that had the
    // alias already: that one would have the caller work on the wrong table.
    const int n = slot_of(a);
    // Example in "SELECT" mode: the alias is already open in slot 3 on this same file. open_into
    // refuses the alias, but if slot 3 is still open it becomes current and the call succeeds.
    // With another file in slot 3 the attempt fails.
    if (n != 0 && canonical(slots_[n].table->path()) == canonical(path)) {
      current_ = n;
      opened = true;
    }
  }
  if (!opened) return false;
  st_.glob_elp = 0;
  return true;
}

// A single attempt without a container. The file is not tested beforehand, so a missing one
// reaches the handler as a failed open instead of the message that open_dbc shows.
bool TableAccess::open_dbf(std::string_view file, std::string_view mode, std::string_view alias) {
  const std::source_location loc = std::source_location::current();
  const std::string a = trim(alias).empty() ? derive_alias(file) : upper_ascii(trim(alias));
  const bool select_mode = upper_ascii(trim(st_.glob_open)) == "SELECT";
  // In "SELECT" mode the table goes into the current slot; the alias is closed first only
  // when it lies elsewhere.
  if (!select_mode || slot_of(a) != current_) use_close(a);
  if (select_mode) slots_.erase(current_);
  const std::string path = resolve_table(file);
  st_.glob_err = false;
  const int slot = select_mode ? current_ : free_slot();
  open_into(slot, path, a, exclusive_mode(mode), "", "open_dbf", static_cast<int>(loc.line()));
  st_.glob_err = true;
  // Whatever held the alias was closed above, so finding it now means that this open succeeded.
  return used(a);
}

bool TableAccess::jest_plik(std::string_view table) {
  // The irv:: prefix is needed: the bare name would find this member function, not the free one.
  if (!irv::jest_plik(prompts_, std::string(table), folder_)) return false;
  current_ = 1;
  return true;
}

void TableAccess::seed_krst() {
  DbfTable* t = table(krst::kAlias);
  if (t == nullptr) return;
  std::uint32_t n = 0;
  // Deleted records count too, so a table whose rows were all deleted is not filled again. A
  // failed count also leaves the table alone.
  if (!t->raw_count(n).ok() || n != 0) return;
  for (const auto& row : krst_initial())
    append({{"krst", std::string(row.krst)}, {"nazwa", std::string(row.nazwa)}, {"stawka", row.stawka}}, krst::kAlias);
  t->go_top().ignore();
}

void TableAccess::open_prac() {
  // Closed first, so that each early return below leaves PRAC closed and not open on the previous
  // settings.
  use_close(prac::kAlias);
  const std::string keep_container = current_container_;
  // Only when both settings are blank is there nothing to look for; either one alone is enough to
  // go on.
  if (trim(st_.wyp_pth).empty() && trim(st_.wyp_typ).empty()) return;
  const std::string dir = fun_pth(st_.wyp_pth);
  // A personnel module that is missing, damaged or out of reach leaves PRAC closed without a
  // word: the rest of the program works on, and the lending screens say why.
  if (!probe_employee_db(employee_db_folder(folder_, st_.wyp_pth), trim(st_.wyp_typ), env_).ok()) return;
  const std::string base = dir + trim(st_.wyp_typ);
  if (!file_exists(find_file_nocase(container_dbc(path_join(folder_, base))))) {
    // The personnel module keeps its container name in lower case: "HEB.dbc".
    if (!file_exists(find_file_nocase(path_join(folder_, base) + ".dbc"))) return;
  }
  open_dbc(base, dir + "prac", kShared, prac::kAlias);
  // Opening the personnel container inside open_dbc makes it the current one, so the earlier one
  // is put back. If that has been closed meanwhile, set_current_container ignores the name.
  if (!keep_container.empty()) set_current_container(keep_container);
}

// The first table that does not open stops the run with false; the tables opened before it stay
// open. The answer of open_container needs no check here, because open_dbc looks for the container
// again for each table.
bool TableAccess::open_all() {
  open_container(kContainerName, false);
  for (const auto& row : kOpenAll) {
    use_close(row.alias);
    if (!open_dbc(kContainerName, row.table, kShared, row.alias)) return false;
    // Rows marked kRecordOrder keep the order the table has after opening.
    if (row.order != kRecordOrder) set_order(row.order, row.alias);
    if (std::string_view(row.table) == krst::kName) seed_krst();
  }
  open_prac();
  set_current_container(kContainerName);
  return true;
}

// ---------------------------------------------------------------- cursor

bool TableAccess::set_order(int n, std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::select_tag, "set_order", "set order to " + std::to_string(n),
             static_cast<int>(loc.line()), [n](DbfTable& t) { return t.set_order(n); });
}

int TableAccess::order(std::string_view alias) {
  DbfTable* t = table(alias);
  return t == nullptr ? 0 : t->order();
}

bool TableAccess::seek(std::string_view key_utf8, std::string_view alias, std::source_location loc) {
  // Table keys are in code page 1250, where "Ł" is one byte; in UTF-8 it is two, so an unconverted
  // key would differ in both content and length.
  return seek_bytes(utf8_to_cp1250(key_utf8), alias, loc);
}

bool TableAccess::seek_bytes(std::string_view key, std::string_view alias, std::source_location loc) {
  // The key is turned back into UTF-8 only for the statement text. The lambda may hold the view,
  // because run() finishes before this call returns.
  const bool ok = run(slot_ptr(alias), OpKind::read, "seek", "seek " + cp1250_to_utf8(key),
                      static_cast<int>(loc.line()), [key](DbfTable& t) { return t.seek(key); });
  // Looked up again, since the handler may have closed the table during run(). Both conditions are
  // needed: a search can run without error and still match nothing.
  DbfTable* t = table(alias);
  return ok && t != nullptr && t->found();
}

bool TableAccess::found(std::string_view alias) {
  DbfTable* t = table(alias);
  return t != nullptr && t->found();
}
// A table that is not open counts as at its end, so a loop that runs until eof() stops instead of
// spinning; bof() answers the same way.
bool TableAccess::eof(std::string_view alias) {
  DbfTable* t = table(alias);
  return t == nullptr || t->eof();
}
bool TableAccess::bof(std::string_view alias) {
  DbfTable* t = table(alias);
  return t == nullptr || t->bof();
}
std::uint32_t TableAccess::recno(std::string_view alias) {
  DbfTable* t = table(alias);
  return t == nullptr ? 0 : t->recno();
}

bool TableAccess::go_top(std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::read, "go_top", "go top", static_cast<int>(loc.line()),
             [](DbfTable& t) { return t.go_top(); });
}
bool TableAccess::go_bottom(std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::read, "go_bottom", "go bottom", static_cast<int>(loc.line()),
             [](DbfTable& t) { return t.go_bottom(); });
}
bool TableAccess::skip(std::int64_t n, std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::read, "skip", "skip " + std::to_string(n), static_cast<int>(loc.line()),
             [n](DbfTable& t) { return t.skip(n); });
}
bool TableAccess::go(std::uint32_t r, std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::read, "go", "go " + std::to_string(r), static_cast<int>(loc.line()),
             [r](DbfTable& t) { return t.go(r); });
}

std::uint32_t TableAccess::reccount(std::string_view alias) {
  DbfTable* t = table(alias);
  std::uint32_t n = 0;
  // A failed count gives 0 without telling the handler, so 0 does not prove that the table is
  // empty.
  if (t == nullptr || !t->raw_count(n).ok()) return 0;
  return n;
}

// ---------------------------------------------------------------- writing

bool TableAccess::app_bl(std::string_view, std::source_location loc) {
  return run(slot_ptr(""), OpKind::append, "app_bl", "append blank", static_cast<int>(loc.line()),
             [](DbfTable& t) { return t.append_blank(); });
}

bool TableAccess::append(const std::vector<FieldChange>& values, std::string_view alias, std::source_location loc) {
  Slot* slot = slot_ptr(alias);
  if (slot != nullptr && slot->table) {
    // Convert first, so that a value the record cannot take appends nothing.
    Record r(slot->table->layout_ptr());
    for (const auto& v : values) {
      const Status s = r.set(v.field, v.value);
      if (!s.ok()) {
        // A bad value is reported as a write, not an append, and is not retried, since the same
        // value would fail again.
        report(s, OpKind::write, slot->table->path(), "append " + v.field, "append", static_cast<int>(loc.line()));
        return false;
      }
    }
    return run(slot, OpKind::append, "append", "append", static_cast<int>(loc.line()),
               [&r](DbfTable& t) { return t.append(r); });
  }
  // Reached only without an open table. run() reports that and answers false before calling the
  // lambda, so its Ok is never returned.
  return run(slot, OpKind::append, "append", "append", static_cast<int>(loc.line()),
             [](DbfTable&) { return Status::Ok(); });
}

bool TableAccess::replace(const std::vector<FieldChange>& changes, std::string_view alias, std::source_location loc) {
  // The statement lists the field names only; the new values do not go into the report.
  std::string statement = "replace";
  for (const auto& c : changes) statement += " " + c.field;
  return run(slot_ptr(alias), OpKind::write, "replace", statement, static_cast<int>(loc.line()),
             [&changes](DbfTable& t) {
               // Past the last record there is nothing to replace, so this becomes a condition for
               // the handler and the engine is not called.
               if (t.eof()) return Status::Error(Cond::not_found, "replace", "brak bieżącego rekordu");
               return t.replace(changes);
             });
}

bool TableAccess::delete_current(std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::write, "delete", "delete", static_cast<int>(loc.line()), [](DbfTable& t) {
    if (t.eof()) return Status::Error(Cond::not_found, "delete", "brak bieżącego rekordu");
    return t.delete_record(t.recno());
  });
}

bool TableAccess::recall_current(std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::write, "recall", "recall", static_cast<int>(loc.line()),
             [](DbfTable& t) { return t.recall(t.recno()); });
}

// There is no end-of-table test as in replace(), because the cursor plays no part here; whether
// the number is valid is left to the engine.
bool TableAccess::replace_record(std::uint32_t recno, const std::vector<FieldChange>& changes, std::string_view alias,
                                 std::source_location loc) {
  std::string statement = "replace record " + std::to_string(recno);
  for (const auto& c : changes) statement += " " + c.field;
  return run(slot_ptr(alias), OpKind::write, "replace", statement, static_cast<int>(loc.line()),
             [&](DbfTable& t) { return t.replace(recno, changes); });
}

bool TableAccess::delete_record(std::uint32_t recno, std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::write, "delete", "delete record " + std::to_string(recno),
             static_cast<int>(loc.line()), [recno](DbfTable& t) { return t.delete_record(recno); });
}

bool TableAccess::recall_record(std::uint32_t recno, std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::write, "recall", "recall record " + std::to_string(recno),
             static_cast<int>(loc.line()), [recno](DbfTable& t) { return t.recall(recno); });
}

// Exclusive opening is not tested here or in zap(); the caller has to see to it.
bool TableAccess::pack(std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::write, "pack", "pack", static_cast<int>(loc.line()),
             [](DbfTable& t) { return t.pack(); });
}

bool TableAccess::zap(std::string_view alias, std::source_location loc) {
  return run(slot_ptr(alias), OpKind::write, "zap", "zap", static_cast<int>(loc.line()),
             [](DbfTable& t) { return t.zap(); });
}

// ---------------------------------------------------------------- locks

bool TableAccess::rec_lock(std::string_view, std::source_location loc) {
  // The flag is saved and put back, not simply set to true, so a caller that had already switched
  // it off finds it still off.
  const bool was = st_.glob_err;
  st_.glob_err = false;
  const bool ok = run(slot_ptr(""), OpKind::lock, "rec_lock", "rlock()", static_cast<int>(loc.line()), [](DbfTable& t) {
    if (t.eof()) return Status::Error(Cond::not_found, "rlock", "brak bieżącego rekordu");
    return t.lock_record(t.recno());
  });
  st_.glob_err = was;
  return ok;
}

// Does nothing when the table is not open, so a caller may release a lock without first checking
// that the table is still there.
void TableAccess::rec_unlock(std::uint32_t r, std::string_view alias) {
  if (DbfTable* t = table(alias)) t->unlock_record(r);
}

void TableAccess::unlock_all(std::string_view alias) {
  if (DbfTable* t = table(alias)) t->unlock_all();
}

}  // namespace irv::data
