// The journal of the run's writes to the cards: each kind is read back as written, a file that is
// not a whole journal is refused rather than half used, and a journal another station's held cards
// keep from being settled stays until they are free.
#include "valuation/run_journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "support/scripted_prompts.h"
#include "valuation/preparation_journal.h"
#include "valuation/preparation_rebuild.h"

#include "support/temp_dir.h"
#include "valuation/depreciation_run.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

TEST(RunJournal, EachKindReadsBackAsWritten) {
  Card c;
  c.pozycja = 17;
  c.umorz = zl("-12.34");
  c.umorz_nk = zl("0.01");
  c.wartosc_bo = zl("1000000.01");
  c.z_w = zl("5.00");
  for (RunJournalKind kind : {RunJournalKind::booking, RunJournalKind::closing, RunJournalKind::reset}) {
    SCOPED_TRACE(static_cast<int>(kind));
    test::TempDir dir;
    RunJournal none;
    EXPECT_EQ(read_run_journal(dir.str(), none).cond(), Cond::not_found);
    RunJournal j{kind, 2024, 12, true, 4711, {}};
    if (kind != RunJournalKind::reset)
      j.cards = {RunJournalEntry::of(kind, 3, c), RunJournalEntry::of(kind, 9, Card{})};
    ASSERT_TRUE(write_run_journal(dir.str(), j).ok());
    EXPECT_TRUE(run_journal_pending(dir.str()));
    RunJournal back;
    ASSERT_TRUE(read_run_journal(dir.str(), back).ok());
    EXPECT_EQ(back, j);
    if (!back.cards.empty()) {
      Card restored;
      back.cards[0].restore(kind, restored);
      EXPECT_EQ(restored.umorz, c.umorz);
      EXPECT_EQ(restored.umorz_nk, c.umorz_nk);
      // The closing keeps every field it writes; the booking only the write-offs.
      EXPECT_EQ(restored.wartosc_bo, kind == RunJournalKind::closing ? c.wartosc_bo : Money());
      EXPECT_EQ(restored.z_w, kind == RunJournalKind::closing ? c.z_w : Money());
    }
    ASSERT_TRUE(remove_run_journal(dir.str()).ok());
    EXPECT_FALSE(run_journal_pending(dir.str()));
    EXPECT_TRUE(remove_run_journal(dir.str()).ok());  // nothing to remove
  }
}

TEST(RunJournal, DamagedFilesAreRefused) {
  const std::string head = "KELMOR-JRN 1\noperacja rejestracja\nmiesiac 2024 4 1\nodpisy 10\n";
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"foreign header", "KELMOR-PRZ 1\nmiesiac 2024 4\nkoniec 0\n"},
      {"unknown operation", "KELMOR-JRN 1\noperacja naprawa\nmiesiac 2024 4 1\nodpisy 0\nkoniec 0\n"},
      {"month 13", "KELMOR-JRN 1\noperacja zerowanie\nmiesiac 2024 13 1\nodpisy 0\nkoniec 0\n"},
      {"opened flag 2", "KELMOR-JRN 1\noperacja zerowanie\nmiesiac 2024 1 2\nodpisy 0\nkoniec 0\n"},
      {"no count of write-offs", "KELMOR-JRN 1\noperacja zerowanie\nmiesiac 2024 1 1\nkoniec 0\n"},
      {"cut before the end", head + "karta 3 17 100 0\n"},
      {"count differs", head + "karta 3 17 100 0\nkoniec 2\n"},
      {"amount missing", head + "karta 3 17 100\nkoniec 1\n"},
      {"amount too many", head + "karta 3 17 100 0 0\nkoniec 1\n"},
      {"record 0", head + "karta 0 17 100 0\nkoniec 1\n"},
      {"amount beyond a field", head + "karta 3 17 1000000000000000 0\nkoniec 1\n"},
      {"line after the end", head + "koniec 0\nkarta 3 17 100 0\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    std::ofstream(run_journal_path(dir.str()), std::ios::binary) << text;
    RunJournal j;
    j.rok = 1;
    const Status s = read_run_journal(dir.str(), j);
    EXPECT_EQ(s.cond(), Cond::bad_format);
    EXPECT_NE(s.detail().find("uszkodzony"), std::string::npos) << s.detail();
    EXPECT_EQ(j.rok, 1);  // untouched
  }
}

// A booking cut short while another station holds a card: nothing is taken back until the card is
// free, and the month is not run meanwhile.
TEST(RunJournal, ABookingCutShortWaitsForHeldCardsAndIsThenTakenBack) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "10.00");
  reg.add_card(accepted_card(1, "2023.06.15", "1200.00"));
  reg.add_card(accepted_card(2, "2023.06.15", "2400.00"));
  ProgramState s = reg.started_at(2024, 3, true);
  RunTables t = reg.tables();
  // What a station that died after booking card 1 and appending its write-off left.
  Card one = reg.card(1);
  RunJournal j{RunJournalKind::booking, 2024, 3, true, 0, {RunJournalEntry::of(RunJournalKind::booking, 1, one)}};
  ASSERT_TRUE(write_run_journal(reg.dir.str(), j).ok());
  {
    CardBinding b(reg.baza->layout());
    ASSERT_TRUE(update_card(*reg.baza, b, 1, [](Card& c) { c.umorz = zl("10.00"); }).ok());
    OdpisRecord o;
    o.pozycja = 1;
    o.rok = 2024;
    o.miesiac = 3;
    o.kwota = zl("10.00");
    ASSERT_TRUE(append_odpis(*reg.odpisy, o).ok());
  }
  std::unique_ptr<data::DbfTable> other;
  reg.open(other, "BAZA");
  ASSERT_TRUE(other->lock_record(2).ok());
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(settle_run(t, claim, reg.dir.str(), s, rep, LockRetry{1, 0}).ok());
  EXPECT_EQ(rep.outcome, RunReport::Outcome::cards_busy);
  EXPECT_EQ(rep.busy, std::vector<int>{2});
  EXPECT_TRUE(run_journal_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(1).umorz, zl("10.00"));
  DkList list;
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(rep.outcome, RunReport::Outcome::wrong_state);  // not while the journal waits

  other->unlock_record(2);
  ASSERT_TRUE(settle_run(t, claim, reg.dir.str(), s, rep).ok());
  EXPECT_EQ(rep.outcome, RunReport::Outcome::done);
  EXPECT_NE(rep.message.find("wycofana"), std::string::npos) << rep.message;
  EXPECT_FALSE(run_journal_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(1).umorz, Money());
  std::uint32_t live = 0;
  ASSERT_TRUE(reg.odpisy->live_count(live).ok());
  EXPECT_EQ(live, 0u);
  EXPECT_EQ(reg.month_file().mm_miesiac, 3);
  // The month is then registered once, whole.
  ASSERT_TRUE(compute_on_tables(t, s, list).ok());
  ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), s, list, Date::ymd(2024, 4, 2), rep).ok());
  EXPECT_EQ(rep.outcome, RunReport::Outcome::done);
  EXPECT_EQ(rep.booked, 2);
  EXPECT_EQ(reg.card(1).umorz, zl("10.00"));
}

}  // namespace
}  // namespace irv::testing

namespace irv::testing {
namespace {

const LockRetry kQuick{2, 5};

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Five cards at 10 % a year (10.00 zł a month each), February 2024 registered, March to be: cards
// 1 and 3 with value changes of April, card 2 with an opening-balance correction of April.
struct FiveCards : RegisterFixture {
  FiveCards() {
    add_class("491-0000-00", "10.00");
    for (int p = 1; p <= 5; ++p) add_card(accepted_card(p, "2023.06.15", "1200.00"));
    append_document(*obroty, 1, "ZW", 2024, 4, "120.00");
    append_document(*obroty, 3, "ZW", 2024, 4, "60.00");
    append_document(*obroty, 2, "BO", 2024, 4, "0", "30.00");
    ProgramState feb = started_at(2024, 2, true);
    EXPECT_TRUE(registered(feb, Date::ymd(2024, 3, 2)).ok());
    march = month_file();
    fix_period_dates(march);
  }

  Status registered(ProgramState& st, Date today, RunReport* out = nullptr) {
    RunTables t = tables();
    RunClaim claim;
    Status s = claim.acquire(dir.str());
    RunReport rep;
    if (s.ok()) s = settle_run(t, claim, dir.str(), st, rep, kQuick);
    DkList list;
    if (s.ok()) s = compute_on_tables(t, st, list);
    if (s.ok()) s = register_on_tables(t, claim, dir.str(), st, list, today, rep, kQuick);
    if (s.ok() && rep.outcome != RunReport::Outcome::done) s = Status::Error(Cond::invalid_argument, rep.message);
    if (out) *out = rep;
    return s;
  }

  void book_by_hand(int p, const char* umorz) {
    std::uint32_t recno = 0;
    ASSERT_TRUE(find_card(*baza, p, recno).ok());
    ASSERT_TRUE(update_card(*baza, CardBinding(baza->layout()), recno, [&](Card& c) { c.umorz += zl(umorz); }).ok());
  }
  void record_by_hand(int p, const char* kwota) {
    OdpisRecord o;
    o.pozycja = p;
    o.rok = 2024;
    o.miesiac = 3;
    o.kwota = zl(kwota);
    ASSERT_TRUE(append_odpis(*odpisy, o).ok());
  }
  // The cards as a registration of March nobody interrupted leaves them.
  static std::map<int, Card> registered_once() {
    FiveCards reg;
    std::map<int, Card> out;
    EXPECT_TRUE(reg.registered(reg.march, Date::ymd(2024, 4, 2)).ok());
    for (int p = 1; p <= 5; ++p) out[p] = reg.card(p);
    return out;
  }

  // What a registration of March cut short leaves: its journals written (the booking's and the
  // preparation's for April), the cards of `written` as `clean` (an uninterrupted registration)
  // left them, and March's write-off records of the cards of `recorded`.
  void cut_short(std::map<int, Card>& clean, const std::set<int>& written, const std::set<int>& recorded) {
    RunJournal jrn{RunJournalKind::booking, 2024, 3, true, 0, {}};
    ASSERT_TRUE(odpisy->raw_count(jrn.odpisy_records).ok());
    PreparationJournal prz{2024, 4, {}};
    for (int p = 1; p <= 5; ++p) {
      const Card c = card(p);
      jrn.cards.push_back(RunJournalEntry::of(RunJournalKind::booking, static_cast<std::uint32_t>(p), c));
      if (!(PreparationEntry::of(0, c).before == PreparationEntry::of(0, clean[p]).before))
        prz.cards.push_back(PreparationEntry::of(static_cast<std::uint32_t>(p), c));
    }
    ASSERT_FALSE(prz.cards.empty());
    ASSERT_TRUE(write_run_journal(dir.str(), jrn).ok());
    ASSERT_TRUE(write_preparation(dir.str(), prz).ok());
    CardBinding b(baza->layout());
    for (int p : written)
      ASSERT_TRUE(update_card(*baza, b, static_cast<std::uint32_t>(p), [&](Card& c) {
                    for (const CardMoneyField& f : kCardMoneyFields) c.*f.member = clean[p].*f.member;
                  }).ok());
    for (int p : recorded) record_by_hand(p, "10.00");
  }

  // The March write-offs of card p.
  std::vector<Money> march_records(int p) {
    std::vector<std::pair<std::uint32_t, OdpisRecord>> month;
    EXPECT_TRUE(read_month_odpisy(*odpisy, 2024, 3, month).ok());
    std::vector<Money> out;
    for (const auto& [recno, o] : month)
      if (o.pozycja == p) out.push_back(o.kwota);
    return out;
  }

  ProgramState march;
};

// A registration whose journal is gone (removed by hand, lost) left some cards booked without
// their write-off records and some records without their cards booked: the next registration
// tells each card by its values and records and books every card once.
TEST(RunJournal, WithoutItsJournalEachCardIsBookedAsItsValuesAndRecordsSay) {
  FiveCards reg;
  reg.book_by_hand(1, "10.00");  // booked, its record written
  reg.record_by_hand(1, "10.00");
  reg.book_by_hand(2, "10.00");    // booked, its record lost
  reg.record_by_hand(3, "10.00");  // its record written, the card not
  reg.book_by_hand(5, "10.01");    // a record, and a card that fits neither with it nor without
  reg.record_by_hand(5, "10.00");
  RunReport rep;
  ASSERT_TRUE(reg.registered(reg.march, Date::ymd(2024, 4, 2), &rep).ok());
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(reg.card(p).umorz, zl("20.00"));
    EXPECT_EQ(reg.march_records(p), std::vector<Money>{zl("10.00")});
  }
  EXPECT_EQ(rep.already_booked, 2);
  EXPECT_EQ(reg.card(5).umorz, zl("20.01"));
  EXPECT_EQ(reg.march_records(5), std::vector<Money>{zl("10.00")});
  EXPECT_EQ(rep.unclear, std::vector<int>{5});
  EXPECT_NE(rep.message.find("pozycjach: 5 nie zaksięgowano"), std::string::npos) << rep.message;
  EXPECT_EQ(reg.month_file().mm_miesiac, 4);
}

TEST(RunJournal, MonthBookingComparesTheCardWithItsRecordsOfTheYear) {
  const WriteOffSums feb{zl("10.00"), zl("1.00")}, march{zl("10.00"), zl("1.00")};
  struct Case {
    const char* umorz;
    const char* umorz_nk;
    WriteOffSums month;
    MonthBooking expected;
  } cases[] = {
      {"10.00", "1.00", march, MonthBooking::not_booked},
      {"20.00", "2.00", march, MonthBooking::booked},
      {"20.00", "1.00", march, MonthBooking::unclear},  // the non-cost part not booked with it
      {"30.00", "3.00", march, MonthBooking::unclear},
      {"10.00", "1.00", WriteOffSums{}, MonthBooking::not_booked},
      {"20.00", "2.00", WriteOffSums{}, MonthBooking::unclear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.umorz) + " " + c.umorz_nk);
    Card card;
    card.umorz = zl(c.umorz);
    card.umorz_nk = zl(c.umorz_nk);
    EXPECT_EQ(month_booking(card, feb, c.month), c.expected);
  }
}

}  // namespace
}  // namespace irv::testing

namespace irv::testing {
namespace {

// A registration of March cut short with its journal damaged afterwards: whichever cards it had
// written (booked and prepared for April in one write) and whichever write-off records it had
// appended, the journal is found, its way out removes it, and March registered again leaves the
// cards and write-offs of a registration nobody interrupted.
TEST(RunJournal, ADamagedBookingJournalHasAWayOutAndTheMonthThenBooksEveryCardOnce) {
  std::map<int, Card> clean = FiveCards::registered_once();
  EXPECT_EQ(clean[1].z_w, zl("120.00"));  // April's change pending
  const std::pair<const char*, std::string> damage[] = {
      {"cut", "KELMOR-JRN 1\noperacja rejestracja\nmiesiac 2024 3 1\nodpisy 5\nkarta 1 1 1000 0\n"},
      {"garbage", std::string("\x00\xff\x13 NALICZ ?\x1a", 12)},
  };
  const std::set<int> subsets[] = {{}, {1, 2}, {1, 2, 3, 4, 5}};
  for (const auto& [how, text] : damage)
    for (const std::set<int>& written : subsets)
      for (const std::set<int>& recorded : subsets) {
        SCOPED_TRACE(std::string(how) + ", cards written " + std::to_string(written.size()) + ", records " +
                     std::to_string(recorded.size()));
        FiveCards reg;
        reg.cut_short(clean, written, recorded);
        write_text_file(run_journal_path(reg.dir.str()), text);

        RunTables t = reg.tables();
        RunClaim claim;
        ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
        ProgramState st = reg.march;
        RunReport rep;
        EXPECT_EQ(settle_run(t, claim, reg.dir.str(), st, rep, kQuick).cond(), Cond::bad_format);
        EXPECT_EQ(check_run_journal(reg.dir.str()).state, RunJournalCheck::State::damaged);
        ASSERT_TRUE(settle_damaged_run_journal(t, claim, reg.dir.str(), rep, kQuick).ok());
        EXPECT_EQ(rep.outcome, RunReport::Outcome::done) << rep.message;
        EXPECT_NE(rep.message.find("Zarejestruj miesiąc MARZEC 2024 ponownie"), std::string::npos) << rep.message;
        EXPECT_FALSE(run_journal_pending(reg.dir.str()));
        EXPECT_FALSE(preparation_pending(reg.dir.str()));
        claim.release();

        ASSERT_TRUE(reg.registered(st, Date::ymd(2024, 4, 2)).ok());
        for (int p = 1; p <= 5; ++p) {
          SCOPED_TRACE(p);
          const Card got = reg.card(p);
          EXPECT_EQ(changed_money_fields(clean[p], got), std::set<std::string>{});
          EXPECT_EQ(reg.march_records(p), std::vector<Money>{zl("10.00")});
        }
        EXPECT_EQ(reg.month_file().mm_miesiac, 4);
      }
}

// The way out is asked first (No by default) and No leaves the journal; a reset cut short with its
// journal damaged is run again from the January it had reached.
TEST(RunJournal, TheWayOutAsksFirstAndADamagedResetIsRunAgain) {
  FiveCards reg;
  write_text_file(run_journal_path(reg.dir.str()), "KELMOR-JRN 1\noperacja zerowanie\nmiesiac 20");
  {
    test::ScriptedPrompts prompts;
    prompts.answer({false});
    EXPECT_EQ(offer_run_journal_way_out(reg.dir.str(), prompts, true), PreparationOutcome::declined);
    ASSERT_EQ(prompts.questions().size(), 1u);
    EXPECT_FALSE(prompts.questions()[0].default_yes);
    EXPECT_EQ(prompts.questions()[0].title, kTitleRunJournalDamaged);
    EXPECT_EQ(prompts.last_message().text, kMsgRunJournalLeftDamaged);
    EXPECT_TRUE(run_journal_pending(reg.dir.str()));
  }
  {
    // MIESIAC.MEM still at March: the reset had written nothing.
    test::ScriptedPrompts prompts;
    EXPECT_EQ(offer_run_journal_way_out(reg.dir.str(), prompts, false), PreparationOutcome::rebuilt);
    EXPECT_NE(prompts.last_message().text.find(kMsgDamagedResetNeverBegun), std::string::npos);
    EXPECT_FALSE(run_journal_pending(reg.dir.str()));
    EXPECT_EQ(reg.card(1).umorz, zl("10.00"));
  }
  {
    // MIESIAC.MEM at January: the reset is run again, whole.
    reg.started_at(2024, 1, true);
    write_text_file(run_journal_path(reg.dir.str()), "KELMOR-JRN 1\noperacja zerowanie\n");
    test::ScriptedPrompts prompts;
    EXPECT_EQ(offer_run_journal_way_out(reg.dir.str(), prompts, false), PreparationOutcome::rebuilt);
    EXPECT_FALSE(run_journal_pending(reg.dir.str()));
    EXPECT_EQ(reg.card(1).umorz, Money());
    EXPECT_TRUE(reg.march_records(1).empty());
    std::uint32_t live = 1;
    ASSERT_TRUE(reg.odpisy->live_count(live).ok());
    EXPECT_EQ(live, 0u);
  }
  {
    // A closing cut short before the year opened cannot be told from the cards: refused, named.
    reg.started_at(2024, 1, false);
    write_text_file(run_journal_path(reg.dir.str()), "KELMOR-JRN 1\noperacja zamkniecie\nmiesiac");
    test::ScriptedPrompts prompts;
    EXPECT_EQ(offer_run_journal_way_out(reg.dir.str(), prompts, false), PreparationOutcome::failed);
    EXPECT_EQ(prompts.last_message().text, kMsgDamagedJournalUnknown);
    EXPECT_TRUE(run_journal_pending(reg.dir.str()));
  }
}

}  // namespace
}  // namespace irv::testing

namespace irv::testing {
namespace {

// A damaged NALICZ.PRZ beside a sound NALICZ.JRN of a registration cut short before its month
// moved: the booking is taken back from its journal and the preparation from the documents of the
// two months; March then registers into the cards of a registration nobody interrupted.
TEST(RunJournal, ADamagedPreparationBesideASoundBookingJournalIsTakenBackFromTheDocuments) {
  std::map<int, Card> clean = FiveCards::registered_once();
  const std::set<int> subsets[] = {{}, {1, 2}, {1, 2, 3, 4, 5}};
  for (const std::set<int>& written : subsets) {
    SCOPED_TRACE("cards written " + std::to_string(written.size()));
    FiveCards reg;
    reg.cut_short(clean, written, written);
    write_text_file(preparation_path(reg.dir.str()), "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 1 1 0");
    RunTables t = reg.tables();
    ProgramState st = reg.march;
    {
      RunClaim claim;
      ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
      RunReport rep;
      ASSERT_TRUE(settle_run(t, claim, reg.dir.str(), st, rep, kQuick).ok());
      EXPECT_EQ(rep.outcome, RunReport::Outcome::done) << rep.message;
      EXPECT_NE(rep.message.find("Uszkodzony plik NALICZ.PRZ usunięto"), std::string::npos) << rep.message;
      EXPECT_FALSE(run_journal_pending(reg.dir.str()));
      EXPECT_FALSE(preparation_pending(reg.dir.str()));
    }
    ASSERT_TRUE(reg.registered(st, Date::ymd(2024, 4, 2)).ok());
    for (int p = 1; p <= 5; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(changed_money_fields(clean[p], reg.card(p)), std::set<std::string>{});
      EXPECT_EQ(reg.march_records(p), std::vector<Money>{zl("10.00")});
    }
  }
}

}  // namespace
}  // namespace irv::testing
