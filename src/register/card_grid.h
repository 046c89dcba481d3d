// The rows of the main register window's card grid, without a display: every live card of BAZA in
// the order of one of its tags, read through that tag on demand. Only the row count and a window
// of rows around the ones asked for are held; a row is found by skipping in the tag from the
// nearest row already read, so that a register of a hundred thousand cards opens and scrolls
// without being loaded. BAZA's own order and current card are left as they were after every read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/program_state.h"
#include "data/schema.h"
#include "data/table_access.h"
#include "register/main_register.h"
#include "valuation/card_table.h"

namespace irv::reg {

class CardGrid {
 public:
  struct Row {
    std::uint32_t recno = 0;
    std::vector<std::string> cells;  // the texts of card_grid_cells
    Rgb background{};
  };
  static constexpr int kWindow = 96;

  // REQUIRES: BAZA open under its alias (or the grid has no rows).
  CardGrid(data::TableAccess& ta, const ProgramState& st);

  // Counts the cards again and drops every row read (other stations' changes become visible).
  void refresh();
  // The tag the rows follow; refreshes.
  void set_order(int tag);
  int order() const { return order_; }
  int count() const { return count_; }

  // The row; nullptr when there is no such row or it cannot be read.
  const Row* row(int n);
  // The record number of a row; 0 when there is no such row.
  std::uint32_t recno_at(int n);
  // The row of a record in the current order; -1 when it is not a live card.
  int row_of(std::uint32_t recno);

  // How many window reads were made since construction (for tests of the on-demand reading).
  int window_reads() const { return window_reads_; }

 private:
  int count_cards();
  const Row* cached(int n) const;
  bool read_window(int n);

  data::TableAccess& ta_;
  const ProgramState& st_;
  int order_ = data::baza::kByPozycja;
  int count_ = 0;
  int first_ = 0;  // the row of window_[0]
  std::vector<Row> window_;
  std::pair<int, std::uint32_t> anchor_{0, 0};  // the row and record of the card row_of found last
  int window_reads_ = 0;
  CardReader reader_;  // one binding of BAZA's layout for every row read
};

}  // namespace irv::reg
