// A station killed in the middle of a document: a child process registers a ZW on a register's
// card through a file layer that ends it right before the n-th change of BAZA.DBF, and the
// register is left as the kill left it, with the document's journal DOKnnnnnn.JRN beside.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <memory>
#include <string>

#include "data/database.h"
#include "documents/operations.h"
#include "engine/dbf_table.h"
#include "support/register_snapshot.h"
#include "support/temp_dir.h"
#include "valuation/card_journal.h"
#include "valuation/card_table.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {

// What the program sees of the two tables a ZW writes.
struct DocTables {
  std::vector<std::string> baza, obroty;
  friend bool operator==(const DocTables&, const DocTables&) = default;
};
inline DocTables doc_tables(const std::filesystem::path& d) {
  return {test::live_records(d / "BAZA.DBF"), test::live_records(d / "OBROTY.DBF")};
}

// A register in May 2024 (year opened, user ANKA) with one class at 12 % and card 1 with an
// opening balance a ZW can change (gross 10 000.00, written off 2 500.00), made in `start`; the
// program's state for it.
inline ProgramState zw_register(const std::filesystem::path& start) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "12.00");
  Card c1 = accepted_card(1, "2022.03.10", "10000.00");
  c1.wartosc_bo = c1.wart_pd_bo = zl("10000.00");
  c1.umorz_bo = c1.umorz_bopo = zl("2500.00");
  reg.add_card(c1);
  ProgramState state = reg.started_at(2024, 5, true);
  state.has_user = "ANKA";
  reg.close();
  test::copy_folder(reg.dir.path(), start);
  return state;
}

// The ZW of card `pozycja` (gross and depreciable value to 12 000.00) on the tables of `d`,
// opened through `env`; the card as the screen shows it is read first.
inline Status register_zw_on(const std::filesystem::path& d, const ProgramState& state, int pozycja, data::Env* env) {
  data::OpenOptions oo;
  oo.env = env;
  std::unique_ptr<data::DbfTable> baza, obroty;
  Status s = data::DbfTable::open(data::table_path(d.string(), "BAZA"), oo, baza);
  if (s.ok()) s = data::DbfTable::open(data::table_path(d.string(), "OBROTY"), oo, obroty);
  if (!s.ok()) return s;
  std::uint32_t recno = 0;
  Card shown;
  if (!(s = find_card(*baza, pozycja, recno)).ok()) return s;
  if (!(s = load_card(*baza, CardBinding(baza->layout()), recno, shown)).ok()) return s;
  ProgramState st = state;
  DocumentPlace p{baza.get(), obroty.get(), d.string(), &st, Date::parse("2024.05.21").value(), LockRetry{2, 5}};
  const DocumentInput in{shown, Date::parse("2024.05.20").value(), "Decyzja nr 7"};
  const FiveAmounts five{Money::parse("12000.00").value(), Money::parse("12000.00").value(), Money(),
                         Money::parse("2500.00").value(), Money()};
  OperationRecord op;
  return register_zw(p, in, five, op);
}

// `start` copied to `trial` and a ZW of card `pozycja` registered there by a child process
// killed right before the n-th change of BAZA.DBF, for the first n that leaves the document's
// journal with the card already changed (`card_written`) or still as it was. False when no kill
// leaves that.
inline bool zw_killed_midway(const std::filesystem::path& start, const std::filesystem::path& trial,
                             const ProgramState& state, int pozycja, bool card_written) {
#ifdef _WIN32
  (void)start, (void)trial, (void)state, (void)pozycja, (void)card_written;
  return false;
#else
  const DocTables before = doc_tables(start);
  for (std::uint64_t n = 1; n < 40; ++n) {
    test::copy_folder(start, trial);
    const pid_t kid = fork();
    if (kid == 0) {
      data::FaultEnv env;
      env.kill_at(n, "BAZA.DBF");
      _exit(register_zw_on(trial, state, pozycja, &env).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(kid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != data::FaultEnv::kKilledExit) return false;
    if (!card_journal_pending(trial.string(), pozycja)) continue;
    if ((doc_tables(trial).baza != before.baza) == card_written) return true;
  }
  return false;
#endif
}

// The register of zw_register in a folder of its own (`start`), and `trial` to kill a ZW in.
struct KilledDocumentFolders {
  test::TempDir work;
  std::filesystem::path start = work.path() / "start", trial = work.path() / "trial";
  ProgramState state = zw_register(start);
  // The ZW of card 1 killed midway in `trial` (see zw_killed_midway).
  bool kill_zw(bool card_written) { return zw_killed_midway(start, trial, state, 1, card_written); }
};

}  // namespace irv::testing
