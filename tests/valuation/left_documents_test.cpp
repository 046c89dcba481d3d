// The way out of a damaged document journal as the program's structure verification offers it:
// a question naming the file, what is wrong and what the way out does; No leaves the file, Yes
// takes the way out. A card another station holds refuses it, the file left.
#include "valuation/left_documents.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scripted_prompts.h"
#include "valuation/register_fixture.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

TEST(LeftDocuments, TheVerificationAsksBeforeTheWayOutOfADamagedJournal) {
  RegisterFixture reg;
  reg.add_class("491-0000-00", "12.00");
  const std::uint32_t recno = reg.add_card(accepted_card(1, "2023.01.10", "900.00"));
  const std::string d = reg.dir.str();
  std::ofstream(card_journal_path(d, 1)) << "KELMOR-DOK 1\npozycja 1\n";
  ASSERT_EQ(check_card_journals(d).size(), 1u);
  // Nothing to settle by itself: the start leaves it and says where to go.
  const LeftDocuments left = settle_left_documents(d);
  ASSERT_EQ(left.damaged.size(), 1u);
  EXPECT_NE(left_documents_text(left).find("Plik DOK000001.JRN"), std::string::npos) << left_documents_text(left);
  EXPECT_TRUE(card_journal_pending(d, 1));

  {
    test::ScriptedPrompts prompts;
    prompts.answer({false});
    EXPECT_FALSE(offer_card_journal_way_out(d, prompts, true));
    ASSERT_EQ(prompts.questions().size(), 1u);
    EXPECT_NE(prompts.questions()[0].text.find("Plik DOK000001.JRN"), std::string::npos);
    EXPECT_NE(prompts.questions()[0].text.find("karty poz. 1"), std::string::npos);
    EXPECT_FALSE(prompts.questions()[0].default_yes);
    EXPECT_TRUE(card_journal_pending(d, 1));
  }
  {
    // The card held by another station (its own table handle): refused, the file stays.
    std::unique_ptr<data::DbfTable> other;
    ASSERT_TRUE(data::DbfTable::open(data::table_path(d, "BAZA"), {}, other).ok());
    ASSERT_TRUE(other->lock_record(recno).ok());
    test::ScriptedPrompts prompts;
    prompts.answer({true});
    EXPECT_FALSE(offer_card_journal_way_out(d, prompts, true));
    EXPECT_TRUE(card_journal_pending(d, 1));
    ASSERT_FALSE(prompts.messages().empty());
    EXPECT_NE(prompts.messages().back().text.find("innym stanowisku"), std::string::npos)
        << prompts.messages().back().text;
  }
  test::ScriptedPrompts prompts;
  prompts.answer({true});
  EXPECT_TRUE(offer_card_journal_way_out(d, prompts, true));
  EXPECT_FALSE(card_journal_pending(d, 1));
  EXPECT_TRUE(check_card_journals(d).empty());
}

}  // namespace
}  // namespace irv::testing
