// The monthly run, the year closing and the year reset on a small register of real tables, and
// two real processes registering at once.
#include "valuation/depreciation_run.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

#include <gtest/gtest.h>

#include <map>

#include "valuation/preparation_journal.h"
#include "valuation/register_fixture.h"
#include "valuation/run_journal.h"
#include "valuation/valuation_scenario.h"
#include "valuation/year_closing.h"

namespace irv::testing {
namespace {

using Outcome = RunReport::Outcome;
const LockRetry kQuick{2, 5};

// The four tables of the run as another station (a child process) opens them.
struct StationTables {
  bool open(const std::string& d, data::Env* env = nullptr) {
    data::OpenOptions oo;
    oo.env = env;
    return data::DbfTable::open(data::table_path(d, "BAZA"), oo, baza).ok() &&
           data::DbfTable::open(data::table_path(d, "KRST"), oo, krst).ok() &&
           data::DbfTable::open(data::table_path(d, "OBROTY"), oo, obroty).ok() &&
           data::DbfTable::open(data::table_path(d, "ODPISY"), oo, odpisy).ok();
  }
  RunTables run() { return {baza.get(), krst.get(), obroty.get(), odpisy.get()}; }
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
};

std::uint32_t count(data::DbfTable& t) {
  std::uint32_t n = 0;
  EXPECT_TRUE(t.live_count(n).ok());
  return n;
}

// Two cards at 10 % a year: one accepted in January (depreciated from February), one accepted in
// March (not yet depreciated in March).
struct TwoCards : RegisterFixture {
  TwoCards() {
    add_class("491-0000-00", "10.00");
    add_card(accepted_card(1, "2024.01.15", "1200.00"));
    add_card(accepted_card(2, "2024.03.15", "6000.00"));
  }
};

// The list goes back to position order after a print order, ties in the order they came, and
// every card still finds its own row. Each row is told apart by its W.
TEST(DkListOrder, BackToPositionOrderKeepsTiesAndLookups) {
  DkList list;
  std::vector<DkRow> full;
  std::map<std::int64_t, std::string> numer_of;  // by W in grosze
  const std::pair<int, const char*> rows[] = {{7, "b"}, {3, "z"}, {12, "a"}, {3, "y"}, {1, "c"}};
  for (const auto& [poz, dzial] : rows) {
    DkEntry e;
    e.pozycja = poz;
    e.umorzenie = Money::from_grosze(static_cast<std::int64_t>(list.size()) + 1);
    DkRow r;
    r.pozycja = poz;
    r.dzial = dzial;
    r.numer = std::to_string(poz) + dzial;
    r.umorzenie = e.umorzenie;
    numer_of[e.umorzenie.grosze()] = r.numer;
    list.add(e);
    full.push_back(r);
  }
  order_for_print(list, true, full);
  EXPECT_EQ(full.front().dzial, "a");
  // The list takes the order of the rows it was sorted by.
  for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(list.rows()[i].umorzenie, full[i].umorzenie);
  list.order_by_position();
  std::vector<std::string> got;
  for (const DkEntry& r : list.rows()) got.push_back(numer_of[r.umorzenie.grosze()]);
  // The two rows of position 3 keep the order of the department sort before it.
  EXPECT_EQ(got, (std::vector<std::string>{"1c", "3y", "3z", "7b", "12a"}));
  for (int poz : {1, 7, 12}) {
    ASSERT_NE(list.find(poz), nullptr);
    EXPECT_EQ(list.find(poz)->pozycja, poz);
  }
  EXPECT_EQ(list.find(5), nullptr);
  list.order_by_position();  // already in order: unchanged
  EXPECT_EQ(numer_of[list.rows().back().umorzenie.grosze()], "12a");
}

TEST(DepreciationRun, ComputesTheWorkingMonthFromTheTables) {
  TwoCards reg;
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  int progress_calls = 0;
  ASSERT_TRUE(compute_on_tables(t, s, list, [&](const DepreciationTotals&) { ++progress_calls; }).ok());
  EXPECT_EQ(progress_calls, 2);
  ASSERT_EQ(list.size(), 1u);
  const DkEntry* entry = list.find(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->umorzenie, zl("10.00"));
  // The texts of a listed card come with its row when it is read.
  DkRow full;
  ASSERT_TRUE(read_dk_row(t, *entry, full).ok());
  const DkRow* row = &full;
  EXPECT_EQ(row->umorzenie, zl("10.00"));
  EXPECT_EQ(row->nazwa, "Środek nr 1");
  EXPECT_EQ(row->numer, "INW/1");
  EXPECT_EQ(row->stawka, rate("10.00"));
  EXPECT_EQ(list.find(2), nullptr);
  EXPECT_EQ(list.totals.naliczenia, zl("10.00"));
  // Nothing is written by computing.
  EXPECT_EQ(reg.card(1).umorz, Money());
  EXPECT_EQ(count(*reg.odpisy), 0u);
}

// A row's texts are read from its card when the row is shown, printed or exported: a card renamed
// since the computation shows its new name, one moved to another record is found by its
// position, and one deleted keeps only the figures of the list; the rate and W stay the list's.
TEST(DepreciationRun, RowsReadAfterTheComputationFollowTheirCards) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "10.00");
  for (int poz = 1; poz <= 3; ++poz) reg.add_card(accepted_card(poz, "2024.01.15", "1200.00"));
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  ASSERT_EQ(list.size(), 3u);

  CardBinding b(reg.baza->layout());
  ASSERT_TRUE(update_card(*reg.baza, b, list.record_of(1), [](Card& c) {
                c.nazwa = "Koparka";
                c.stawka = Decimal::parse("50.00").value();  // a new rate counts from the next computation
              }).ok());
  const Card second = reg.card(2);
  ASSERT_TRUE(reg.baza->delete_record(list.record_of(2)).ok());
  EXPECT_GT(reg.add_card(second), 3u);
  ASSERT_TRUE(reg.baza->delete_record(list.record_of(3)).ok());

  std::vector<DkRow> rows;
  ASSERT_TRUE(read_dk_rows(t, list, rows).ok());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].nazwa, "Koparka");
  EXPECT_EQ(rows[1].nazwa, "Środek nr 2");
  EXPECT_EQ(rows[1].numer, "INW/2");
  EXPECT_EQ(rows[2].pozycja, 3);
  EXPECT_EQ(rows[2].nazwa, kDkCardGone);
  EXPECT_EQ(rows[2].numer, "");
  for (const DkRow& r : rows) {
    EXPECT_EQ(r.umorzenie, zl("10.00")) << r.pozycja;
    EXPECT_EQ(r.stawka, rate("10.00")) << r.pozycja;
  }
}

TEST(DepreciationRun, RegisteringBooksMovesTheMonthAndRebuildsPendingChanges) {
  TwoCards reg;
  // A value change of March already pending, one of April and a correction of April waiting in
  // the history, and one of May that April's registration must not touch.
  {
    CardBinding b(reg.baza->layout());
    std::uint32_t recno = 0;
    ASSERT_TRUE(find_card(*reg.baza, 1, recno).ok());
    ASSERT_TRUE(update_card(*reg.baza, b, recno, [](Card& c) { c.z_w = zl("50.00"); }).ok());
  }
  append_document(*reg.obroty, 1, "ZW", 2024, 4, "120.00");
  append_document(*reg.obroty, 2, "BO", 2024, 4, "0", "30.00");
  append_document(*reg.obroty, 1, "ZW", 2024, 5, "999.00");

  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());

  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 3, 31), rep, kQuick).ok());
  EXPECT_EQ(rep.outcome, Outcome::too_early);
  EXPECT_EQ(rep.message, kMsgRegisterTooEarly);
  EXPECT_EQ(s.mm_miesiac, 3);
  EXPECT_EQ(reg.month_file().mm_miesiac, 3);

  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep, kQuick).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(rep.message, kMsgRegistered);
  EXPECT_EQ(rep.booked, 1);
  EXPECT_EQ(s.mm_miesiac, 4);
  EXPECT_TRUE(s.mm_rok_rej);
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);

  const Card c1 = reg.card(1), c2 = reg.card(2);
  EXPECT_EQ(c1.umorz, zl("10.00"));
  EXPECT_EQ(c1.z_wartosc, zl("50.00"));  // March's pending change folded
  EXPECT_EQ(c1.z_w, zl("120.00"));       // April's rebuilt, May's left for later
  EXPECT_EQ(c1.z_w_pd, zl("120.00"));
  EXPECT_EQ(c2.umorz, Money());
  EXPECT_EQ(c2.umorz_bk, zl("30.00"));

  std::vector<OdpisRecord> odp;
  ASSERT_TRUE(read_card_odpisy(*reg.odpisy, 1, odp).ok());
  ASSERT_EQ(odp.size(), 1u);
  EXPECT_EQ(odp[0].rok, 2024);
  EXPECT_EQ(odp[0].miesiac, 3);
  EXPECT_EQ(odp[0].kwota, zl("10.00"));
  EXPECT_EQ(odp[0].stawka, rate("10.00"));
  EXPECT_EQ(odp[0].dzial, "ADM");
  EXPECT_EQ(count(*reg.odpisy), 1u);
  EXPECT_FALSE(preparation_pending(reg.dir.str()));  // the journal goes with a finished preparation
}

// The state a registration leaves when its station dies while preparing the cards for April:
// the write-offs booked, the journal written, MIESIAC.MEM at April, card 1 prepared, card 2 not.
struct InterruptedPreparation : TwoCards {
  InterruptedPreparation() {
    CardBinding b(baza->layout());
    EXPECT_TRUE(update_card(*baza, b, 1, [](Card& c) { c.z_w = zl("50.00"); }).ok());
    append_document(*obroty, 1, "ZW", 2024, 4, "120.00");
    append_document(*obroty, 2, "BO", 2024, 4, "0", "30.00");
    append_document(*obroty, 1, "ZW", 2024, 5, "999.00");
    PreparationJournal j{2024, 4, {PreparationEntry::of(1, card(1)), PreparationEntry::of(2, card(2))}};
    EXPECT_TRUE(write_preparation(dir.str(), j).ok());
    april = started_at(2024, 4, true);
    std::map<int, std::vector<ObrotRecord>> docs;
    EXPECT_TRUE(read_month_obroty(*obroty, 2024, 4, docs).ok());
    EXPECT_TRUE(update_card(*baza, b, 1, [&](Card& c) { prepare_card_for_month(c, docs[1], 2024, 4); }).ok());
  }
  ProgramState april;
};

TEST(DepreciationRun, AnInterruptedPreparationIsFinishedWithoutPreparingACardTwice) {
  InterruptedPreparation reg;
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  // Nothing else runs on the month until the preparation is finished.
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, reg.april, list).ok());
  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), reg.april, list, Date::ymd(2024, 5, 2), rep, kQuick).ok());
  EXPECT_EQ(rep.outcome, Outcome::wrong_state);
  EXPECT_EQ(rep.message, kMsgPreparationPending);
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
  EXPECT_EQ(count(*reg.odpisy), 0u);

  ASSERT_TRUE(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(rep.cards_written, 2);
  EXPECT_EQ(rep.message, "Dokończono przygotowanie kart do miesiąca KWIECIEŃ 2024 (kart: 2).");
  EXPECT_FALSE(preparation_pending(reg.dir.str()));
  const Card c1 = reg.card(1), c2 = reg.card(2);
  EXPECT_EQ(c1.z_wartosc, zl("50.00"));  // folded once, although card 1 was prepared before
  EXPECT_EQ(c1.z_w, zl("120.00"));
  EXPECT_EQ(c2.umorz_bk, zl("30.00"));
  EXPECT_EQ(c2.z_wartosc, Money());

  ASSERT_TRUE(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).ok());  // nothing left
  EXPECT_EQ(rep.cards_written, 0);
  EXPECT_EQ(reg.card(1).z_wartosc, zl("50.00"));
}

TEST(DepreciationRun, CardsHeldElsewhereStayInThePreparationJournalUntilFree) {
  InterruptedPreparation reg;
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  std::unique_ptr<data::DbfTable> other;
  ASSERT_TRUE(data::DbfTable::open(data::table_path(reg.dir.str(), "BAZA"), data::OpenOptions{}, other).ok());
  ASSERT_TRUE(other->lock_record(2).ok());
  RunReport rep;
  ASSERT_TRUE(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).ok());
  EXPECT_EQ(rep.outcome, Outcome::cards_busy);
  EXPECT_EQ(rep.busy, std::vector<int>{2});
  EXPECT_NE(rep.message.find("kart o pozycjach: 2 nie przygotowano"), std::string::npos) << rep.message;
  PreparationJournal left;
  ASSERT_TRUE(read_preparation(reg.dir.str(), left).ok());
  ASSERT_EQ(left.cards.size(), 1u);
  EXPECT_EQ(left.cards[0].pozycja, 2);
  EXPECT_EQ(reg.card(1).z_wartosc, zl("50.00"));
  EXPECT_EQ(reg.card(2).umorz_bk, Money());

  other->unlock_record(2);
  ASSERT_TRUE(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(rep.cards_written, 1);
  EXPECT_EQ(reg.card(2).umorz_bk, zl("30.00"));
  EXPECT_EQ(reg.card(1).z_wartosc, zl("50.00"));
  EXPECT_FALSE(preparation_pending(reg.dir.str()));
}

// A preparation journal of the month after the working one, alone (its booking journal removed by
// hand or lost): the registration that wrote it never moved its month, so the card it had prepared
// (card 1) gets its values back and the next registration prepares it once; the card it had not
// reached is left as it is.
TEST(DepreciationRun, AJournalOfAMonthThatNeverMovedIsDropped) {
  InterruptedPreparation reg;
  reg.started_at(2024, 3, true);  // the station died before MIESIAC.MEM moved
  const Card before = reg.card(2);
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).ok());
  EXPECT_EQ(rep.cards_written, 1);
  EXPECT_FALSE(preparation_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(2), before);
  EXPECT_EQ(reg.card(1).z_w, zl("50.00"));  // March's change pending again, not folded
  EXPECT_EQ(reg.card(1).z_wartosc, Money());
}

TEST(DepreciationRun, AMonthMovedByAnotherStationIsNotRegisteredAgain) {
  TwoCards reg;
  ProgramState a = reg.started_at(2024, 3, true);
  ProgramState b = a;  // the second station loaded the same month
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, a, list).ok());
  RunReport rep;
  {
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
    ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), a, list, Date::ymd(2024, 5, 1), rep).ok());
    ASSERT_EQ(rep.outcome, Outcome::done);
  }
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), b, list, Date::ymd(2024, 5, 1), rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::moved_elsewhere);
  EXPECT_EQ(rep.message, kMsgMonthMovedElsewhere);
  EXPECT_EQ(b.mm_miesiac, 3);
  EXPECT_EQ(reg.card(1).umorz, zl("10.00"));
  EXPECT_EQ(count(*reg.odpisy), 1u);
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
}

TEST(DepreciationRun, ACardHeldElsewhereRefusesTheRegistrationBeforeAnyWrite) {
  TwoCards reg;
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  std::unique_ptr<data::DbfTable> other;
  reg.open(other, "BAZA");
  ASSERT_TRUE(other->lock_record(2).ok());
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::cards_busy);
  EXPECT_EQ(rep.busy, std::vector<int>{2});
  EXPECT_NE(rep.message.find("pozycjach: 2 "), std::string::npos) << rep.message;
  EXPECT_EQ(reg.card(1).umorz, Money());
  EXPECT_EQ(count(*reg.odpisy), 0u);
  EXPECT_EQ(reg.month_file().mm_miesiac, 3);

  other->unlock_record(2);
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
}

TEST(DepreciationRun, BookedCardsAreNotBookedAgainAndDeletedCardsAreSkipped) {
  TwoCards reg;
  reg.add_card(accepted_card(3, "2023.11.02", "2400.00"));
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  ASSERT_EQ(list.size(), 2u);  // cards 1 and 3
  // Card 1 was booked by an interrupted registration; card 3 was deleted on another station.
  {
    CardBinding b(reg.baza->layout());
    ASSERT_TRUE(update_card(*reg.baza, b, 1, [](Card& c) { c.umorz = zl("10.00"); }).ok());
    OdpisRecord o;
    o.pozycja = 1;
    o.rok = 2024;
    o.miesiac = 3;
    o.kwota = zl("10.00");
    ASSERT_TRUE(append_odpis(*reg.odpisy, o).ok());
    std::uint32_t recno = 0;
    ASSERT_TRUE(find_card(*reg.baza, 3, recno).ok());
    ASSERT_TRUE(reg.baza->delete_record(recno).ok());
  }
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(rep.already_booked, 1);
  EXPECT_EQ(rep.missing_cards, 1);
  EXPECT_EQ(rep.booked, 0);
  EXPECT_EQ(rep.message, registered_message(1));
  EXPECT_EQ(reg.card(1).umorz, zl("10.00"));
  EXPECT_EQ(count(*reg.odpisy), 1u);
}

// BAZA lost (removed and made anew empty, cut to nothing) while ODPISY and OBROTY still hold the
// register's records: no run moves the month, closes or resets the year on it.
TEST(DepreciationRun, AnEmptyRegisterBesideWriteOffsOrDocumentsIsRefused) {
  TwoCards reg;
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  ASSERT_EQ(rep.outcome, Outcome::done);
  std::uint32_t n = 0;
  ASSERT_TRUE(reg.baza->raw_count(n).ok());
  for (std::uint32_t recno = 1; recno <= n; ++recno) ASSERT_TRUE(reg.baza->delete_record(recno).ok());

  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  EXPECT_EQ(list.size(), 0u);
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 5, 2), rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::wrong_state);
  EXPECT_NE(rep.message.find("BAZA.DBF) nie zawiera żadnej karty"), std::string::npos) << rep.message;
  EXPECT_NE(rep.message.find("odpisów: 1"), std::string::npos) << rep.message;
  EXPECT_NE(rep.message.find("kopii zapasowej"), std::string::npos) << rep.message;
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
  ASSERT_TRUE(reset_year_on_tables(t, claim, reg.dir.str(), s, rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::wrong_state);
  EXPECT_EQ(count(*reg.odpisy), 1u);
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
  EXPECT_FALSE(run_journal_pending(reg.dir.str()));
}

// A pack between the computation and the registration renumbers the records: every card is still
// booked with its own write-off, found by its position.
TEST(DepreciationRun, CardsRenumberedAfterTheComputationAreBookedByPosition) {
  TwoCards reg;  // card 2 starts depreciation in April: not in March's list
  reg.add_card(accepted_card(3, "2023.11.02", "2400.00"));
  reg.add_card(accepted_card(4, "2023.10.20", "3600.00"));
  ProgramState s = reg.started_at(2024, 3, true);
  DkList list;
  {
    RunTables t = reg.tables();
    ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  }
  ASSERT_EQ(list.size(), 3u);
  ASSERT_NE(list.find(3), nullptr);
  ASSERT_NE(list.find(4), nullptr);
  const Money w3 = list.find(3)->umorzenie, w4 = list.find(4)->umorzenie;
  ASSERT_NE(w3, w4);
  EXPECT_EQ(list.record_of(3), 3u);
  // Card 2 goes; the pack moves card 3 to record 2 and card 4 to record 3.
  reg.baza.reset();
  {
    std::unique_ptr<data::DbfTable> x;
    data::OpenOptions oo;
    oo.exclusive = true;
    ASSERT_TRUE(data::DbfTable::open(data::table_path(reg.dir.str(), "BAZA"), oo, x).ok());
    ASSERT_TRUE(x->delete_record(2).ok());
    ASSERT_TRUE(x->pack().ok());
  }
  reg.open(reg.baza, "BAZA");
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(rep.booked, 3);
  EXPECT_EQ(rep.missing_cards, 0);
  EXPECT_EQ(reg.card(3).umorz, w3);
  EXPECT_EQ(reg.card(4).umorz, w4);
  std::vector<std::pair<std::uint32_t, OdpisRecord>> odp;
  ASSERT_TRUE(read_month_odpisy(*reg.odpisy, 2024, 3, odp).ok());
  std::map<int, Money> by_card;
  for (const auto& [recno, o] : odp) by_card[o.pozycja] += o.kwota;
  EXPECT_EQ(by_card[3], w3);
  EXPECT_EQ(by_card[4], w4);
  EXPECT_EQ(by_card.count(2), 0u);
}

TEST(DepreciationRun, DecemberLeadsToTheYearClosingBeforeJanuary) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "10.00");
  reg.add_card(accepted_card(1, "2023.06.15", "1200.00"));
  Card late = accepted_card(2, "2025.01.10", "500.00");  // entered in the new year
  late.wartosc_bo = zl("1.00");
  reg.add_card(late);
  ProgramState s = reg.started_at(2024, 12, true);
  RunTables t = reg.tables();
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  ASSERT_EQ(list.size(), 1u);
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2025, 1, 2), rep).ok());
  ASSERT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(s.mm_rok, 2025);
  EXPECT_EQ(s.mm_miesiac, 1);
  EXPECT_FALSE(s.mm_rok_rej);

  EXPECT_EQ(compute_on_tables(t, s, list).cond(), Cond::invalid_argument);
  const Card before = reg.card(1);
  ASSERT_TRUE(close_year_on_tables(t, claim, reg.dir.str(), s, rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::done);
  EXPECT_EQ(rep.message, kMsgYearClosed);
  EXPECT_TRUE(s.mm_rok_rej);
  EXPECT_TRUE(reg.month_file().mm_rok_rej);
  const Card after = reg.card(1);
  EXPECT_EQ(after.wartosc_bo, zl("1200.00"));
  EXPECT_EQ(after.umorz_bo, before.umorz);  // the write-offs of 2024 became the opening balance
  EXPECT_GT(after.umorz_bo, Money());
  EXPECT_EQ(after.umorz, Money());
  EXPECT_EQ(reg.card(2).wartosc_bo, zl("1.00"));  // untouched

  // A second closing is refused; January is computed.
  ASSERT_TRUE(close_year_on_tables(t, claim, reg.dir.str(), s, rep).ok());
  EXPECT_EQ(rep.outcome, Outcome::wrong_state);
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  EXPECT_EQ(list.size(), 1u);
}

TEST(DepreciationRun, YearResetGoesBackToJanuaryAndDeletesTheYearsWriteOffs) {
  TwoCards reg;
  append_document(*reg.obroty, 1, "ZW", 2024, 1, "40.00");
  ProgramState s = reg.started_at(2024, 6, true);
  {
    CardBinding b(reg.baza->layout());
    ASSERT_TRUE(update_card(*reg.baza, b, 1, [](Card& c) {
                  c.umorz = zl("40.00");
                  c.z_wartosc = zl("7.00");
                }).ok());
  }
  for (int m = 2; m <= 5; ++m) {
    OdpisRecord o;
    o.pozycja = 1;
    o.rok = 2024;
    o.miesiac = m;
    o.kwota = zl("10.00");
    ASSERT_TRUE(append_odpis(*reg.odpisy, o).ok());
  }
  OdpisRecord old;
  old.pozycja = 9;
  old.rok = 2023;
  old.miesiac = 12;
  ASSERT_TRUE(append_odpis(*reg.odpisy, old).ok());
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(reset_year_on_tables(t, claim, reg.dir.str(), s, rep).ok());
  EXPECT_EQ(s.mm_miesiac, 1);
  EXPECT_EQ(s.mm_rok, 2024);
  EXPECT_TRUE(s.mm_rok_rej);
  EXPECT_EQ(reg.month_file().mm_miesiac, 1);
  EXPECT_EQ(rep.odpisy_deleted, 4);
  EXPECT_EQ(count(*reg.odpisy), 1u);
  const Card c = reg.card(1);
  EXPECT_EQ(c.umorz, Money());
  EXPECT_EQ(c.z_wartosc, Money());
  EXPECT_EQ(c.z_w, zl("40.00"));
}

TEST(DepreciationRun, OneStationAtATimeHoldsTheClaim) {
  test::TempDir dir;
  RunClaim first, second;
  ASSERT_TRUE(first.acquire(dir.str()).ok());
  Status s = second.acquire(dir.str());
  EXPECT_EQ(s.cond(), Cond::locked);
  EXPECT_EQ(s.detail(), kMsgRunBusy);
  first.release();
  EXPECT_TRUE(second.acquire(dir.str()).ok());
}

TEST(DepreciationRun, RegisteringWithoutTheClaimIsRefused) {
  TwoCards reg;
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  DkList list;
  RunClaim none;
  RunReport rep;
  EXPECT_FALSE(register_on_tables(t, none, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(reg.month_file().mm_miesiac, 3);
}

// Two processes, each a station with its own tables, start registering March at the same moment.
TEST(DepreciationRun, TwoProcessesRegisteringAtOnceExactlyOneSucceeds) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  TwoCards reg;
  ProgramState s0 = reg.started_at(2024, 3, true);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t kids[2];
  for (pid_t& kid : kids) {
    kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(10);
      const std::string d = reg.dir.str();
      StationTables tables;
      if (!tables.open(d)) _exit(11);
      RunTables t = tables.run();
      ProgramState s = s0;
      DkList list;
      if (!compute_on_tables(t, s, list).ok()) _exit(12);
      RunClaim claim;
      if (!claim.acquire(d).ok()) _exit(2);  // refused: another station runs
      RunReport rep;
      if (!register_on_tables(t, claim, d, s, list, Date::ymd(2024, 4, 2), rep).ok()) _exit(13);
      _exit(rep.outcome == Outcome::done ? 0 : rep.outcome == Outcome::moved_elsewhere ? 3 : 14);
    }
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  int done = 0, refused = 0;
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    if (code == 0)
      ++done;
    else if (code == 2 || code == 3)
      ++refused;
    else
      ADD_FAILURE() << "exit " << code;
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(reg.card(1).umorz, zl("10.00"));
  EXPECT_EQ(count(*reg.odpisy), 1u);
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
#endif
}

// A station killed while it writes the booked and prepared cards, or once its month moved but
// before its journals are gone: the next opening of the run takes the registration back and the
// month is registered again, or finishes the preparation from its journal. Either way every card
// comes out as a whole registration leaves it, whether the dead station had written it or not:
// March's pending change folded once, April's documents pending, the write-off booked once.
TEST(DepreciationRun, AStationKilledWhilePreparingTheNewMonthLeavesItToBeFinished) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  struct KillPoint {
    const char* file;  // the kill comes right before this file's n-th change
    std::uint64_t n;
    bool month_moved;
  };
  // BAZA.DBF's first write is card 1's record alone, the next ones runs of the new cards: the
  // third falls inside them. NALICZ.PRZ's first change after it is written is its removal, once
  // the month moved.
  for (const KillPoint& kp : {KillPoint{"BAZA.DBF", 3, false}, KillPoint{"NALICZ.PRZ", 1, true}}) {
    SCOPED_TRACE(std::string(kp.file) + " " + std::to_string(kp.n));
    TwoCards reg;
    constexpr int kCards = 3000;
    for (int poz = 3; poz < 3 + kCards; ++poz) {
      Card c = accepted_card(poz, "2023.06.15", "1200.00");
      c.z_w = zl("1.00");  // March's pending change
      reg.add_card(c);
      if (poz % 3 == 0) append_document(*reg.obroty, poz, "ZW", 2024, 4, "2.00");
    }
    const ProgramState s0 = reg.started_at(2024, 3, true);
    const std::string d = reg.dir.str();
    reg.close();
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      data::FaultEnv env;
      env.kill_at(kp.n, kp.file);
      StationTables tables;
      if (!tables.open(d, &env)) _exit(11);
      RunTables t = tables.run();
      t.env = &env;
      ProgramState s = s0;
      DkList list;
      RunClaim claim;
      RunReport rep;
      if (!compute_on_tables(t, s, list).ok() || !claim.acquire(d).ok() ||
          !register_on_tables(t, claim, d, s, list, Date::ymd(2024, 4, 2), rep).ok())
        _exit(12);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == data::FaultEnv::kKilledExit)
        << "the station was not stopped where it should have been";
    ASSERT_TRUE(preparation_pending(d));
    EXPECT_EQ(reg.month_file().mm_miesiac, kp.month_moved ? 4 : 3);
    // The write-offs are appended beside the cards: a kill in the middle leaves ODPISY to repair,
    // as the next station's error handler offers it.
    repair_damaged(d);
    reg.reopen();
    int written_before = -1;  // cards the dead station had booked (card 1 was booked in February)
    for (int poz = 1; poz < 3 + kCards; ++poz) written_before += poz != 2 && reg.card(poz).umorz > Money();
    RecordProperty("cards_written_before_the_kill", written_before);
    if (!kp.month_moved) {
      EXPECT_GT(written_before, 0);
      EXPECT_LT(written_before, kCards);
    }

    RunTables t = reg.tables();
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(d).ok());  // the dead station's claim went with it
    ProgramState st = s0;
    RunReport rep;
    ASSERT_TRUE(settle_run(t, claim, d, st, rep, kQuick).ok());
    EXPECT_EQ(rep.outcome, Outcome::done) << rep.message;
    EXPECT_FALSE(preparation_pending(d));
    EXPECT_FALSE(run_journal_pending(d));
    if (!kp.month_moved) {
      // Taken back whole: the month is registered again.
      EXPECT_EQ(st.mm_miesiac, 3);
      for (int poz : {3, 4, 3 + kCards - 1}) {
        EXPECT_EQ(reg.card(poz).umorz, Money()) << poz;
        EXPECT_EQ(reg.card(poz).z_w, zl("1.00")) << poz;
      }
      DkList list;
      ASSERT_TRUE(compute_on_tables(t, st, list).ok());
      ASSERT_TRUE(register_on_tables(t, claim, d, st, list, Date::ymd(2024, 4, 2), rep, kQuick).ok());
      EXPECT_EQ(rep.outcome, Outcome::done) << rep.message;
    }
    EXPECT_EQ(reg.month_file().mm_miesiac, 4);
    std::vector<int> wrong;
    for (int poz = 3; poz < 3 + kCards; ++poz) {
      const Card c = reg.card(poz);
      const bool ok = c.z_wartosc == zl("1.00") && c.z_w == (poz % 3 == 0 ? zl("2.00") : Money()) && c.umorz > Money();
      if (!ok) wrong.push_back(poz);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " cards wrong, the first " << wrong.front();
    EXPECT_EQ(count(*reg.odpisy), static_cast<std::uint32_t>(kCards + 1));  // card 1 and the new ones
  }
#endif
}

}  // namespace
}  // namespace irv::testing
