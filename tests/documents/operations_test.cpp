// The document services ZW, WZ and BO on a small register of real tables: what each writes into
// OBROTY and onto the card, how the working month decides when a value change takes effect, and
// the refusals that leave number, history and card untouched.
#include "documents/operations.h"

#include <gtest/gtest.h>

#include <functional>

#include "documents/killed_document.h"
#include "documents/numbering.h"
#include "support/run_command.h"
#include "valuation/card_journal.h"
#include "valuation/formulas.h"
#include "valuation/register_fixture.h"
#include "valuation/run_journal.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

// Keeps the refusals of held cards from slowing the tests, as the services try a lock again before
// giving up.
const LockRetry kQuick{2, 5};

// A register in May 2024 (year opened) with one class at 12 % a year and three cards:
// 1: opening gross and depreciable 10 000.00, opening write-off 2 500.00;
// 2: fully written off, opening gross 5 000.00 and write-off 5 000.00;
// 3: no opening balance, initial value 3 000.00 written off in full on acceptance.
struct Documents : RegisterFixture {
  Documents() {
    // The class stands first because the cards are computed at its rate: 12 % of 10 000.00 is 1
    // 200.00 a year, or 100.00 a month.
    add_class("491-0000-00", "12.00");
    Card c1 = accepted_card(1, "2022.03.10", "10000.00");
    c1.wartosc_bo = c1.wart_pd_bo = zl("10000.00");
    c1.umorz_bo = c1.umorz_bopo = zl("2500.00");
    add_card(c1);
    Card c2 = accepted_card(2, "2018.06.01", "5000.00");
    c2.wartosc_bo = c2.wart_pd_bo = zl("5000.00");
    c2.umorz_bo = c2.umorz_bopo = zl("5000.00");
    add_card(c2);
    Card c3 = accepted_card(3, "2024.02.01", "3000.00");
    // wart_umpo equals the initial value, so nothing is left to write off and the value does not
    // come from an opening balance.
    c3.wart_umpo = zl("3000.00");
    add_card(c3);
    state = started_at(2024, 5, true);
    state.has_user = "ANKA";
  }

  DocumentPlace place() { return DocumentPlace{baza.get(), obroty.get(), dir.str(), &state, today, kQuick}; }
  DocumentInput input(int pozycja, const char* data, std::string podstawa = "Decyzja nr 7") {
    return DocumentInput{card(pozycja), day(data), std::move(podstawa)};
  }
  std::vector<OperationRecord> history(int pozycja) {
    std::vector<OperationRecord> out;
    EXPECT_TRUE(read_history(*obroty, pozycja, out).ok());
    return out;
  }
  ProgramState counters() {
    ProgramState s;
    EXPECT_TRUE(load_numbering(dir.str(), s).ok());
    return s;
  }
  Money W(int pozycja) {
    RunTables t = tables();
    DkList list;
    EXPECT_TRUE(compute_on_tables(t, state, list).ok());
    const DkEntry* row = list.find(pozycja);
    return row ? row->umorzenie : Money();
  }
  // Registers the working month as computed now, on a day after its end.
  void register_month() {
    RunTables t = tables();
    DkList list;
    ASSERT_TRUE(compute_on_tables(t, state, list).ok());
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(dir.str()).ok());
    RunReport report;
    ASSERT_TRUE(register_on_tables(t, claim, dir.str(), state, list, today, report, kQuick).ok());
    ASSERT_EQ(report.outcome, RunReport::Outcome::done) << report.message;
  }

  ProgramState state;
  // The day of registration, well after the working month. Its year goes into the document number;
  // the month of the operation comes from the typed date.
  Date today = day("2024.09.02");
};

// The order is gross, depreciable, nk, write-off, nk write-off, the same as the window's fields.
// These are the amounts after the change, not the differences.
FiveAmounts five(const char* g, const char* d, const char* nk, const char* u, const char* unk) {
  return {zl(g), zl(d), zl(nk), zl(u), zl(unk)};
}

TEST(RegisterZw, InTheWorkingMonthGoesIntoThePendingChangeAtOnce) {
  Documents reg;
  DocumentPlace p = reg.place();
  OperationRecord op;
  const Status s = register_zw(p, reg.input(1, "2024.05.20", "Modernizacja hali"),
                               five("12000.00", "12000.00", "0", "2500.00", "0"), op);
  ASSERT_TRUE(s.ok()) << s.to_string();

  EXPECT_EQ(op.rodzaj, "ZW");
  EXPECT_EQ(op.dokument, "1 / 2024");
  EXPECT_EQ(op.user_rej, "ANKA");
  // The two dates are kept apart: data_rej is the day of registration, while data, z_dnia, rok and
  // miesiac follow the typed date.
  EXPECT_EQ(op.data_rej, reg.today);
  EXPECT_EQ(op.data, day("2024.05.20"));
  EXPECT_EQ(op.z_dnia, day("2024.05.20"));
  EXPECT_EQ(op.rok, 2024);
  EXPECT_EQ(op.miesiac, 5);
  // The record holds the values before the change beside the differences, so the new value is
  // their sum: 10 000.00 + 2 000.00.
  EXPECT_EQ(op.wart_pocz, zl("10000.00"));
  EXPECT_EQ(op.wart_pdum, zl("10000.00"));
  EXPECT_EQ(op.umorz, zl("2500.00"));
  EXPECT_EQ(op.z_w, zl("2000.00"));
  EXPECT_EQ(op.z_w_pd, zl("2000.00"));
  EXPECT_EQ(op.z_u, Money());
  EXPECT_EQ(op.podstawa2, "Modernizacja hali");
  const std::vector<OperationRecord> h = reg.history(1);
  ASSERT_EQ(h.size(), 1u);
  // What the caller gets back equals what was stored, field by field, so a printout made from op
  // agrees with the history.
  EXPECT_EQ(h[0], op);
  // The counter has to be right in both places, in the file for other stations and in this
  // station's memory.
  EXPECT_EQ(reg.counters().enum_zw, 1);
  EXPECT_EQ(reg.state.enum_zw, 1);

  const Card c = reg.card(1);
  EXPECT_EQ(c.z_w, zl("2000.00"));
  EXPECT_EQ(c.z_w_pd, zl("2000.00"));
  EXPECT_EQ(c.podstawa2, "Modernizacja hali");
  EXPECT_EQ(c.dnia, day("2024.05.20"));
  const Period per = period_of(reg.state);
  // The value shown takes in the pending change at once, although the write-off does not yet.
  EXPECT_EQ(wart_ew(c, per), zl("12000.00"));
  // This month's write-off still on 10 000.00, the next month's on 12 000.00.
  EXPECT_EQ(reg.W(1), zl("100.00"));
  // Registering May moves the pending 2 000.00 into z_wartosc, and the basis becomes 12 000.00, so
  // that June gives 12 000.00 x 12 % / 12 = 120.00.
  reg.register_month();
  EXPECT_EQ(reg.W(1), zl("120.00"));
  EXPECT_EQ(reg.card(1).z_wartosc, zl("2000.00"));
}

TEST(RegisterZw, DatedInTheNextMonthWaitsForThatMonth) {
  Documents reg;
  DocumentPlace p = reg.place();
  const Card before = reg.card(1);
  OperationRecord op;
  ASSERT_TRUE(register_zw(p, reg.input(1, "2024.06.03"), five("12000.00", "12000.00", "0", "2500.00", "0"), op).ok());
  EXPECT_EQ(op.miesiac, 6);
  // The whole card is compared, so neither the amounts nor the basis nor the date may be written
  // ahead of time.
  EXPECT_EQ(reg.card(1), before);
  EXPECT_EQ(reg.history(1).size(), 1u);
  // Registering May brings the June document onto the card, so the record in the history is what
  // carries the change until then.
  reg.register_month();
  const Card c = reg.card(1);
  EXPECT_EQ(c.z_w, zl("2000.00"));
  EXPECT_EQ(c.z_w_pd, zl("2000.00"));
}

TEST(RegisterZw, DatedBeforeTheWorkingMonthIsOnlyRecorded) {
  Documents reg;
  DocumentPlace p = reg.place();
  const Card before = reg.card(1);
  OperationRecord op;
  ASSERT_TRUE(register_zw(p, reg.input(1, "2024.04.30"), five("11000.00", "11000.00", "0", "2500.00", "0"), op).ok());
  // The month it belonged to is past, so the change never becomes pending. The history alone shows
  // that the document exists.
  EXPECT_EQ(reg.card(1), before);
  EXPECT_EQ(reg.history(1).size(), 1u);
}

TEST(RegisterZw, LoweringWriteOffsActsOnTheAccumulatedWriteOffAtOnce) {
  Documents reg;
  DocumentPlace p = reg.place();
  OperationRecord op;
  ASSERT_TRUE(register_zw(p, reg.input(1, "2024.05.02"), five("10000.00", "10000.00", "0", "2400.00", "0"), op).ok());
  // 2 400.00 - 2 500.00 = -100.00, with the other four amounts unchanged and their differences
  // zero.
  EXPECT_EQ(op.z_u, zl("-100.00"));
  EXPECT_EQ(op.z_w, Money());
  // The accumulated write-offs fall in the working month itself, whereas a change of value affects
  // the write-off only from the next month.
  EXPECT_EQ(um_ak(reg.card(1), period_of(reg.state)), zl("2400.00"));
}

TEST(RegisterZw, NothingChangedIsStillNumberedAndRecorded) {
  Documents reg;
  DocumentPlace p = reg.place();
  OperationRecord first, second;
  const FiveAmounts same = five("10000.00", "10000.00", "0", "2500.00", "0");
  ASSERT_TRUE(register_zw(p, reg.input(1, "2024.05.10"), same, first).ok());
  // The input is built again because the first document changed the date on the card, and the old
  // reading would be refused as out of date.
  ASSERT_TRUE(register_zw(p, reg.input(1, "2024.05.11"), same, second).ok());
  EXPECT_EQ(second.dokument, "2 / 2024");
  EXPECT_EQ(second.z_w, Money());
  EXPECT_EQ(second.z_u, Money());
  EXPECT_EQ(reg.history(1).size(), 2u);
  const Card c = reg.card(1);
  EXPECT_EQ(c.z_w, Money());
  // The date moves on to the second document even when every difference is zero, so the card shows
  // the latest one.
  EXPECT_EQ(c.dnia, day("2024.05.11"));
}

TEST(RegisterZw, TheNumberCarriesTheYearOfRegistrationAndTheBasisIsCut) {
  Documents reg;
  reg.state = reg.started_at(2024, 12, true);
  reg.today = day("2025.01.02");
  DocumentPlace p = reg.place();
  const std::string typed = "Przeszacowanie środków trwałych zgodnie z decyzją zarządu spółki";
  OperationRecord op;
  ASSERT_TRUE(
      register_zw(p, reg.input(1, "2024.12.30", typed), five("10000.00", "10000.00", "0", "2500.00", "0"), op).ok());
  EXPECT_EQ(op.dokument, "1 / 2025");
  EXPECT_EQ(op.rok, 2024);
  EXPECT_EQ(op.miesiac, 12);
  const std::string kept = "Przeszacowanie środków trwałych zgodnie";  // 40 characters, the last a blank
  EXPECT_EQ(op.podstawa2, kept);
  EXPECT_EQ(reg.history(1)[0].podstawa2, kept);
  EXPECT_EQ(reg.card(1).podstawa2, kept);
}

TEST(RegisterWz, InTheWorkingMonthTheCardIsStillComputedThatMonth) {
  Documents reg;
  DocumentPlace p = reg.place();
  OperationRecord op;
  ASSERT_TRUE(register_wz(p, reg.input(1, "2024.05.15", "Sprzedaż - faktura 12/2024"), op).ok());
  EXPECT_EQ(op.rodzaj, "WZ");
  EXPECT_EQ(op.dokument, "1 / 2024");
  EXPECT_EQ(op.do_dnia, day("2024.05.15"));
  EXPECT_EQ(op.wart_pocz, zl("10000.00"));
  EXPECT_EQ(op.wart_pdum, zl("10000.00"));
  EXPECT_EQ(op.umorz, zl("2500.00"));
  EXPECT_EQ(op.podstawa3, "Sprzedaż - faktura 12/2024");
  // The card has no nk amounts, so these stay at zero and are not filled from the gross values.
  EXPECT_EQ(op.wart_pdnk, Money());
  EXPECT_EQ(op.umorz_nk, Money());
  const Card c = reg.card(1);
  EXPECT_EQ(c.do_dnia, day("2024.05.15"));
  EXPECT_EQ(c.podstawa3, "Sprzedaż - faktura 12/2024");
  // The withdrawal does not shorten the month: the full 10 000.00 x 12 % / 12 is written off in
  // May.
  EXPECT_EQ(reg.W(1), zl("100.00"));
  reg.register_month();
  // June is the first month after the withdrawal, so there is nothing to compute. The 100.00 of
  // May has been booked on the card.
  EXPECT_EQ(reg.W(1), Money());
  EXPECT_EQ(reg.card(1).umorz, zl("100.00"));
}

TEST(RegisterBo, CorrectsTheOpeningBalanceWhateverTheMonth) {
  Documents reg;
  DocumentPlace p = reg.place();
  ASSERT_TRUE(check_bo_allowed(reg.card(2), period_of(reg.state)).ok());
  OperationRecord first;
  // Dated in a later month and still added at once.
  ASSERT_TRUE(register_bo(p, reg.input(2, "2024.07.01", "Korekta inwentaryzacyjna"),
                          five("4800.00", "4800.00", "0", "4900.00", "0"), first)
                  .ok());
  EXPECT_EQ(first.rodzaj, "BO");
  EXPECT_EQ(first.dokument, "1 / 2024");
  EXPECT_EQ(first.wartosc_bo, zl("5000.00"));
  EXPECT_EQ(first.umorz_bo, zl("5000.00"));
  EXPECT_EQ(first.umorz_bopo, zl("5000.00"));
  EXPECT_EQ(first.wartosc_bk, zl("-200.00"));
  EXPECT_EQ(first.wart_pd_bk, zl("-200.00"));
  EXPECT_EQ(first.umorz_bk, zl("-100.00"));
  EXPECT_EQ(first.umorz_bkpo, zl("-100.00"));
  EXPECT_EQ(first.podstawa2, "Korekta inwentaryzacyjna");
  EXPECT_EQ(first.z_dnia, day("2024.07.01"));
  EXPECT_EQ(wart_ew(reg.card(2), period_of(reg.state)), zl("4800.00"));

  // The second correction sees the first in its before values; the card holds the sum.
  OperationRecord second;
  ASSERT_TRUE(register_bo(p, reg.input(2, "2024.07.02"), five("4700.00", "4800.00", "0", "4700.00", "0"), second).ok());
  EXPECT_EQ(second.dokument, "2 / 2024");
  EXPECT_EQ(second.wartosc_bo, zl("4800.00"));
  EXPECT_EQ(second.wartosc_bk, zl("-100.00"));
  EXPECT_EQ(second.umorz_bo, zl("4900.00"));
  EXPECT_EQ(second.umorz_bk, zl("-200.00"));
  const Card c = reg.card(2);
  EXPECT_EQ(c.wartosc_bk, zl("-300.00"));
  EXPECT_EQ(c.wart_pd_bk, zl("-200.00"));
  EXPECT_EQ(c.umorz_bk, zl("-300.00"));
  EXPECT_EQ(c.umorz_bkpo, zl("-300.00"));
  EXPECT_EQ(c.umorz_bknk, Money());
  EXPECT_EQ(reg.history(2).size(), 2u);
}

// The year closing splits the opening write-off into its cost and non-cost parts by the rule a
// correction document records, so that the first correction of the new year starts from the
// split the card carries and the card's cost part stays the difference of the two.
TEST(RegisterBo, AfterTheYearClosingStartsFromTheCardsCostPart) {
  Documents reg;
  {
    std::uint32_t recno = 0;
    ASSERT_TRUE(find_card(*reg.baza, 2, recno).ok());
    CardBinding b(reg.baza->layout());
    ASSERT_TRUE(update_card(*reg.baza, b, recno, [](Card& c) {
                  c.wart_nk_bo = zl("1000.00");
                  c.umorz_bonk = zl("1000.00");
                }).ok());
  }
  reg.state = reg.started_at(2025, 1, false);
  reg.today = day("2025.01.20");
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(close_year_on_tables(t, claim, reg.dir.str(), reg.state, rep).ok());
  ASSERT_EQ(rep.outcome, RunReport::Outcome::done) << rep.message;
  claim.release();
  const Card closed = reg.card(2);
  EXPECT_EQ(closed.umorz_bo, zl("5000.00"));
  EXPECT_EQ(closed.umorz_bonk, zl("1000.00"));
  EXPECT_EQ(closed.umorz_bopo, zl("4000.00"));

  DocumentPlace p = reg.place();
  OperationRecord op;
  ASSERT_TRUE(
      register_bo(p, reg.input(2, "2025.01.20"), five("5000.00", "5000.00", "1000.00", "4900.00", "900.00"), op).ok());
  EXPECT_EQ(op.umorz_bopo, closed.umorz_bopo);
  EXPECT_EQ(op.umorz_bk, zl("-100.00"));
  EXPECT_EQ(op.umorz_bknk, zl("-100.00"));
  EXPECT_EQ(op.umorz_bkpo, Money());
  const Card c = reg.card(2);
  EXPECT_EQ(c.umorz_bopo + c.umorz_bkpo, (c.umorz_bo + c.umorz_bk) - (c.umorz_bonk + c.umorz_bknk));
}

TEST(RegisterBo, WithoutOpeningBalanceIsRecordedButLeavesTheValue) {
  Documents reg;
  DocumentPlace p = reg.place();
  const Period per = period_of(reg.state);
  ASSERT_EQ(wart_ew(reg.card(3), per), zl("3000.00"));
  OperationRecord op;
  ASSERT_TRUE(register_bo(p, reg.input(3, "2024.05.05"), five("2500.00", "0", "0", "0", "0"), op).ok());
  // Nothing stood there before, so the whole 2 500.00 is the difference. It is kept on the card,
  // but the value still follows the 3 000.00 of the acceptance.
  EXPECT_EQ(op.wartosc_bo, Money());
  EXPECT_EQ(op.wartosc_bk, zl("2500.00"));
  const Card c = reg.card(3);
  EXPECT_EQ(c.wartosc_bk, zl("2500.00"));
  EXPECT_EQ(wart_ew(c, per), zl("3000.00"));
}

TEST(RegisterBo, TheGateAdmitsOnlyCardsWithoutRemainingValue) {
  Documents reg;
  const Period per = period_of(reg.state);
  struct Case {
    const char* gross;
    const char* written_off;
    bool allowed;
  };
  for (const Case& k : {Case{"5000.00", "5000.00", true}, Case{"5000.00", "5100.00", true},
                        Case{"5000.00", "4850.00", false}, Case{"5000.00", "4999.99", false}}) {
    Card c = reg.card(2);
    c.wartosc_bo = zl(k.gross);
    c.umorz_bo = zl(k.written_off);
    const Status s = check_bo_allowed(c, per);
    EXPECT_EQ(s.ok(), k.allowed) << k.written_off;
    if (!k.allowed) {
      EXPECT_EQ(s.cond(), Cond::invalid_argument);
      EXPECT_EQ(s.detail(), kMsgBoOnlyWrittenOff);
    }
  }
}

// Each refusal comes before anything is drawn or written.
TEST(DocumentRefusals, LeaveNumberHistoryAndCardUntouched) {
  enum class Doc { zw, wz, bo };
  struct Case {
    const char* name;
    Doc doc;
    int pozycja;
    const char* data;
    bool withdraw_first;
    bool lock_elsewhere;
    Cond cond;
    const char* message;
    bool run_cut_short = false;       // a registration's journal waits to be settled
    Refusal refusal = Refusal::none;  // the code the window tells this refusal by
  };
  const Case cases[] = {
      {"ZW of a deleted card", Doc::zw, 9, "2024.05.10", false, false, Cond::not_found, kMsgCardGone, false,
       Refusal::card_gone},
      {"BO of a deleted card", Doc::bo, 9, "2024.05.10", false, false, Cond::not_found, kMsgCardGone, false,
       Refusal::card_gone},
      {"ZW of a card held elsewhere", Doc::zw, 1, "2024.05.10", false, true, Cond::locked, kMsgCardBusy},
      {"WZ of a card held elsewhere", Doc::wz, 1, "2024.05.10", false, true, Cond::locked, kMsgCardBusy},
      {"BO of a card held elsewhere", Doc::bo, 2, "2024.05.10", false, true, Cond::locked, kMsgCardBusy},
      {"ZW of a card withdrawn meanwhile", Doc::zw, 1, "2024.05.10", true, false, Cond::invalid_argument,
       kMsgCardWithdrawnMeanwhile, false, Refusal::card_withdrawn_meanwhile},
      {"WZ of a card withdrawn meanwhile", Doc::wz, 1, "2024.05.10", true, false, Cond::invalid_argument,
       kMsgCardWithdrawnMeanwhile, false, Refusal::card_withdrawn_meanwhile},
      {"ZW without a date", Doc::zw, 1, "", false, false, Cond::invalid_argument, kMsgNoOperationDate},
      {"BO without a date", Doc::bo, 2, "", false, false, Cond::invalid_argument, kMsgNoOperationDate},
      {"ZW while a registration cut short waits", Doc::zw, 1, "2024.05.10", false, false, Cond::invalid_argument,
       kMsgRunCutShort, true},
      {"BO while a registration cut short waits", Doc::bo, 2, "2024.05.10", false, false, Cond::invalid_argument,
       kMsgRunCutShort, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Documents reg;
    DocumentInput in{k.pozycja <= 3 ? reg.card(k.pozycja) : Card{}, Date(), "Podstawa"};
    in.shown.pozycja = k.pozycja;
    if (*k.data) in.data = day(k.data);
    if (k.withdraw_first) {
      // Another station withdraws the card after this one opened its screen.
      std::uint32_t recno = 0;
      ASSERT_TRUE(find_card(*reg.baza, k.pozycja, recno).ok());
      CardBinding b(reg.baza->layout());
      ASSERT_TRUE(update_card(*reg.baza, b, recno, [](Card& c) { c.do_dnia = Date::ymd(2024, 5, 3); }).ok());
    }
    std::unique_ptr<data::DbfTable> other;
    if (k.lock_elsewhere) {
      reg.open(other, "BAZA");
      std::uint32_t recno = 0;
      ASSERT_TRUE(find_card(*other, k.pozycja, recno).ok());
      ASSERT_TRUE(other->lock_record(recno).ok());
    }
    if (k.run_cut_short) {
      RunJournal j{RunJournalKind::booking, 2024, 5, true, 0, {}};
      ASSERT_TRUE(write_run_journal(reg.dir.str(), j).ok());
    }
    std::vector<Card> cards;
    for (int n = 1; n <= 3; ++n) cards.push_back(reg.card(n));
    std::uint32_t ops_before = 0;
    ASSERT_TRUE(reg.obroty->live_count(ops_before).ok());

    DocumentPlace p = reg.place();
    OperationRecord op;
    op.dokument = "untouched";
    const FiveAmounts after = five("1.00", "1.00", "1.00", "1.00", "1.00");
    Status s;
    switch (k.doc) {
      case Doc::zw: s = register_zw(p, in, after, op); break;
      case Doc::wz: s = register_wz(p, in, op); break;
      case Doc::bo: s = register_bo(p, in, after, op); break;
    }
    EXPECT_EQ(s.cond(), k.cond);
    EXPECT_EQ(s.detail(), k.message);
    EXPECT_EQ(s.refusal(), k.refusal);
    EXPECT_EQ(op.dokument, "untouched");
    const ProgramState n = reg.counters();
    EXPECT_EQ(n.enum_zw + n.enum_wz + n.enum_bo, 0);
    std::uint32_t ops_after = 0;
    ASSERT_TRUE(reg.obroty->live_count(ops_after).ok());
    EXPECT_EQ(ops_after, ops_before);
    if (other) other->unlock_all();
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(reg.card(c), cards[static_cast<std::size_t>(c - 1)]) << c;
  }
}

}  // namespace
}  // namespace irv::testing

namespace irv::testing {
namespace {

// Every operation of BAZA's files failing in turn, from the first look-up of the card to its
// write: a document either goes through whole (record and card) or leaves no record behind and
// the card as it was, and the failure of the card's write after the record was appended is met.
// A failure that lasts (the share gone) leaves the record where the card cannot be read back,
// and says so with the number.
TEST(DocumentFaults, ACardWriteThatFailsTakesTheHistoryRecordBack) {
  enum class Doc { zw, wz, bo };
  struct Case {
    Doc doc;
    bool lasting;
  };
  for (const Case k : {Case{Doc::zw, false}, Case{Doc::wz, false}, Case{Doc::bo, false}, Case{Doc::zw, true}}) {
    SCOPED_TRACE(static_cast<int>(k.doc) * 10 + k.lasting);
    const int pozycja = k.doc == Doc::bo ? 2 : 1;
    bool taken_back = false;
    bool went_through = false;
    for (std::uint64_t n = 1; n < 400 && !went_through; ++n) {
      SCOPED_TRACE(n);
      Documents reg;
      data::FaultEnv env;
      reg.baza.reset();
      data::OpenOptions oo;
      oo.env = &env;
      ASSERT_TRUE(data::DbfTable::open(data::table_path(reg.dir.str(), "BAZA"), oo, reg.baza).ok());
      const Card before = reg.card(pozycja);
      DocumentPlace p = reg.place();
      const DocumentInput in = reg.input(pozycja, "2024.05.20");
      OperationRecord op;
      env.fail_at(n, k.lasting);
      Status s;
      switch (k.doc) {
        case Doc::zw: s = register_zw(p, in, five("12000.00", "12000.00", "0", "2500.00", "0"), op); break;
        case Doc::wz: s = register_wz(p, in, op); break;
        case Doc::bo: s = register_bo(p, in, five("4800.00", "4800.00", "0", "4800.00", "0"), op); break;
      }
      const bool injected = env.failed();
      env.fail_at(0);
      if (s.ok()) {
        EXPECT_EQ(reg.history(pozycja).size(), 1u);
        EXPECT_NE(reg.card(pozycja), before);
        went_through = !injected;
        continue;
      }
      EXPECT_TRUE(injected) << s.to_string();
      if (s.detail().starts_with(kMsgCardWriteFailedKept)) {
        // Either outcome of the card's failed write is the refusal the release hands back.
        EXPECT_EQ(s.refusal(), Refusal::card_write_failed);
        EXPECT_TRUE(k.lasting) << s.to_string();
        // The record is in OBROTY, but its journal waits: the history does not show it as done.
        EXPECT_TRUE(card_journal_pending(reg.dir.str(), pozycja));
        EXPECT_TRUE(reg.history(pozycja).empty());
        std::vector<std::string> numbers;
        ASSERT_TRUE(reg.obroty
                        ->scan([&](std::uint32_t, const data::Record& r) {
                          const OperationRecord o = operation_from_record(r);
                          if (o.pozycja == pozycja) numbers.push_back(o.dokument);
                          return Status::Ok();
                        })
                        .ok());
        ASSERT_EQ(numbers.size(), 1u);
        EXPECT_NE(s.detail().find(numbers[0]), std::string::npos);
      }
      // A disk that keeps failing leaves the document's journal: the next start (the tables opened
      // anew) takes the document back whole.
      reg.baza.reset();
      reg.open(reg.baza, "BAZA");
      ASSERT_TRUE(settle_card_journals(*reg.baza, JournalTables{reg.obroty.get(), nullptr}, reg.dir.str()).ok());
      EXPECT_TRUE(card_journals(reg.dir.str()).empty());
      EXPECT_TRUE(reg.history(pozycja).empty()) << s.to_string();
      EXPECT_EQ(reg.card(pozycja), before) << s.to_string();
      if (s.detail() == kMsgCardWriteFailed) {
        EXPECT_EQ(s.refusal(), Refusal::card_write_failed);
        taken_back = true;
      }
    }
    EXPECT_TRUE(went_through);
    EXPECT_EQ(taken_back, !k.lasting);
  }
}

TEST(DocumentRefusals, ACardChangedElsewhereSinceTheScreenOpenedIsRefused) {
  Documents reg;
  const DocumentInput in = reg.input(1, "2024.05.20");
  // Another station's document raised the value after this screen read it.
  std::uint32_t recno = 0;
  ASSERT_TRUE(find_card(*reg.baza, 1, recno).ok());
  CardBinding b(reg.baza->layout());
  ASSERT_TRUE(update_card(*reg.baza, b, recno, [](Card& c) { c.z_w = zl("300.00"); }).ok());
  const Card changed = reg.card(1);
  DocumentPlace p = reg.place();
  OperationRecord op;
  const Status s = register_zw(p, in, five("12000.00", "12000.00", "0", "2500.00", "0"), op);
  EXPECT_EQ(s.cond(), Cond::invalid_argument);
  EXPECT_EQ(s.detail(), kMsgCardChangedMeanwhile);
  EXPECT_EQ(s.refusal(), Refusal::card_changed_meanwhile);
  EXPECT_TRUE(reg.history(1).empty());
  EXPECT_EQ(reg.card(1), changed);
  EXPECT_EQ(reg.counters().enum_zw, 0);
}

// Another station, a process of its own, registers May after this station logged in with May as
// its working month. A document registered here afterwards (its screen opened after the
// registration, so the card shown is the card as it is) is decided on the month the file holds:
// it is refused naming June, with nothing drawn or written, and the station follows June. A ZW
// dated in May must never go into the card's pending change, which now belongs to June.
TEST(DocumentsBesideAnotherStation, AMonthRegisteredElsewhereRefusesTheDocumentNamingIt) {
  IRV_LINUX_ONLY("stanowisko w procesie potomnym z fork()");
#ifndef _WIN32
  struct Case {
    const char* what;
    int pozycja;
    std::function<Status(DocumentPlace&, const DocumentInput&, OperationRecord&)> doc;
  };
  const Case cases[] = {
      {"ZW", 1,
       [](DocumentPlace& p, const DocumentInput& in, OperationRecord& op) {
         return register_zw(p, in, five("12000.00", "12000.00", "0", "2500.00", "0"), op);
       }},
      {"WZ", 1, [](DocumentPlace& p, const DocumentInput& in, OperationRecord& op) { return register_wz(p, in, op); }},
      {"BO", 2,
       [](DocumentPlace& p, const DocumentInput& in, OperationRecord& op) {
         return register_bo(p, in, five("5100.00", "5100.00", "0", "5100.00", "0"), op);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Documents reg;
    int told = 0;
    const MonthListeners::Subscription header = MonthListeners::listen(reg.state.month_listeners, [&] { ++told; });
    OtherStation other(reg.dir.str(), reg.today);
    ASSERT_EQ(other.registers_month(), 0);
    ASSERT_EQ(reg.month_file().mm_miesiac, 6);

    const DocumentInput in = reg.input(c.pozycja, "2024.05.20");
    DocumentPlace p = reg.place();
    OperationRecord op;
    const Status s = c.doc(p, in, op);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.detail(), document_month_moved_message(WorkingMonth{6, 2024, true}));
    EXPECT_NE(s.detail().find("na CZERWIEC 2024 - dokument nie został zarejestrowany"), std::string::npos)
        << s.detail();
    EXPECT_TRUE(reg.history(c.pozycja).empty());
    const ProgramState n = reg.counters();
    EXPECT_EQ(n.enum_zw + n.enum_wz + n.enum_bo, 0);
    EXPECT_EQ(reg.card(c.pozycja), in.shown);
    // The station works on June from now on, and the windows showing the month were told.
    EXPECT_EQ(reg.state.mm_miesiac, 6);
    EXPECT_EQ(reg.state.mm_rok, 2024);
    EXPECT_EQ(told, 1);
  }

  // Registered again, the May-dated ZW is recorded and left off the card, as a ZW dated before
  // the working month is; one dated in June goes into June's pending change.
  Documents reg;
  OtherStation other(reg.dir.str(), reg.today);
  ASSERT_EQ(other.registers_month(), 0);
  DocumentPlace p = reg.place();
  OperationRecord op;
  const FiveAmounts up = five("12000.00", "12000.00", "0", "2500.00", "0");
  ASSERT_FALSE(register_zw(p, reg.input(1, "2024.05.20"), up, op).ok());
  const Card booked = reg.card(1);
  Status s = register_zw(p, reg.input(1, "2024.05.20"), up, op);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_EQ(op.miesiac, 5);
  EXPECT_EQ(reg.card(1).z_w, booked.z_w);
  s = register_zw(p, reg.input(1, "2024.06.03"), five("11000.00", "11000.00", "0", "2500.00", "0"), op);
  ASSERT_TRUE(s.ok()) << s.to_string();
  EXPECT_EQ(reg.card(1).z_w, booked.z_w + zl("1000.00"));
#endif
}

}  // namespace
}  // namespace irv::testing

namespace irv::testing {
namespace {

namespace fs = std::filesystem;

// A station killed after a ZW's card write, before the journal went; another station's card
// window changed the basis of the card (a field the ZW wrote too) before the settling. The
// settling takes the document back where the card still holds what it wrote and leaves, and
// names, the field changed since.
TEST(DocumentJournal, TheSettlingKeepsAFieldAnotherStationChangedSince) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#else
  KilledDocumentFolders f;
  const fs::path &start = f.start, &trial = f.trial;
  Card before;
  {
    std::unique_ptr<data::DbfTable> baza;
    std::uint32_t recno = 0;
    ASSERT_TRUE(data::DbfTable::open(data::table_path(start.string(), "BAZA"), {}, baza).ok());
    ASSERT_TRUE(find_card(*baza, 1, recno).ok());
    ASSERT_TRUE(load_card(*baza, CardBinding(baza->layout()), recno, before).ok());
  }
  ASSERT_TRUE(f.kill_zw(true));
  std::unique_ptr<data::DbfTable> baza;
  ASSERT_TRUE(data::DbfTable::open(data::table_path(trial.string(), "BAZA"), {}, baza).ok());
  std::uint32_t recno = 0;
  ASSERT_TRUE(find_card(*baza, 1, recno).ok());
  Card edited;
  ASSERT_TRUE(load_card(*baza, CardBinding(baza->layout()), recno, edited).ok());
  ASSERT_NE(edited.z_w, before.z_w);
  ASSERT_EQ(edited.podstawa2, "Decyzja nr 7");
  {
    std::unique_ptr<data::DbfTable> window;  // the other station
    ASSERT_TRUE(data::DbfTable::open(data::table_path(trial.string(), "BAZA"), {}, window).ok());
    data::Record r;
    ASSERT_TRUE(window->read(recno, r).ok());
    ASSERT_TRUE(r.set("podstawa2", std::string("Korekta z okna karty")).ok());
    ASSERT_TRUE(window->write(recno, r).ok());
  }
  SettledJournal settled;
  ASSERT_TRUE(settle_card_journal(*baza, JournalTables{}, trial.string(), 1, kQuick, nullptr, &settled).ok());
  EXPECT_TRUE(settled.done);
  EXPECT_EQ(settled.records_deleted, 1);
  EXPECT_EQ(settled.card_kept, std::vector<std::string>{"podstawa2"});
  Card after;
  ASSERT_TRUE(load_card(*baza, CardBinding(baza->layout()), recno, after).ok());
  EXPECT_EQ(after.podstawa2, "Korekta z okna karty");
  Card expected = before;
  expected.podstawa2 = after.podstawa2;
  EXPECT_EQ(after, expected);
  EXPECT_EQ(doc_tables(trial).obroty, doc_tables(start).obroty);
  EXPECT_FALSE(card_journal_pending(trial.string(), 1));
#endif
}

// A ZW killed after its record was appended and before its card's write: until its journal is
// settled, the history a reader shows (the card's list, irvtool history) does not have it.
TEST(DocumentJournal, TheHistoryDoesNotShowADocumentWhoseJournalWaits) {
#ifdef _WIN32
  GTEST_SKIP() << "fork";
#else
  KilledDocumentFolders f;
  const fs::path &start = f.start, &trial = f.trial;
  ASSERT_TRUE(f.kill_zw(false));
  ASSERT_NE(doc_tables(trial).obroty, doc_tables(start).obroty);
  std::unique_ptr<data::DbfTable> obroty;
  data::OpenOptions ro;
  ro.read_only = true;
  ASSERT_TRUE(data::DbfTable::open(data::table_path(trial.string(), "OBROTY"), ro, obroty).ok());
  std::vector<OperationRecord> history;
  ASSERT_TRUE(read_history(*obroty, 1, history).ok());
  EXPECT_TRUE(history.empty());
#endif
}

}  // namespace
}  // namespace irv::testing
