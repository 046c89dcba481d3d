// The card grid's rows without a display (reg::CardGrid): counting through the tag, rows read in
// windows, the rank of a record, every order of BAZA, BAZA's own place kept, and the rows asked
// for outside the grid.
#include "register/card_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "register_fixture.h"
#include "valuation/card_table.h"

namespace irv {
namespace {

using test::RegisterFixture;

// The live cards in a tag's order, walked one by one: what the grid must show.
std::vector<std::uint32_t> walk(data::TableAccess& ta, int tag) {
  std::vector<std::uint32_t> out;
  if (!ta.set_order(tag, "BAZA") || !ta.go_top("BAZA")) return out;
  while (!ta.eof("BAZA")) {
    out.push_back(ta.recno("BAZA"));
    if (!ta.skip(1, "BAZA")) break;
  }
  return out;
}

struct GridFixture : RegisterFixture {
  // `n` cards appended in reverse position order, names alternating in case, departments and
  // classes spread, some deleted.
  void cards(int n, std::vector<std::uint32_t> deleted) {
    for (int i = n; i >= 1; --i) {
      (void)add_card({{"pozycja", i},
                      {"nazwa", (i % 2 ? "b" : "A") + std::to_string(1000 + i)},
                      {"krst", std::string(i % 3 ? "491-0000-00" : "742-0000-00")},
                      {"dzial", std::string(i % 4 ? "ADM" : "MAG")},
                      {"numer", "INW/" + std::to_string(5000 - i)}});
    }
    for (std::uint32_t r : deleted) {
      EXPECT_TRUE(access.go(r, "BAZA"));
      EXPECT_TRUE(access.delete_current("BAZA"));
    }
  }
};

TEST(CardGrid, RowsAndRanksFollowEveryOrderOfBaza) {
  struct Case {
    int cards;
    std::vector<std::uint32_t> deleted;
  };
  const Case cases[] = {{0, {}}, {1, {}}, {2, {1}}, {300, {5, 150, 299, 300}}, {1000, {1, 2, 500, 999}}};
  for (const Case& c : cases) {
    GridFixture f;
    f.cards(c.cards, c.deleted);
    (void)f.access.set_order(3, "BAZA");
    const std::uint32_t here = c.cards > 3 ? 3 : 0;
    if (here) {
      ASSERT_TRUE(f.access.go(here, "BAZA"));
    }
    reg::CardGrid g(f.access, f.st);
    for (int tag : {1, 2, 3, 4, 6}) {
      g.set_order(tag);
      const int reads_before = g.window_reads();
      const std::vector<std::uint32_t> want = walk(f.access, tag);
      (void)f.access.set_order(3, "BAZA");
      if (here) {
        ASSERT_TRUE(f.access.go(here, "BAZA"));
      }
      ASSERT_EQ(g.count(), static_cast<int>(want.size())) << c.cards << " tag " << tag;
      for (int row = 0; row < g.count(); ++row) {
        ASSERT_EQ(g.recno_at(row), want[static_cast<std::size_t>(row)]) << c.cards << " tag " << tag << " row " << row;
      }
      // Ranks asked in an order the windows do not help with: from the end backwards.
      for (int row = g.count() - 1; row >= 0; row -= 37) {
        EXPECT_EQ(g.row_of(want[static_cast<std::size_t>(row)]), row) << c.cards << " tag " << tag;
      }
      // Read in windows, not a record read per row.
      EXPECT_LE(g.window_reads() - reads_before, g.count() / (reg::CardGrid::kWindow / 2) + 2)
          << c.cards << " tag " << tag;
      // BAZA stands where it stood, in its own order.
      EXPECT_EQ(f.access.order("BAZA"), 3);
      if (here) {
        EXPECT_EQ(f.access.recno("BAZA"), here);
      }
    }
    // Outside the grid: no row, no record number, no rank.
    EXPECT_EQ(g.row(-1), nullptr);
    EXPECT_EQ(g.row(g.count()), nullptr);
    EXPECT_EQ(g.recno_at(g.count()), 0u);
    EXPECT_EQ(g.row_of(0), -1);
    EXPECT_EQ(g.row_of(static_cast<std::uint32_t>(c.cards) + 1), -1);
    for (std::uint32_t r : c.deleted) EXPECT_EQ(g.row_of(r), -1) << "deleted " << r;
  }
}

TEST(CardGrid, RowsCarryTheirCellsAndFarJumpsReadOneWindowEach) {
  GridFixture f;
  f.cards(600, {});
  reg::CardGrid g(f.access, f.st);
  ASSERT_EQ(g.count(), 600);
  const reg::CardGrid::Row* r = g.row(0);
  ASSERT_NE(r, nullptr);
  data::Record rec;
  ASSERT_TRUE(f.access.table("BAZA")->read(r->recno, rec).ok());
  EXPECT_EQ(r->cells, reg::card_grid_cells(CardReader().card(rec)));
  EXPECT_EQ(r->cells[0].find('1') != std::string::npos, true);
  const int before = g.window_reads();
  for (int row : {590, 10, 300, 595, 0}) {
    ASSERT_NE(g.row(row), nullptr) << row;
    EXPECT_EQ(std::stoi(g.row(row)->cells[0]), row + 1) << row;
  }
  EXPECT_EQ(g.window_reads() - before, 5);

  // Another station's new card shows after a refresh, not before.
  (void)f.add_card({{"pozycja", 601}, {"nazwa", std::string("Nowy")}});
  EXPECT_EQ(g.count(), 600);
  g.refresh();
  EXPECT_EQ(g.count(), 601);
  EXPECT_EQ(g.row_of(f.access.recno("BAZA")), 600);
}

// The rows next to a card whose row was just found (a search, a sort keeping the card) are read
// by stepping from that card: they are the tag's rows there, before and after it, in every order.
TEST(CardGrid, RowsNextToACardFoundByItsRankAreTheTagsRowsThere) {
  GridFixture f;
  f.cards(900, {7, 450, 451, 898});
  reg::CardGrid g(f.access, f.st);
  for (int tag : {1, 2, 6}) {
    g.set_order(tag);
    const std::vector<std::uint32_t> want = walk(f.access, tag);
    ASSERT_EQ(g.count(), static_cast<int>(want.size()));
    for (int row : {700, 12, 440, 850, 100}) {
      ASSERT_EQ(g.row_of(want[static_cast<std::size_t>(row)]), row) << "tag " << tag;
      for (int d : {-90, -40, -1, 0, 1, 31, 60, 95}) {
        const int at = row + d;
        if (at < 0 || at >= g.count()) continue;
        EXPECT_EQ(g.recno_at(at), want[static_cast<std::size_t>(at)]) << "tag " << tag << " row " << row << d;
      }
    }
  }
}

}  // namespace
}  // namespace irv
