// Crash trials of the three documents and the lending: a ZW, a WZ, a BO, an issue and a return with a kill, a power cut (unforced
// writes dropped, or torn at sectors; names not forced out of their folder lost), a full disk and
// an I/O error (once, or lasting) at every change of a file they make. After each, the next start
// (the tables opened as a station opens them, the document journals settled) must find every
// table whole without a repair, and the document whole (its record in the history or the lending
// list and its change on the card) or absent; one reported registered is always whole, also through a power cut right
// after the answer.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "data/power_loss_env.h"
#include "documents/operations.h"
#include "lending/lending.h"
#include "support/register_snapshot.h"
#include "support/run_command.h"
#include "valuation/card_journal.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

namespace fs = std::filesystem;

enum class Doc { zw, wz, bo, issue, back };
enum class Fault { kill, cut, torn_cut, full_disk, io_error, io_error_lasting };

const char* name_of(Doc d) {
  switch (d) {
    case Doc::zw: return "ZW";
    case Doc::wz: return "WZ";
    case Doc::bo: return "BO";
    case Doc::issue: return "wydanie";
    case Doc::back: return "zwrot";
  }
  return "";
}
const char* name_of(Fault f) {
  switch (f) {
    case Fault::kill: return "zabicie";
    case Fault::cut: return "odcięcie prądu";
    case Fault::torn_cut: return "odcięcie prądu (zapisy rozdarte)";
    case Fault::full_disk: return "pełny dysk";
    case Fault::io_error: return "błąd zapisu";
    case Fault::io_error_lasting: return "trwały błąd dysku";
  }
  return "";
}

// What the program sees of the tables a document or a lending writes.
struct Seen {
  std::vector<std::string> baza, obroty, wpl;
  friend bool operator==(const Seen&, const Seen&) = default;
};
Seen seen(const fs::path& d) {
  return {test::live_records(d / "BAZA.DBF"), test::live_records(d / "OBROTY.DBF"),
          test::live_records(d / "WYP_LISTA.DBF")};
}

// May 2024: card 1 with a value to change, card 2 written off in full (a BO needs one), card 3
// lent to employee 1, card 4 in store.
class DocumentTrials : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFixture reg;
    reg.add_class("491-0000-00", "12.00");
    Card c1 = accepted_card(1, "2022.03.10", "10000.00");
    c1.wartosc_bo = c1.wart_pd_bo = zl("10000.00");
    c1.umorz_bo = c1.umorz_bopo = zl("2500.00");
    reg.add_card(c1);
    Card c2 = accepted_card(2, "2018.06.01", "5000.00");
    c2.wartosc_bo = c2.wart_pd_bo = zl("5000.00");
    c2.umorz_bo = c2.umorz_bopo = zl("5000.00");
    reg.add_card(c2);
    for (int poz : {3, 4}) reg.add_card(accepted_card(poz, "2023.01.10", "900.00"));
    state_ = reg.started_at(2024, 5, true);
    state_.has_user = "ANKA";
    for (int poz : {1, 2}) shown_[poz] = reg.card(poz);
    reg.close();
    test::copy_folder(reg.dir.path(), start_dir());
    EXPECT_TRUE(lend("W", 3, start_dir(), nullptr).ok());
    absent_ = seen(start_dir());
  }

  fs::path start_dir() const { return work_.path() / "start"; }
  fs::path trial_dir() const { return work_.path() / "trial"; }
  fs::path reported_mark() const { return work_.path() / "reported"; }

  // An issue ("W") or return ("Z") of a card to or from employee 1 on the tables of `d`.
  static Status lend(const char* typ, int poz, const fs::path& d, data::Env* env) {
    data::OpenOptions oo;
    oo.env = env;
    std::unique_ptr<data::DbfTable> baza, wpl;
    Status s = data::DbfTable::open(data::table_path(d.string(), "BAZA"), oo, baza);
    if (s.ok()) s = data::DbfTable::open(data::table_path(d.string(), "WYP_LISTA"), oo, wpl);
    if (!s.ok()) return s;
    lending::LendingPlace p{baza.get(), wpl.get(), LockRetry{2, 5}};
    const DateTime at(day("2024.05.20"), 9 * 3600);
    return lending::register_lending(p, lending::LendingInput{typ, poz, 1, "Jan Kowalski", at.date(), at});
  }

  // The document registered on the tables of `d` opened through `env`.
  Status register_doc(Doc doc, const fs::path& d, data::Env* env) {
    if (doc == Doc::issue) return lend("W", 4, d, env);
    if (doc == Doc::back) return lend("Z", 3, d, env);
    data::OpenOptions oo;
    oo.env = env;
    std::unique_ptr<data::DbfTable> baza, obroty;
    Status s = data::DbfTable::open(data::table_path(d.string(), "BAZA"), oo, baza);
    if (s.ok()) s = data::DbfTable::open(data::table_path(d.string(), "OBROTY"), oo, obroty);
    if (!s.ok()) return s;
    ProgramState st = state_;
    DocumentPlace p{baza.get(), obroty.get(), d.string(), &st, day("2024.05.21"), LockRetry{2, 5}};
    const int poz = doc == Doc::bo ? 2 : 1;
    const DocumentInput in{shown_[poz], day("2024.05.20"), "Decyzja nr 7"};
    OperationRecord op;
    switch (doc) {
      case Doc::zw: return register_zw(p, in, {zl("12000.00"), zl("12000.00"), Money(), zl("2500.00"), Money()}, op);
      case Doc::wz: return register_wz(p, in, op);
      case Doc::bo: return register_bo(p, in, {zl("4800.00"), zl("4800.00"), Money(), zl("4800.00"), Money()}, op);
      case Doc::issue:
      case Doc::back: break;
    }
    return s;
  }

  // A child process registers through a layer that kills it or cuts the power before change `n`;
  // a document it registered is followed by a cut at the next change (a write to KRST). The exit
  // status: 0 when the document outlived every change, 1 when it was refused, 137 when cut short.
  int in_child(Doc doc, Fault fault, int n) {
#ifdef _WIN32
    (void)doc, (void)fault, (void)n;
    return -1;
#else
    const pid_t kid = fork();
    if (kid == 0) {
      if (fault == Fault::kill) {
        data::FaultEnv env;
        env.kill_at(static_cast<std::uint64_t>(n));
        _exit(register_doc(doc, trial_dir(), &env).ok() ? 0 : 1);
      }
      test::PowerLossEnv env;
      const bool torn = fault == Fault::torn_cut;
      env.cut_at(static_cast<std::uint64_t>(n), torn, static_cast<unsigned>(n));
      if (!register_doc(doc, trial_dir(), &env).ok()) _exit(1);
      std::ofstream(reported_mark()) << "zarejestrowany";  // beside the layer: never cut
      env.cut_at(1, torn, static_cast<unsigned>(n));
      std::unique_ptr<data::DbfTable> krst;
      data::OpenOptions oo;
      oo.env = &env;
      if (data::DbfTable::open(data::table_path(trial_dir().string(), "KRST"), oo, krst).ok()) {
        data::Record r(krst->layout_ptr());
        krst->append(r).ignore();
      }
      _exit(0);  // (never reached: the append cuts the power)
    }
    int status = 0;
    waitpid(kid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  }

  // The next start: the two tables opened as a station opens them and the documents' journals
  // settled. A kill, a full disk or an I/O error never leaves a table for the repair; the damage
  // a power cut leaves (a table forced, its index not yet) gets it, as the error handler offers.
  void next_start(Fault fault, const std::string& what) {
    const std::string d = trial_dir().string();
    std::unique_ptr<data::DbfTable> baza, obroty, wpl;
    const auto open = [&] {
      Status s;
      for (auto [name, t] : {std::pair{"BAZA", &baza}, {"OBROTY", &obroty}, {"WYP_LISTA", &wpl}}) {
        if (s.ok()) s = data::DbfTable::open(data::table_path(d, name), {}, *t);
        if (s.ok()) s = (*t)->validate();
      }
      return s;
    };
    const auto repair = [&](const Status& why) {
      if (fault == Fault::cut || fault == Fault::torn_cut)
        ++cut_repairs_;
      else
        ADD_FAILURE() << what << ": tabela do naprawy: " << why.to_string();
      baza.reset();
      obroty.reset();
      wpl.reset();
      for (const char* name : {"BAZA", "OBROTY", "WYP_LISTA"})
        EXPECT_TRUE(data::repair_table_file(data::table_path(d, name), 4321).ok) << what;
      return open();
    };
    Status s = open();
    if (s.cond() == Cond::corrupted) s = repair(s);
    if (s.ok()) s = settle_card_journals(*baza, JournalTables{obroty.get(), wpl.get()}, d);
    // A torn index page that agrees with itself is met only when the settling reads it.
    if (s.cond() == Cond::corrupted && (s = repair(s)).ok())
      s = settle_card_journals(*baza, JournalTables{obroty.get(), wpl.get()}, d);
    EXPECT_TRUE(s.ok()) << what << ": " << s.to_string();
    EXPECT_TRUE(card_journals(d).empty()) << what;
  }

  // Every change of the document under the fault; the trials made.
  int trials(Doc doc, Fault fault) {
    test::copy_folder(start_dir(), trial_dir());
    EXPECT_TRUE(register_doc(doc, trial_dir(), nullptr).ok());
    const Seen whole = seen(trial_dir());
    EXPECT_NE(whole, absent_);
    int made = 0;
    for (int n = 1; n < 500; ++n) {
      test::copy_folder(start_dir(), trial_dir());
      bool reported = false, finished = false;
      if (fault == Fault::kill || fault == Fault::cut || fault == Fault::torn_cut) {
        fs::remove(reported_mark());
        const int status = in_child(doc, fault, n);
        EXPECT_TRUE(status == 0 || status == 1 || status == data::FaultEnv::kKilledExit) << status;
        // A cut at the first change after the answer: the document went through before change n.
        reported = status == 0 || fs::exists(reported_mark());
        finished = fault == Fault::kill ? status != data::FaultEnv::kKilledExit : reported;
      } else {
        data::FaultEnv env;
        if (fault == Fault::full_disk)
          env.full_disk_at(static_cast<std::uint64_t>(n));
        else
          env.fail_at(static_cast<std::uint64_t>(n), fault == Fault::io_error_lasting);
        const Status s = register_doc(doc, trial_dir(), &env);
        reported = s.ok();
        finished = !env.failed();
      }
      if (finished && (fault == Fault::kill || fault == Fault::io_error || fault == Fault::io_error_lasting ||
                       fault == Fault::full_disk))
        break;  // the document outlived every change
      const std::string what = std::string(name_of(doc)) + ", " + name_of(fault) + " przed zmianą " + std::to_string(n);
      next_start(fault, what);
      const Seen got = seen(trial_dir());
      EXPECT_TRUE(got == whole || (got == absent_ && !reported))
          << what << (got == absent_ ? ": dokument zgłoszony jako zarejestrowany przepadł" : ": dokument niepełny");
      ++made;
      if (finished) break;
    }
    EXPECT_GT(made, 5) << name_of(doc) << ", " << name_of(fault);
    return made;
  }

  test::TempDir work_;
  ProgramState state_;
  std::map<int, Card> shown_;
  Seen absent_;
  int cut_repairs_ = 0;
};

TEST_F(DocumentTrials, EveryChangeOfADocumentUnderAnyFaultLeavesItWholeOrAbsent) {
  IRV_LINUX_ONLY("stanowisko w procesie potomnym z fork()");
  for (Fault fault :
       {Fault::kill, Fault::cut, Fault::torn_cut, Fault::full_disk, Fault::io_error, Fault::io_error_lasting}) {
    int made = 0;
    for (Doc doc : {Doc::zw, Doc::wz, Doc::bo, Doc::issue, Doc::back}) made += trials(doc, fault);
    std::cout << "document trials, " << name_of(fault) << ": " << made << "\n";
  }
  std::cout << "document trials: tables repaired after a power cut: " << cut_repairs_ << "\n";
}

}  // namespace
}  // namespace irv::testing
