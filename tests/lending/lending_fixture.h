// A working folder with a fresh database and a personnel database of type KRX in its subfolder
// "kadry", opened by a station as the main window opens them, with helpers that add cards and
// employees and read back what another station would see.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "data/database.h"
#include "data/employee_table.h"
#include "data/err_handle.h"
#include "data/table_access.h"
#include "lending/employee.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::test {

// Builds a throwaway lending database on disk and drives it through one or more stations, each
// with its own state, prompts, clock and error handler. The fixture creates the files first and
// then opens a station on them. The add helpers append through that station's table access, while
// the read helpers fetch a record by number straight from the table. A test can open a second
// station on the same folder to compete for locks.
struct LendingStation {
  LendingStation(const std::string& dir, const std::string& wyp_pth, const std::string& wyp_typ) {
    st.wyp_pth = wyp_pth;
    st.wyp_typ = wyp_typ;
    st.has_status = "AD";
    access = std::make_unique<data::TableAccess>(st, handler, prompts, dir);
    opened = access->open_all();
  }
  // Order matters: handler is built from the four members above it, and access, declared after
  // them, is destroyed before them.
  ProgramState st;
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  // lending_test.cpp compares stored times with the same moment in kOpened, so change both
  // together.
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 12, 34, 56)};
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  std::unique_ptr<data::TableAccess> access;
  bool opened = false;
};

struct LendingFixture {
  explicit LendingFixture(bool with_prac = true) {
    EXPECT_TRUE(data::create_database(dir.str()).ok());
    if (with_prac) {
      std::filesystem::create_directories(dir / "kadry");
      EXPECT_TRUE(data::create_employee_db((dir / "kadry").string(), "KRX").ok());
    }
    reopen(with_prac ? "kadry" : "", with_prac ? "KRX" : "");
  }
  void reopen(const std::string& pth, const std::string& typ) {
    // Closes the old station first; make_unique alone would open the new one while the old still
    // held its tables.
    station.reset();
    station = std::make_unique<LendingStation>(dir.str(), pth, typ);
  }
  data::TableAccess& ta() { return *station->access; }
  ScriptedPrompts& prompts() { return station->prompts; }

  std::uint32_t add_card(int pozycja, const std::string& nazwa) {
    EXPECT_TRUE(ta().append({{"pozycja", pozycja}, {"nazwa", nazwa}}, "BAZA"));
    return ta().recno("BAZA");
  }
  void add_employee(int kod, const std::string& imie, const std::string& nazwisko, const std::string& extra_field = "",
                    const std::string& extra_value = "") {
    std::vector<data::FieldChange> v = {
        {"kod", kod}, {"imie", imie}, {"nazwisko", nazwisko}, {"nazwa", lending::short_name(nazwisko)}};
    if (!extra_field.empty()) v.push_back({extra_field, extra_value});
    EXPECT_TRUE(ta().append(v, "PRAC"));
  }
  // A record of a table as it is on disk now.
  data::Record read(const char* alias, std::uint32_t recno) {
    data::Record r;
    // A failed read yields an empty record, which text() turns into "<brak>" and num() into -1, so
    // it can't pass for a blank field or a zero.
    if (!ta().table(alias)->read(recno, r).ok()) return {};
    return r;
  }
  static std::string text(const data::Record& r, const char* field) {
    if (r.bytes().empty()) return "<brak>";
    return r.text(r.layout().find(field));
  }
  static std::int64_t num(const data::Record& r, const char* field) {
    return r.bytes().empty() ? -1 : r.integer(r.layout().find(field));
  }
  static Date date(const data::Record& r, const char* field) { return r.date(r.layout().find(field)); }
  std::uint32_t live(const char* alias) {
    std::uint32_t n = 0;
    EXPECT_TRUE(ta().table(alias)->live_count(n).ok());
    return n;
  }

  // Declared before station, so the station is destroyed while its folder object still exists.
  TempDir dir;
  std::unique_ptr<LendingStation> station;
};

}  // namespace irv::test
