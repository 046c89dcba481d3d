// A small register in a temporary folder for the register screens' tests: the database created
// from the schema, opened through the access layer as the main window opens it, and helpers that
// add cards, classes, departments, history and write-off records.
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

struct RegisterFixture {
  RegisterFixture() : access(make_access()) {}

  data::TableAccess& make_access() {
    (void)data::create_database(dir.str());
    ta_ = std::make_unique<data::TableAccess>(st, handler, prompts, dir.str());
    ta_->open_all();
    return *ta_;
  }
  std::uint32_t add_card(std::vector<data::FieldChange> v) {
    (void)access.append(v, "BAZA");
    return access.recno("BAZA");
  }
  std::uint32_t add(const char* alias, std::vector<data::FieldChange> v) {
    (void)access.append(v, alias);
    return access.recno(alias);
  }
  std::string text(const char* alias, std::uint32_t recno, const char* field) {
    data::Record r;
    if (!access.table(alias)->read(recno, r).ok()) return "<brak>";
    return r.text(r.layout().find(field));
  }

  TempDir dir;
  ProgramState st;
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  std::unique_ptr<data::TableAccess> ta_;
  data::TableAccess& access;
};

}  // namespace irv::test
