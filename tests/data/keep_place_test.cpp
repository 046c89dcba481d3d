// The guard that keeps a table's place: order, direction, current record or the end, and the
// current slot come back after a look through another order, and a record that vanished
// meanwhile leaves the table past its end without a failure shown to the user.
#include "data/keep_place.h"

#include <gtest/gtest.h>

#include "data/database.h"
#include "data/schema.h"
#include "station.h"
#include "support/temp_dir.h"

namespace irv::data {
namespace {

class KeepPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(create_database(dir.str()).ok());
    ASSERT_TRUE(s.access.open_all());
    ASSERT_GE(s.access.reccount(krst::kAlias), 3u);
  }
  // Looks through KRST in record order from the top, as a look-up in another order does.
  void wander() {
    ASSERT_TRUE(s.access.select(krst::kAlias));
    ASSERT_TRUE(s.access.set_order(0, krst::kAlias));
    ASSERT_TRUE(s.access.go_top(krst::kAlias));
  }
  test::TempDir dir;
  Station s{dir.str()};
};

TEST_F(KeepPlaceTest, OrderRecordAndSlotComeBack) {
  ASSERT_TRUE(s.access.set_order(1, krst::kAlias));
  ASSERT_TRUE(s.access.go(3, krst::kAlias));
  ASSERT_TRUE(s.access.select(baza::kAlias));
  const int slot = s.access.current_slot();
  {
    KeepPlace keep(s.access, krst::kAlias);
    wander();
    EXPECT_EQ(s.access.recno(krst::kAlias), 1u);
  }
  EXPECT_EQ(s.access.order(krst::kAlias), 1);
  EXPECT_EQ(s.access.recno(krst::kAlias), 3u);
  EXPECT_FALSE(s.access.eof(krst::kAlias));
  EXPECT_EQ(s.access.current_slot(), slot);
  EXPECT_TRUE(s.prompts.messages().empty());
}

TEST_F(KeepPlaceTest, StandingPastTheEndStaysThere) {
  ASSERT_TRUE(s.access.go_bottom(krst::kAlias));
  ASSERT_TRUE(s.access.skip(1, krst::kAlias));
  ASSERT_TRUE(s.access.eof(krst::kAlias));
  {
    KeepPlace keep(s.access, krst::kAlias);
    wander();
  }
  EXPECT_TRUE(s.access.eof(krst::kAlias));
  EXPECT_EQ(s.access.order(krst::kAlias), 1);
}

TEST_F(KeepPlaceTest, ARecordDeletedMeanwhileLeavesThePlacePastTheEndWithoutAMessage) {
  ASSERT_TRUE(s.access.go(2, krst::kAlias));
  {
    KeepPlace keep(s.access, krst::kAlias);
    wander();
    ASSERT_TRUE(s.access.delete_record(2, krst::kAlias));
  }
  EXPECT_TRUE(s.access.eof(krst::kAlias));
  EXPECT_EQ(s.access.order(krst::kAlias), 1);
  EXPECT_TRUE(s.prompts.messages().empty());
}

TEST_F(KeepPlaceTest, OnTheTableItselfTheDirectionComesBackToo) {
  DbfTable* t = s.access.table(krst::kAlias);
  ASSERT_TRUE(t->set_order(1).ok());
  ASSERT_TRUE(t->go(2).ok());
  t->set_descending(true);
  {
    KeepPlace keep(t);
    t->set_descending(false);
    ASSERT_TRUE(t->set_order(0).ok());
    ASSERT_TRUE(t->go_top().ok());
  }
  EXPECT_TRUE(t->descending());
  EXPECT_EQ(t->order(), 1);
  EXPECT_EQ(t->recno(), 2u);
  KeepPlace nothing(nullptr);  // a table not open keeps nothing
}

}  // namespace
}  // namespace irv::data
