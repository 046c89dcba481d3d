// Issue and return of an asset: the lending record and the card written together under their
// locks, the return completing the first open record, the refusals that leave everything as it
// was, a fault between the two writes (handed to the error handler naming the table it befell),
// and two stations lending the same assets at once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <set>

#include "common/format.h"
#include "common/paths.h"
#include "data/database.h"
#include "engine/file_layer.h"
#include "lending/employee_name.h"
#include "lending/lending.h"
#include "lending_fixture.h"
#include "support/recorded_conditions.h"
#include "valuation/card_journal.h"

namespace irv {
namespace {

using lending::LendingInput;
using lending::LendingOutcome;
using test::LendingFixture;

const DateTime kOpened = *DateTime::from_parts(2024, 3, 14, 12, 34, 56);

LendingInput input(const char* typ, int pozycja, int pracownik, const std::string& opis, Date data) {
  return LendingInput{typ, pozycja, pracownik, opis, data, kOpened};
}

bool is_refusal(const Status& s) {
  for (const char* m :
       {lending::kMsgCardGone, lending::kMsgCardBusy, lending::kMsgAlreadyOut, lending::kMsgNotOutAnyMore})
    if (s.detail() == m) return true;
  return s.detail().starts_with("Data zwrotu ");  // return_before_issue
}

lending::LendingPlace place(LendingFixture& f) {
  lending::LendingPlace p = lending::lending_place(f.ta());
  p.retry = LockRetry{1, 0};
  return p;
}

TEST(Lending, IssueAndReturnWriteTheListAndTheCard) {
  LendingFixture f;
  const std::uint32_t card = f.add_card(15, "Laptop Dell");
  f.add_employee(7, "Jan", "Kowalski");
  lending::LendingForm form = lending::open_lending(f.ta(), f.station->clock, 15, "W");
  EXPECT_EQ(form.nazwa, "Laptop Dell");
  EXPECT_EQ(form.time, kOpened);
  EXPECT_EQ(form.data, Date::ymd(2024, 3, 14));
  EXPECT_TRUE(form.employee_choice);
  EXPECT_EQ(form.pracownik, 0);

  lending::LendingPlace p = place(f);
  LendingOutcome out;
  ASSERT_TRUE(lending::register_lending(p, input("W", 15, 7, "Jan Kowalski", Date::ymd(2024, 3, 10)), &out).ok());
  EXPECT_TRUE(out.flushed.ok());
  ASSERT_EQ(out.wpl_recno, 1u);
  data::Record w = f.read("WPL", 1);
  EXPECT_EQ(LendingFixture::num(w, "pozycja"), 15);
  EXPECT_EQ(LendingFixture::text(w, "baza_opis"), "Laptop Dell");
  EXPECT_EQ(LendingFixture::num(w, "pracownik"), 7);
  EXPECT_EQ(LendingFixture::text(w, "prac_opis"), "Jan Kowalski");
  EXPECT_EQ(LendingFixture::date(w, "data_wyd"), Date::ymd(2024, 3, 10));
  EXPECT_EQ(w.datetime(w.layout().find("time_wyd")), kOpened);
  EXPECT_EQ(LendingFixture::text(w, "status"), "AKT");
  data::Record c = f.read("BAZA", card);
  EXPECT_EQ(LendingFixture::date(c, "data_wyd"), Date::ymd(2024, 3, 10));
  EXPECT_EQ(LendingFixture::num(c, "pracownik"), 7);
  EXPECT_EQ(f.ta().table("BAZA")->held_records().size(), 0u);
  EXPECT_EQ(f.ta().table("WPL")->held_records().size(), 0u);

  // The return's window finds the holder and his name; the return is dated on or after the issue.
  form = lending::open_lending(f.ta(), f.station->clock, 15, "Z");
  EXPECT_EQ(form.pracownik, 7);
  EXPECT_EQ(form.prac_opis, "Jan Kowalski");
  EXPECT_FALSE(form.employee_choice);
  ASSERT_TRUE(lending::register_lending(p, input("Z", 15, 7, form.prac_opis, Date::ymd(2024, 3, 12)), &out).ok());
  EXPECT_EQ(out.wpl_recno, 1u);
  w = f.read("WPL", 1);
  EXPECT_EQ(LendingFixture::date(w, "data_zwr"), Date::ymd(2024, 3, 12));
  EXPECT_EQ(w.datetime(w.layout().find("time_zwr")), kOpened);
  EXPECT_EQ(LendingFixture::text(w, "status"), "OLD");
  c = f.read("BAZA", card);
  EXPECT_TRUE(LendingFixture::date(c, "data_wyd").empty());
  EXPECT_EQ(LendingFixture::num(c, "pracownik"), 0);
}

TEST(Lending, ReturnCompletesTheEarlierOpenRecordOrNoneAndStillBringsTheCardIn) {
  LendingFixture f;
  const std::uint32_t card = f.add_card(3, "Wiertarka");
  f.add_card(4, "Drukarka");
  // Two issues to employee 9 without a return between (as the earlier edition could leave them),
  // one of another asset to him, one of this asset to someone else, in this order.
  auto lend = [&](int poz, int prac, Date d) {
    ASSERT_TRUE(
        f.ta().append({{"pozycja", poz}, {"pracownik", prac}, {"data_wyd", d}, {"status", std::string("AKT")}}, "WPL"));
  };
  lend(3, 5, Date::ymd(2024, 1, 5));
  lend(3, 9, Date::ymd(2024, 2, 1));
  lend(4, 9, Date::ymd(2024, 1, 1));
  lend(3, 9, Date::ymd(2024, 1, 20));  // registered later although dated earlier
  ASSERT_TRUE(f.ta().go(card, "BAZA"));
  ASSERT_TRUE(f.ta().replace({{"data_wyd", Date::ymd(2024, 2, 1)}, {"pracownik", 9}}, "BAZA"));

  lending::LendingPlace p = place(f);
  LendingOutcome out;
  ASSERT_TRUE(lending::register_lending(p, input("Z", 3, 9, "", Date::ymd(2024, 3, 2)), &out).ok());
  EXPECT_EQ(out.wpl_recno, 2u);
  EXPECT_EQ(LendingFixture::text(f.read("WPL", 2), "status"), "OLD");
  for (std::uint32_t r : {1u, 3u, 4u}) EXPECT_EQ(LendingFixture::text(f.read("WPL", r), "status"), "AKT") << r;

  // Out again with nobody's open record to complete: the list stays as it is, the card comes in.
  ASSERT_TRUE(f.ta().go(card, "BAZA"));
  ASSERT_TRUE(f.ta().replace({{"data_wyd", Date::ymd(2024, 2, 1)}, {"pracownik", 77}}, "BAZA"));
  ASSERT_TRUE(lending::register_lending(p, input("Z", 3, 77, "", Date::ymd(2024, 3, 3)), &out).ok());
  EXPECT_EQ(out.wpl_recno, 0u);
  EXPECT_TRUE(LendingFixture::date(f.read("BAZA", card), "data_wyd").empty());
  EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 0);
  EXPECT_EQ(LendingFixture::text(f.read("WPL", 4), "status"), "AKT");
}

TEST(Lending, WithoutTheEmployeeRegisterAReturnStillWorksWithAnEmptyName) {
  LendingFixture f(false);
  const std::uint32_t card = f.add_card(8, "Projektor");
  ASSERT_TRUE(f.ta().go(card, "BAZA"));
  ASSERT_TRUE(f.ta().replace({{"data_wyd", Date::ymd(2024, 2, 1)}, {"pracownik", 4}}, "BAZA"));
  const lending::LendingForm form = lending::open_lending(f.ta(), f.station->clock, 8, "Z");
  EXPECT_EQ(form.pracownik, 4);
  EXPECT_EQ(form.prac_opis, "");
  lending::LendingPlace p = place(f);
  ASSERT_TRUE(lending::register_lending(p, input("Z", 8, form.pracownik, form.prac_opis, form.data)).ok());
  EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 0);
}

TEST(Lending, NamesCopiedAtTheIssueStayAndTheListShowsDeletedCardsNewestFirst) {
  LendingFixture f;
  f.add_card(1, "Biurko");
  const std::uint32_t second = f.add_card(2, "Krzesło");
  f.add_employee(1, "Ewa", "Nowak");
  lending::LendingPlace p = place(f);
  ASSERT_TRUE(
      lending::register_lending(p, input("W", 1, 1, lending::employee_name(f.ta(), 1), Date::ymd(2024, 1, 9))).ok());
  ASSERT_TRUE(
      lending::register_lending(p, input("W", 2, 1, lending::employee_name(f.ta(), 1), Date::ymd(2024, 3, 1))).ok());
  // The employee renamed, the first card renamed and the second deleted afterwards.
  ASSERT_TRUE(f.ta().set_order(1, "PRAC") && f.ta().seek("     1", "PRAC"));
  ASSERT_TRUE(f.ta().replace({{"nazwisko", std::string("Nowak-Kowalska")}}, "PRAC"));
  ASSERT_TRUE(f.ta().go(1, "BAZA") && f.ta().replace({{"nazwa", std::string("Biurko dębowe")}}, "BAZA"));
  ASSERT_TRUE(f.ta().go(second, "BAZA") && f.ta().delete_current("BAZA"));
  EXPECT_EQ(lending::employee_name(f.ta(), 1), "Ewa Nowak-Kowalska");

  std::vector<lending::LendingRow> rows;
  ASSERT_TRUE(lending::lending_rows(*f.ta().table("WPL"), rows).ok());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].baza_opis, "Krzesło");
  EXPECT_EQ(rows[0].data_wyd, Date::ymd(2024, 3, 1));
  EXPECT_TRUE(rows[0].out);
  EXPECT_EQ(rows[1].baza_opis, "Biurko");
  EXPECT_EQ(rows[1].prac_opis, "Ewa Nowak");
}

TEST(Lending, RefusalsLeaveEverythingAsItWas) {
  LendingFixture f;
  const std::uint32_t card = f.add_card(5, "Aparat");
  f.add_card(6, "Telefon");
  lending::LendingPlace p = place(f);
  // Another station: holds card 6, and lends card 5 between this station's opening and its
  // registration.
  test::LendingStation other(f.dir.str(), "kadry", "KRX");
  ASSERT_TRUE(other.opened);
  lending::LendingPlace op = lending::lending_place(*other.access);
  ASSERT_TRUE(lending::register_lending(op, input("W", 5, 2, "", Date::ymd(2024, 3, 5))).ok());
  ASSERT_TRUE(other.access->go(2, "BAZA") && other.access->select("BAZA") && other.access->rec_lock());

  struct Case {
    LendingInput in;
    Cond cond;
    const char* message;
    Refusal refusal = Refusal::none;  // the code a caller tells this refusal by
  };
  const std::vector<Case> cases = {
      {input("W", 5, 3, "", Date::ymd(2024, 3, 6)), Cond::exists, lending::kMsgAlreadyOut},
      {input("Z", 5, 3, "", Date::ymd(2024, 3, 6)), Cond::exists, lending::kMsgNotOutAnyMore},
      {input("W", 6, 3, "", Date::ymd(2024, 3, 6)), Cond::locked, lending::kMsgCardBusy},
      {input("W", 99, 3, "", Date::ymd(2024, 3, 6)), Cond::not_found, lending::kMsgCardGone, Refusal::card_gone},
      {input("W", 6, 0, "", Date::ymd(2024, 3, 6)), Cond::invalid_argument, lending::kMsgChooseEmployee,
       Refusal::choose_employee},
      {input("W", 6, 3, "", Date()), Cond::invalid_argument, lending::kMsgNoDate, Refusal::no_date},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Status s = lending::register_lending(p, c.in);
    EXPECT_EQ(s.cond(), c.cond);
    EXPECT_EQ(s.detail(), c.message);
    EXPECT_EQ(s.refusal(), c.refusal);
    EXPECT_EQ(f.live("WPL"), 1u);
    EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 2);
    EXPECT_TRUE(LendingFixture::date(f.read("BAZA", 2), "data_wyd").empty());
    EXPECT_TRUE(f.ta().table("BAZA")->held_records().empty());
  }
  // The holder's return goes through.
  EXPECT_TRUE(lending::register_lending(p, input("Z", 5, 2, "", Date::ymd(2024, 3, 7))).ok());
}

// A return dated before the issue it ends is refused with nothing written: before the card's
// issue, or before the older issue of the record it would complete; the same day goes through.
TEST(Lending, AReturnCannotBeDatedBeforeItsIssue) {
  LendingFixture f;
  const std::uint32_t card = f.add_card(3, "Wiertarka");
  // The card says out since 1 February; the open record to complete says since 10 February.
  ASSERT_TRUE(f.ta().append(
      {{"pozycja", 3}, {"pracownik", 9}, {"data_wyd", Date::ymd(2024, 2, 10)}, {"status", std::string("AKT")}}, "WPL"));
  ASSERT_TRUE(f.ta().go(card, "BAZA"));
  ASSERT_TRUE(f.ta().replace({{"data_wyd", Date::ymd(2024, 2, 1)}, {"pracownik", 9}}, "BAZA"));
  lending::LendingPlace p = place(f);
  struct Case {
    Date zwrot;
    Date wydanie;  // the issue named in the refusal
  };
  for (const Case& c :
       {Case{Date::ymd(2024, 1, 31), Date::ymd(2024, 2, 1)}, Case{Date::ymd(2024, 2, 5), Date::ymd(2024, 2, 10)}}) {
    SCOPED_TRACE(format_date(c.zwrot));
    const Status s = lending::register_lending(p, input("Z", 3, 9, "", c.zwrot));
    EXPECT_EQ(s.cond(), Cond::invalid_argument);
    EXPECT_EQ(s.detail(), lending::return_before_issue(c.zwrot, c.wydanie));
    EXPECT_EQ(LendingFixture::date(f.read("BAZA", card), "data_wyd"), Date::ymd(2024, 2, 1));
    EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 9);
    const data::Record w = f.read("WPL", 1);
    EXPECT_TRUE(LendingFixture::date(w, "data_zwr").empty());
    EXPECT_EQ(LendingFixture::text(w, "status"), "AKT");
    EXPECT_TRUE(f.ta().table("BAZA")->held_records().empty());
    EXPECT_TRUE(f.ta().table("WPL")->held_records().empty());
  }
  EXPECT_EQ(lending::return_before_issue(Date::ymd(2024, 1, 31), Date::ymd(2024, 2, 1)),
            "Data zwrotu 2024.01.31 jest wcześniejsza niż data wydania 2024.02.01 - zwrot nie został zarejestrowany.");
  ASSERT_TRUE(lending::register_lending(p, input("Z", 3, 9, "", Date::ymd(2024, 2, 10))).ok());
  EXPECT_EQ(LendingFixture::text(f.read("WPL", 1), "status"), "OLD");
}

// A list that cannot be read goes to the station's handler once, naming WYP_LISTA, and comes back
// handed over, so that the window shows nothing more; a repeat the handler asks for reads the list
// whole.
TEST(Lending, AListThatCannotBeReadGoesToTheHandlerNamingItsTable) {
  LendingFixture f;
  for (int i = 1; i <= 3; ++i) f.add_card(i, "Środek " + std::to_string(i));
  f.add_employee(1, "Jan", "Kowalski");
  for (int card = 1; card <= 3; ++card)
    ASSERT_TRUE(f.ta().append(
        {{"pozycja", card}, {"pracownik", 1}, {"data_wyd", Date::ymd(2024, 2, card)}, {"status", std::string("AKT")}},
        "WPL"));
  data::FaultEnv fault;
  data::OpenOptions oo;
  oo.env = &fault;
  std::unique_ptr<data::DbfTable> wpl;
  ASSERT_TRUE(data::DbfTable::open(f.dir.str() + "/WYP_LISTA.DBF", oo, wpl).ok());
  struct Once : test::RecordedConditions {
    bool repeat = false;
    data::Reaction report(const Status& s, data::OpKind op, std::string_view file, std::string_view a,
                          std::string_view b, int l) override {
      test::RecordedConditions::report(s, op, file, a, b, l);
      return repeat && got.size() == 1 ? data::Reaction::retry : data::Reaction::carry_on;
    }
  };
  for (bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "repeated" : "given up");
    Once handler;
    handler.repeat = repeat;
    std::vector<lending::LendingRow> rows;
    fault.fail_at(1, false);
    const Status s = lending::lending_rows(*wpl, rows, &handler);
    fault.fail_at(0);
    ASSERT_EQ(handler.got.size(), 1u);
    EXPECT_EQ(handler.got.front().op, data::OpKind::read);
    EXPECT_EQ(path_file_name(handler.got.front().file), "WYP_LISTA.DBF");
    if (repeat) {
      EXPECT_TRUE(s.ok()) << s.to_string();
      EXPECT_EQ(rows.size(), 3u);
    } else {
      EXPECT_TRUE(s.was_handed_over()) << s.to_string();
    }
  }
}

// Every single failing file operation of either table, one at a time, during an issue and during
// a return: the operation is refused with nothing left written, or it is complete.
TEST(Lending, AFaultBetweenTheWritesLeavesNothingHalfWritten) {
  constexpr int kCards = 40;
  LendingFixture f;
  for (int i = 1; i <= kCards; ++i) f.add_card(i, "Środek " + std::to_string(i));
  f.add_employee(1, "Jan", "Kowalski");
  const std::string dir = f.dir.str();
  for (const char* faulty : {"BAZA", "WYP_LISTA"}) {
    for (const char* typ : {"W", "Z"}) {
      SCOPED_TRACE(std::string(faulty) + " " + typ);
      int refused = 0, done = 0, repaired = 0, handed = 0;
      for (int card = 1; card <= kCards; ++card) {
        data::FaultEnv fault;
        auto open = [&](const char* name, std::unique_ptr<data::DbfTable>& t) {
          data::OpenOptions oo;
          if (std::string(name) == faulty) oo.env = &fault;
          ASSERT_TRUE(data::DbfTable::open(dir + "/" + name + ".DBF", oo, t).ok());
        };
        std::unique_ptr<data::DbfTable> baza, wpl;
        open("BAZA", baza);
        open("WYP_LISTA", wpl);
        test::RecordedConditions handler;
        lending::LendingPlace p{baza.get(), wpl.get(), LockRetry{1, 0}, &handler};
        const bool issue = std::string(typ) == "W";
        std::uint32_t before = f.live("WPL");
        fault.fail_at(static_cast<std::uint64_t>(card), false);
        LendingOutcome lo;
        const Status s =
            lending::register_lending(p, input(typ, card, 1, "Jan Kowalski", Date::ymd(2024, 3, card % 28 + 1)), &lo);
        fault.fail_at(0);
        // A failure of the tables goes to the handler once, naming the file it befell, and comes
        // back handed over; a refusal goes nowhere.
        const Status& failure = s.ok() ? lo.flushed : s;
        if (failure.ok() || is_refusal(failure)) {
          EXPECT_TRUE(handler.got.empty()) << card << " " << handler.got.front().s.to_string();
        } else {
          ++handed;
          EXPECT_TRUE(failure.was_handed_over()) << card << " " << failure.to_string();
          ASSERT_EQ(handler.got.size(), 1u) << card << " " << failure.to_string();
          EXPECT_EQ(path_file_name(handler.got.front().file), std::string(faulty) + ".DBF")
              << card << " " << failure.to_string();
        }
        EXPECT_TRUE(baza->held_records().empty());
        EXPECT_TRUE(wpl->held_records().empty());
        EXPECT_TRUE(f.ta().table("BAZA")->held_records().empty());
        baza.reset();
        wpl.reset();
        // An index left marked as being changed is what the repair is for, as the handler would
        // start it; the state is judged as the repair leaves it.
        if (!f.ta().table("WPL")->validate().ok() || !f.ta().table("BAZA")->validate().ok()) {
          EXPECT_TRUE(!s.ok() || !lo.flushed.ok()) << card;  // never a silent damage
          f.station.reset();
          ASSERT_TRUE(data::DbfTable::repair(dir + "/WYP_LISTA.DBF").ok());
          ASSERT_TRUE(data::DbfTable::repair(dir + "/BAZA.DBF").ok());
          f.reopen("kadry", "KRX");
          ++repaired;
        }
        const data::Record c = f.read("BAZA", static_cast<std::uint32_t>(card));
        const bool out = !LendingFixture::date(c, "data_wyd").empty();
        std::vector<lending::LendingRow> rows;
        ASSERT_TRUE(lending::lending_rows(*f.ta().table("WPL"), rows).ok());
        int open_records = 0;
        for (const auto& r : rows)
          if (r.pozycja == card && r.out) ++open_records;
        if (s.ok()) {
          ++done;
          EXPECT_EQ(out, issue) << card;
          EXPECT_EQ(LendingFixture::num(c, "pracownik"), issue ? 1 : 0) << card;
          EXPECT_EQ(open_records, issue ? 1 : 0) << card;
          EXPECT_EQ(f.live("WPL"), before + (issue ? 1u : 0u)) << card;
        } else {
          ++refused;
          EXPECT_EQ(out, !issue) << card << " " << s.to_string();
          EXPECT_EQ(open_records, issue ? 0 : 1) << card << " " << s.to_string();
          EXPECT_EQ(f.live("WPL"), before) << card;
        }
        // A card the fault left in the old state is brought into the state the next pass expects.
        if (!s.ok()) {
          lending::LendingPlace ok = place(f);
          const Status again =
              lending::register_lending(ok, input(typ, card, 1, "Jan Kowalski", Date::ymd(2024, 3, card % 28 + 1)));
          ASSERT_TRUE(again.ok()) << card << " " << again.to_string() << " after " << s.to_string();
        }
      }
      // The fault fell both before and after the first write somewhere in the range (a fault in
      // the forced writes at the end refuses the lending too, taken back whole).
      EXPECT_GT(refused, 3);
      EXPECT_GT(done, 0);
      EXPECT_GT(handed, 3);
      // A failure inside the list's index change is taken back by the failing append itself (or
      // by the next open): no table is ever left for the repair.
      EXPECT_EQ(repaired, 0);
    }
  }
}

// Two stations, each a process of its own, issue the same assets at once: each asset goes to
// exactly one of them, with exactly one lending record, and the other is refused.
TEST(Lending, TwoStationsLendingTheSameAssetsAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  constexpr int kCards = 12;
  LendingFixture f;
  for (int i = 1; i <= kCards; ++i) f.add_card(i, "Środek " + std::to_string(i));
  f.add_employee(1, "Jan", "Kowalski");
  f.add_employee(2, "Anna", "Nowak");
  const std::string dir = f.dir.str();
  f.station.reset();
  const std::string go_file = dir + "/start";
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      test::LendingStation s(dir, "kadry", "KRX");
      if (!s.opened) _exit(100);
      while (access(go_file.c_str(), F_OK) != 0) usleep(1000);
      lending::LendingPlace p = lending::lending_place(*s.access);
      p.retry = LockRetry{50, 20};
      int won = 0;
      for (int card = 1; card <= kCards; ++card) {
        const Status st = lending::register_lending(
            p, input("W", card, k + 1, lending::employee_name(*s.access, k + 1), Date::ymd(2024, 3, 1)));
        if (st.ok())
          ++won;
        else if (st.cond() != Cond::exists)
          _exit(101);
      }
      _exit(won);
    }
  }
  { std::ofstream(go_file) << "1"; }
  int won = 0;
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_LE(WEXITSTATUS(status), kCards) << WEXITSTATUS(status);
    won += WEXITSTATUS(status);
  }
  EXPECT_EQ(won, kCards);
  f.reopen("kadry", "KRX");
  std::vector<lending::LendingRow> rows;
  ASSERT_TRUE(lending::lending_rows(*f.ta().table("WPL"), rows).ok());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCards));
  std::set<int> cards;
  for (const auto& r : rows) {
    cards.insert(r.pozycja);
    const data::Record c = f.read("BAZA", static_cast<std::uint32_t>(r.pozycja));
    EXPECT_EQ(LendingFixture::num(c, "pracownik"), r.pracownik) << r.pozycja;
    EXPECT_EQ(r.prac_opis, r.pracownik == 1 ? "Jan Kowalski" : "Anna Nowak");
  }
  EXPECT_EQ(cards.size(), static_cast<std::size_t>(kCards));
#endif
}

// A station killed in the middle of an issue or a return, after the list's write and before the
// card's: until the lending's journal is settled, the list shows the lending as it was before it
// (an issue not at all, a return as still out); the settling then takes it back.
TEST(Lending, TheListDoesNotShowALendingWhoseJournalWaits) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#else
  LendingFixture f;
  f.add_card(3, "Wiertarka");
  f.add_card(4, "Drukarka");
  f.add_employee(9, "Jan", "Kowalski");
  lending::LendingPlace p = place(f);
  ASSERT_TRUE(lending::register_lending(p, input("W", 3, 9, "Jan Kowalski", Date::ymd(2024, 3, 1))).ok());
  const std::string dir = f.dir.str();
  const auto rows = [&] {
    std::unique_ptr<data::DbfTable> wpl;
    data::OpenOptions ro;
    ro.read_only = true;
    std::vector<lending::LendingRow> out;
    EXPECT_TRUE(data::DbfTable::open(data::table_path(dir, "WYP_LISTA"), ro, wpl).ok());
    EXPECT_TRUE(lending::lending_rows(*wpl, out).ok());
    std::set<std::pair<int, bool> > seen;  // (card, out)
    for (const auto& r : out) seen.insert({r.pozycja, r.out});
    return seen;
  };
  const std::set<std::pair<int, bool> > before = rows();
  ASSERT_EQ(before, (std::set<std::pair<int, bool> >{{3, true}}));
  struct Case {
    const char* typ;
    int pozycja;
  };
  for (const Case c : {Case{"W", 4}, Case{"Z", 3}}) {
    SCOPED_TRACE(c.typ);
    const std::uint32_t records = f.live("WPL");
    bool left = false;
    for (std::uint64_t n = 1; n < 10 && !left; ++n) {
      const pid_t kid = fork();
      if (kid == 0) {
        data::FaultEnv env;
        env.kill_at(n, "BAZA.DBF");
        data::OpenOptions oo;
        oo.env = &env;
        std::unique_ptr<data::DbfTable> baza, wpl;
        if (!data::DbfTable::open(data::table_path(dir, "BAZA"), oo, baza).ok() ||
            !data::DbfTable::open(data::table_path(dir, "WYP_LISTA"), oo, wpl).ok())
          _exit(1);
        lending::LendingPlace kp{baza.get(), wpl.get(), LockRetry{1, 0}};
        _exit(lending::register_lending(kp, input(c.typ, c.pozycja, 9, "Jan Kowalski", Date::ymd(2024, 3, 5))).ok()
                  ? 0
                  : 1);
      }
      int status = 0;
      waitpid(kid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == data::FaultEnv::kKilledExit) << n;
      left = card_journal_pending(dir, c.pozycja);
    }
    ASSERT_TRUE(left);
    // The list's write is in the table (a record more, or one completed), not in the list shown.
    EXPECT_TRUE(f.live("WPL") != records || c.pozycja == 3);
    EXPECT_EQ(rows(), before);
    std::unique_ptr<data::DbfTable> baza;
    ASSERT_TRUE(data::DbfTable::open(data::table_path(dir, "BAZA"), {}, baza).ok());
    ASSERT_TRUE(settle_card_journal(*baza, JournalTables{}, dir, c.pozycja).ok());
    EXPECT_EQ(rows(), before);
  }
#endif
}

}  // namespace
}  // namespace irv
