// The journal of the preparation for a new month: what is written is read back whole, and a file
// that is not a whole journal is refused rather than half used.
#include "valuation/preparation_journal.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "valuation/valuation_scenario.h"

namespace irv::testing {
namespace {

TEST(PreparationJournal, RoundTripAndRemoval) {
  test::TempDir dir;
  PreparationJournal none;
  // A missing journal is told apart from a damaged one: not_found here, bad_format in the test
  // below.
  EXPECT_EQ(read_preparation(dir.str(), none).cond(), Cond::not_found);
  EXPECT_FALSE(preparation_pending(dir.str()));

  Card c;
  c.pozycja = 17;
  // A negative amount, one above a million and a single grosz: sign and last digit must survive
  // the text form.
  c.z_w = zl("-12.34");
  c.z_wartosc = zl("1000000.01");
  c.umorz_bknk = zl("0.01");
  // The second entry comes from an empty card, so a line of nothing but zeros is a valid one too.
  PreparationJournal j{2025, 1, {PreparationEntry::of(3, c), PreparationEntry::of(9, Card{})}};
  ASSERT_TRUE(write_preparation(dir.str(), j).ok());
  EXPECT_TRUE(preparation_pending(dir.str()));
  PreparationJournal back;
  ASSERT_TRUE(read_preparation(dir.str(), back).ok());
  EXPECT_EQ(back, j);
  Card restored;
  back.cards[0].restore(restored);
  EXPECT_EQ(restored.z_w, c.z_w);
  EXPECT_EQ(restored.z_wartosc, c.z_wartosc);
  EXPECT_EQ(restored.umorz_bknk, c.umorz_bknk);

  // Written over the journal of two cards and read into an object that still holds them: both the
  // file and the object must be replaced, not added to.
  ASSERT_TRUE(write_preparation(dir.str(), PreparationJournal{2025, 1, {}}).ok());
  ASSERT_TRUE(read_preparation(dir.str(), back).ok());
  EXPECT_TRUE(back.cards.empty());
  ASSERT_TRUE(remove_preparation(dir.str()).ok());
  EXPECT_FALSE(preparation_pending(dir.str()));
  EXPECT_TRUE(remove_preparation(dir.str()).ok());  // nothing to remove
}

TEST(PreparationJournal, DamagedFilesAreRefused) {
  // Record 3, position 17, then sixteen amounts in grosze. The cases below spoil this line or what
  // surrounds it.
  const std::string card = "karta 3 17 0 0 0 0 0 5 5 0 0 0 0 0 0 0 0 0\n";
  // The number near the 64-bit end still fits a 64-bit integer, so a parser that looks only for
  // overflow would let it through; the refusal has to come from a limit on the amount itself.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"foreign header", "KELMOR-MEM 1 MIESIAC\n"},
      {"no month", "KELMOR-PRZ 1\n"},
      {"month 13", "KELMOR-PRZ 1\nmiesiac 2024 13\nkoniec 0\n"},
      {"cut before the end", "KELMOR-PRZ 1\nmiesiac 2024 4\n" + card},
      {"count differs", "KELMOR-PRZ 1\nmiesiac 2024 4\n" + card + "koniec 2\n"},
      {"amount missing", "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 3 17 0 0\nkoniec 1\n"},
      {"amount not a number", "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 3 17 0 0 0 0 0 x 5 0 0 0 0 0 0 0 0 0\nkoniec 1\n"},
      {"record 0", "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 0 17 0 0 0 0 0 5 5 0 0 0 0 0 0 0 0 0\nkoniec 1\n"},
      {"line after the end", "KELMOR-PRZ 1\nmiesiac 2024 4\n" + card + "koniec 1\n" + card},
      // Well-formed but absurd: no card field holds such amounts, so they are damage.
      {"amount beyond a field",
       "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 3 17 0 0 0 0 0 1000000000000000 5 0 0 0 0 0 0 0 0 0\nkoniec 1\n"},
      {"amount near the 64-bit end",
       "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 3 17 0 0 0 0 0 -9223372036854775807 5 0 0 0 0 0 0 0 0 0\nkoniec 1\n"},
      {"position beyond six digits",
       "KELMOR-PRZ 1\nmiesiac 2024 4\nkarta 3 1000000 0 0 0 0 0 5 5 0 0 0 0 0 0 0 0 0\nkoniec 1\n"},
      {"year 0", "KELMOR-PRZ 1\nmiesiac 0 4\nkoniec 0\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // read.
    std::ofstream(preparation_path(dir.str()), std::ios::binary) << text;
    PreparationJournal j;
    // A mark that shows whether a refused read has written to the caller's journal.
    j.rok = 1;
    const Status s = read_preparation(dir.str(), j);
    EXPECT_EQ(s.cond(), Cond::bad_format);
    EXPECT_NE(s.detail().find("uszkodzony"), std::string::npos) << s.detail();
    EXPECT_EQ(j.rok, 1);  // untouched
  }
  test::TempDir dir;
  // The same card line with a matching count is accepted, which shows that the refusals above come
  // from the damage and not from the line they share.
  std::ofstream(preparation_path(dir.str()), std::ios::binary) << "KELMOR-PRZ 1\nmiesiac 2024 4\n"
                                                               << card << "koniec 1\n";
  PreparationJournal j;
  ASSERT_TRUE(read_preparation(dir.str(), j).ok());
  ASSERT_EQ(j.cards.size(), 1u);
  // Counted from 0, the sixth amount of the line, so the order of the prepared fields is part of
  // the file's format.
  EXPECT_EQ(j.cards[0].before[5], Money::from_grosze(5));  // z_w
}

}  // namespace
}  // namespace irv::testing
