// A working folder with a fresh database and a workstation over it, for the login and the user
// list: users are added straight into KODY, and what the tables hold is read back through a
// second access layer, as another station would see it.
#pragma once

#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/table_access.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::test {

struct KodyStation {
  explicit KodyStation(const std::string& dir) : access(st, handler, prompts, dir) {}
  ProgramState st;
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 8, 5, 0)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  data::TableAccess access;
};

// Appends one user to KODY of the folder; `pasword` as raw table bytes.
inline void add_user(const std::string& dir, const std::string& kod, const std::string& imie,
                     const std::string& nazwisko, const std::string& acc_mod, const std::string& pasword_bytes = "",
                     const std::string& folder = "") {
  KodyStation s(dir);
  ASSERT_TRUE(s.access.open_dbc("IRV", "KODY", "S", "KODY"));
  ASSERT_TRUE(s.access.append(
      {{"kod", kod}, {"imie", imie}, {"nazwisko", nazwisko}, {"acc_mod", acc_mod}, {"folder", folder}}, "KODY"));
  if (!pasword_bytes.empty()) {
    data::DbfTable* t = s.access.table("KODY");
    data::Record r = t->current();
    ASSERT_TRUE(r.set_raw(t->field_index("pasword"), pasword_bytes).ok());
    ASSERT_TRUE(t->write(t->recno(), r).ok());
  }
}

// The KODY record of a login as another station reads it now; an empty record when none.
inline data::Record read_user(const std::string& dir, const std::string& kod_padded) {
  KodyStation s(dir);
  if (!s.access.open_dbc("IRV", "KODY", "S", "KODY") || !s.access.set_order(1, "KODY") ||
      !s.access.seek(kod_padded, "KODY"))
    return {};
  return s.access.table("KODY")->current();
}

inline std::string field(const data::Record& r, const char* name) {
  if (r.bytes().empty()) return "<brak>";
  return r.text(r.layout().find(name));
}

}  // namespace irv::test
