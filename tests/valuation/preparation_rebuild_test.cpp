// A damaged preparation journal: found, and rebuilt into the very cards a registration that was
// never interrupted leaves, whichever cards the interrupted one had prepared; after it the month
// runs again.
#include "valuation/preparation_rebuild.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "support/scripted_prompts.h"
#include "valuation/preparation_journal.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

using Outcome = RunReport::Outcome;
const LockRetry kQuick{2, 5};

// Three cards in March 2024: card 1 with a value change of March pending and one of April in
// the history, card 2 with an opening-balance correction of April, card 3 with a change of March
// pending and nothing in April; a change of May that April's preparation leaves alone.
struct March : RegisterFixture {
  March() {
    add_class("491-0000-00", "10.00");
    for (int p : {1, 2, 3}) add_card(accepted_card(p, "2024.01.15", "1200.00"));
    append_document(*obroty, 1, "ZW", 2024, 3, "50.00");
    append_document(*obroty, 3, "ZW", 2024, 3, "70.00");
    append_document(*obroty, 1, "ZW", 2024, 4, "120.00");
    append_document(*obroty, 2, "BO", 2024, 4, "0", "30.00");
    append_document(*obroty, 1, "ZW", 2024, 5, "999.00");
    CardBinding b(baza->layout());
    EXPECT_TRUE(update_card(*baza, b, 1, [](Card& c) { c.z_w = c.z_w_pd = zl("50.00"); }).ok());
    EXPECT_TRUE(update_card(*baza, b, 3, [](Card& c) { c.z_w = c.z_w_pd = zl("70.00"); }).ok());
    march = started_at(2024, 3, true);
  }

  // The fields the preparation writes, card by card.
  std::map<int, std::array<Money, kPreparedFields.size()>> prepared_fields() {
    std::map<int, std::array<Money, kPreparedFields.size()>> out;
    for (int p : {1, 2, 3}) out[p] = PreparationEntry::of(0, card(p)).before;
    return out;
  }

  // What a registration of March leaves when its station dies while preparing the cards for
  // April: the journal written, MIESIAC.MEM at April, the cards of `done` prepared, the others not.
  void interrupted(const std::set<int>& done) {
    PreparationJournal j{2024, 4, {}};
    for (int p : {1, 2, 3}) j.cards.push_back(PreparationEntry::of(static_cast<std::uint32_t>(p), card(p)));
    ASSERT_TRUE(write_preparation(dir.str(), j).ok());
    started_at(2024, 4, true);
    std::map<int, std::vector<ObrotRecord>> docs;
    ASSERT_TRUE(read_month_obroty(*obroty, 2024, 4, docs).ok());
    CardBinding b(baza->layout());
    for (int p : done)
      ASSERT_TRUE(update_card(*baza, b, static_cast<std::uint32_t>(p), [&](Card& c) {
                    prepare_card_for_month(c, docs[p], 2024, 4);
                  }).ok());
  }

  ProgramState march;
};

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Ways a journal gets damaged: cut in the middle, overwritten with garbage, and well formed with
// an amount no card field can hold.
const std::pair<const char*, std::function<void(const std::string&)>> kDamage[] = {
    {"cut", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); }},
    {"garbage", [](const std::string& p) { write_text(p, std::string("\x00\xff\x13 NALICZ ?\x1a", 12)); }},
    {"absurd amount",
     [](const std::string& p) {
       write_text(p,
                  "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 1 1 0 0 0 0 0 92233720368547758 0 0 0 0 0 0 0 0 0 0\n"
                  "koniec 1\n");
     }},
};

TEST(PreparationRebuild, DamagedJournalIsFoundAndRebuiltIntoTheCardsOfAnUninterruptedRegistration) {
  // The cards as a registration of March that nobody interrupted leaves them.
  std::map<int, std::array<Money, kPreparedFields.size()>> clean;
  {
    March reg;
    RunTables t = reg.tables();
    DkList list;
    ASSERT_TRUE(compute_on_tables(t, reg.march, list).ok());
    RunClaim claim;
    ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
    RunReport rep;
    ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), reg.march, list, Date::ymd(2024, 4, 2), rep, kQuick).ok());
    ASSERT_EQ(rep.outcome, Outcome::done);
    clean = reg.prepared_fields();
    EXPECT_EQ(reg.card(1).z_wartosc, zl("50.00"));  // March's change folded into the year
    EXPECT_EQ(reg.card(1).z_w, zl("120.00"));       // April's pending
  }
  const std::set<int> prepared_before_the_cut[] = {{}, {1}, {1, 3}, {1, 2, 3}};
  for (const auto& [damage, spoil] : kDamage) {
    for (const std::set<int>& done : prepared_before_the_cut) {
      SCOPED_TRACE(std::string(damage) + ", cards prepared: " + std::to_string(done.size()));
      March reg;
      reg.interrupted(done);
      spoil(preparation_path(reg.dir.str()));

      const PreparationCheck check = check_preparation(reg.dir.str());
      ASSERT_EQ(check.state, PreparationCheck::State::damaged);
      EXPECT_FALSE(check.why.empty());
      EXPECT_EQ(check.why.find("uszkodzony"), std::string::npos) << check.why;  // said once, by the question
      // Blocked until the way out: the journal cannot be finished.
      RunTables t = reg.tables();
      RunClaim claim;
      ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
      RunReport rep;
      EXPECT_EQ(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).cond(), Cond::bad_format);

      ASSERT_TRUE(rebuild_preparation(t, claim, reg.dir.str(), rep).ok());
      EXPECT_EQ(rep.outcome, Outcome::done);
      EXPECT_EQ(rep.cards_written, static_cast<int>(3 - done.size()));
      EXPECT_TRUE(rep.busy.empty());
      EXPECT_FALSE(preparation_pending(reg.dir.str()));
      EXPECT_EQ(reg.prepared_fields(), clean);
      // Once more changes nothing: every card is prepared now.
      ASSERT_TRUE(rebuild_preparation(t, claim, reg.dir.str(), rep).ok());
      EXPECT_EQ(rep.cards_written, 0);
      EXPECT_EQ(reg.prepared_fields(), clean);

      // The month runs again: April computed and registered.
      ProgramState april = reg.month_file();
      fix_period_dates(april);
      ASSERT_TRUE(finish_preparation(t, claim, reg.dir.str(), rep, kQuick).ok());
      DkList list;
      ASSERT_TRUE(compute_on_tables(t, april, list).ok());
      ASSERT_TRUE(register_on_tables(t, claim, reg.dir.str(), april, list, Date::ymd(2024, 5, 2), rep, kQuick).ok());
      EXPECT_EQ(rep.outcome, Outcome::done) << rep.message;
      EXPECT_EQ(reg.month_file().mm_miesiac, 5);
    }
  }
}

TEST(PreparationRebuild, ACardThatCannotBeToldApartIsNamed) {
  // Card 3 had 70.00 pending in March and has another 70.00 dated in April: prepared or not, its
  // pending change looks the same.
  March reg;
  append_document(*reg.obroty, 3, "ZW", 2024, 4, "70.00");
  reg.interrupted({1, 2});
  write_text(preparation_path(reg.dir.str()), "KELMOR-PRZ 1\n");
  RunTables t = reg.tables();
  RunClaim claim;
  ASSERT_TRUE(claim.acquire(reg.dir.str()).ok());
  RunReport rep;
  ASSERT_TRUE(rebuild_preparation(t, claim, reg.dir.str(), rep).ok());
  EXPECT_EQ(rep.busy, std::vector<int>{3});
  EXPECT_NE(rep.message.find("Sprawdź karty o pozycjach: 3 "), std::string::npos) << rep.message;
  EXPECT_EQ(reg.card(3).z_w, zl("70.00"));
}

TEST(PreparationRebuild, TheWayOutAsksFirstAndNoLeavesTheJournal) {
  March reg;
  reg.interrupted({});
  write_text(preparation_path(reg.dir.str()), "KELMOR-PRZ 1\nmiesiac 2024 4\n");
  {
    test::ScriptedPrompts prompts;
    prompts.answer({false});
    EXPECT_EQ(offer_preparation_rebuild(reg.dir.str(), prompts, true), PreparationOutcome::declined);
    ASSERT_EQ(prompts.questions().size(), 1u);
    EXPECT_FALSE(prompts.questions()[0].default_yes);
    EXPECT_EQ(prompts.questions()[0].title, kTitlePreparationDamaged);
    EXPECT_NE(prompts.questions()[0].text.find("KWIECIEŃ 2024"), std::string::npos) << prompts.questions()[0].text;
    EXPECT_EQ(prompts.last_message().text, kMsgPreparationLeftDamaged);
    EXPECT_TRUE(preparation_pending(reg.dir.str()));
    EXPECT_EQ(reg.card(2).umorz_bk, Money());
  }
  {
    // Another station holds a card: nothing changes, the journal stays.
    std::unique_ptr<data::DbfTable> other;
    ASSERT_TRUE(data::DbfTable::open(data::table_path(reg.dir.str(), "BAZA"), data::OpenOptions{}, other).ok());
    ASSERT_TRUE(other->lock_record(2).ok());
    test::ScriptedPrompts prompts;
    EXPECT_EQ(offer_preparation_rebuild(reg.dir.str(), prompts, false), PreparationOutcome::failed);
    EXPECT_TRUE(preparation_pending(reg.dir.str()));
    EXPECT_EQ(reg.card(2).umorz_bk, Money());
  }
  test::ScriptedPrompts prompts;
  prompts.answer({true});
  EXPECT_EQ(offer_preparation_rebuild(reg.dir.str(), prompts, true), PreparationOutcome::rebuilt);
  EXPECT_EQ(prompts.last_message().title, kTitleDone);
  EXPECT_FALSE(preparation_pending(reg.dir.str()));
  EXPECT_EQ(reg.card(2).umorz_bk, zl("30.00"));
  EXPECT_EQ(reg.card(1).z_wartosc, zl("50.00"));
  // Nothing left to do.
  EXPECT_EQ(offer_preparation_rebuild(reg.dir.str(), prompts, true), PreparationOutcome::none);
}

}  // namespace
}  // namespace irv::testing
