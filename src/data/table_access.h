// The table access layer: numbered slots (work areas) holding open tables under aliases, each
// with its current record and order, the open containers, and the operations through which the
// program opens, reads, writes and locks tables. Every condition of the engine is handed to the
// one program-wide handler (err_handle.h); callers learn of a failure from the state: the alias
// open or not, the record found or not, the lock obtained or not, the answer false.
//
// Paths: a table argument may carry a folder (either separator); a relative one lies in the
// working folder given at construction. File names are matched without regard to letter case.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "common/program_state.h"
#include "common/prompts.h"
#include "data/err_handle.h"
#include "data/schema.h"
#include "data/table_conditions.h"
#include "engine/container.h"
#include "engine/dbf_table.h"

namespace irv::data {

// The alias open_dbc and open_dbf use when none is given: the last 12 characters of the table
// argument, from after its last backslash, slash or colon, in upper case.
std::string derive_alias(std::string_view table);

class TableAccess : public TableConditions {
 public:
  // `folder`: the working folder. The handler's close_all is pointed at this layer.
  TableAccess(ProgramState& st, ErrHandle& handler, Prompts& prompts, std::string folder, Env* env = nullptr);
  ~TableAccess();
  TableAccess(const TableAccess&) = delete;
  TableAccess& operator=(const TableAccess&) = delete;

  const std::string& folder() const { return folder_; }
  ErrHandle& handler() { return handler_; }
  ProgramState& state() { return st_; }
  Env* env() const { return env_; }

  // ---- opening (the answers are the only report to the caller)
  // Opens one table of a container (empty: none) in mode kShared or kExclusive (schema.h) under
  // `alias` (empty: derived). True when the table is open under the alias; it is then current.
  bool open_dbc(std::string_view container, std::string_view table, std::string_view mode = kShared,
                std::string_view alias = "");
  // The same for a table outside any container; in "NOSELECT" mode the current slot stays.
  bool open_dbf(std::string_view file, std::string_view mode = kShared, std::string_view alias = "");
  // Opens the container IRV and every table of the database under its alias, seeds an empty
  // KRST, opens the personnel module's employee table as PRAC when its container exists. True
  // when all the database's tables are open (PRAC does not count).
  bool open_all();
  // (Re)opens the personnel module's employee table as PRAC from where wyp_pth and wyp_typ say,
  // after a probe: closed without a message when it is missing, damaged or out of reach. The
  // current container stays. Used by open_all and after the settings changed.
  void open_prac();
  // True when the table file (name + ".DBF") exists in the working folder; then slot 1 is made
  // current. Otherwise the message "Brak tabeli: " + name (common/helpers.h) and false.
  bool jest_plik(std::string_view table);

  // ---- containers
  // Opens a container (base path, relative to the working folder; ".DBC" optional) unless it is
  // open already; it becomes the current container. False when it could not be opened.
  bool open_container(std::string_view container, bool exclusive = false);
  // The current container, or the one named; nullptr when not open.
  Container* container(std::string_view name = "");
  void set_current_container(std::string_view name);
  void close_container(std::string_view name);

  // ---- slots
  int current_slot() const { return current_; }
  // Makes the slot current (it may be empty).
  void select(int slot) { current_ = slot < 1 ? 1 : slot; }
  // Makes the alias's slot current; false (current unchanged) when it is not open.
  bool select(std::string_view alias);
  bool used(std::string_view alias) const;
  // The slot of an alias; 0 when not open.
  int slot_of(std::string_view alias) const;
  // The alias of a slot; empty when the slot is empty.
  std::string alias_of(int slot) const;
  // The table under the alias (empty: of the current slot); nullptr when not open. Reading
  // through it is fine; writes should go through this layer so that conditions reach the handler.
  DbfTable* table(std::string_view alias = "");
  // Closes the table under the alias (empty: of the current slot).
  void use_close(std::string_view alias = "");
  // Closes every table and every container.
  void close_all();
  // Closes every table, leaving the containers open.
  void close_tables();
  // Writes every open table's buffered data to disk; a failure goes to the handler.
  void flush_all();

  // ---- the current record and order (alias empty: the current slot)
  bool set_order(int n, std::string_view alias = "", std::source_location loc = std::source_location::current());
  int order(std::string_view alias = "");
  // Search in the current order with a UTF-8 key (converted to table bytes); answers found().
  bool seek(std::string_view key_utf8, std::string_view alias = "",
            std::source_location loc = std::source_location::current());
  // The same with a key of table bytes.
  bool seek_bytes(std::string_view key, std::string_view alias = "",
                  std::source_location loc = std::source_location::current());
  bool found(std::string_view alias = "");
  bool eof(std::string_view alias = "");
  bool bof(std::string_view alias = "");
  std::uint32_t recno(std::string_view alias = "");
  bool go_top(std::string_view alias = "", std::source_location loc = std::source_location::current());
  bool go_bottom(std::string_view alias = "", std::source_location loc = std::source_location::current());
  bool skip(std::int64_t n = 1, std::string_view alias = "",
            std::source_location loc = std::source_location::current());
  bool go(std::uint32_t recno, std::string_view alias = "", std::source_location loc = std::source_location::current());
  // Records in the table, deleted ones included (0 when not open).
  std::uint32_t reccount(std::string_view alias = "");

  // ---- writing (each takes the lock it needs; a refused lock leaves the record as it was)
  // Appends one blank record to the current table and makes it current; the argument is unused.
  // False when nothing was appended.
  bool app_bl(std::string_view name = "", std::source_location loc = std::source_location::current());
  // Appends a record with these values (a blank record with the changes applied at once).
  bool append(const std::vector<FieldChange>& values, std::string_view alias = "",
              std::source_location loc = std::source_location::current());
  // Replaces fields of the current record.
  bool replace(const std::vector<FieldChange>& changes, std::string_view alias = "",
               std::source_location loc = std::source_location::current());
  bool delete_current(std::string_view alias = "", std::source_location loc = std::source_location::current());
  bool recall_current(std::string_view alias = "", std::source_location loc = std::source_location::current());
  // The same on a record by number, without moving the cursor (the command window's writes over
  // many records; a deleted record can be recalled only so, since no read sees it).
  bool replace_record(std::uint32_t recno, const std::vector<FieldChange>& changes, std::string_view alias = "",
                      std::source_location loc = std::source_location::current());
  bool delete_record(std::uint32_t recno, std::string_view alias = "",
                     std::source_location loc = std::source_location::current());
  bool recall_record(std::uint32_t recno, std::string_view alias = "",
                     std::source_location loc = std::source_location::current());
  // REQUIRES: the table open exclusively.
  bool pack(std::string_view alias = "", std::source_location loc = std::source_location::current());
  bool zap(std::string_view alias = "", std::source_location loc = std::source_location::current());

  // ---- locks
  // Tries once, with conditions quiet, to lock the current record of the current table; the
  // lock lasts until released. The argument is unused.
  bool rec_lock(std::string_view name = "", std::source_location loc = std::source_location::current());
  void rec_unlock(std::uint32_t recno, std::string_view alias = "");
  void unlock_all(std::string_view alias = "");

  // Hands a condition to the handler: its number for the kind of operation, its text naming the
  // file. Answers the handler's reaction.
  Reaction report(const Status& s, OpKind op, std::string_view file, std::string_view statement,
                  std::string_view procedure, int line) override;

 private:
  struct Slot {
    std::string alias;
    std::string container;  // upper-case name of the container it was opened through
    std::unique_ptr<DbfTable> table;
  };
  Slot* slot_ptr(std::string_view alias);
  int free_slot() const;
  std::string resolve_table(std::string_view table) const;
  std::string container_base(std::string_view container) const;
  bool open_into(int slot, const std::string& path, const std::string& alias, bool exclusive,
                 const std::string& container, const char* procedure, int line);
  void seed_krst();
  // Runs a write through the handler, repeating it while the handler asks (read-only file).
  template <class Op>
  bool run(Slot* slot, OpKind kind, const char* procedure, std::string_view statement, int line, Op op);

  ProgramState& st_;
  ErrHandle& handler_;
  Prompts& prompts_;
  std::string folder_;
  Env* env_;
  std::map<int, Slot> slots_;
  int current_ = 1;
  std::map<std::string, std::unique_ptr<Container>> containers_;
  std::string current_container_;
};

}  // namespace irv::data
