#include "register/card_grid.h"

#include <algorithm>
#include <cstdlib>

#include "register/table_read.h"

namespace irv::reg {

namespace {
constexpr const char* kBaza = data::baza::kAlias;

// Gallops from the current entry by `dir` (1 forwards, -1 backwards) to the last entry before the
// end of the tag and answers how many steps it took: each step walks index entries in memory and
// reads one record at its end.
std::int64_t gallop(data::TableAccess& ta, int dir) {
  std::int64_t n = 0;
  std::int64_t step = 1;
  bool shrinking = false;
  std::uint32_t at = ta.recno(kBaza);
  while (step >= 1) {
    if (!ta.skip(dir * step, kBaza)) break;
    if (!(dir > 0 ? ta.eof(kBaza) : ta.bof(kBaza))) {
      n += step;
      at = ta.recno(kBaza);
      if (!shrinking) step *= 2;
    } else {
      if (!ta.go(at, kBaza)) break;
      shrinking = true;
      step /= 2;
    }
  }
  return n;
}
}  // namespace

CardGrid::CardGrid(data::TableAccess& ta, const ProgramState& st) : ta_(ta), st_(st) { count_ = count_cards(); }

void CardGrid::refresh() {
  window_.clear();
  anchor_ = {0, 0};
  first_ = 0;
  count_ = count_cards();
}

void CardGrid::set_order(int tag) {
  order_ = tag;
  refresh();
}

// The entries of the tag are the live cards.
int CardGrid::count_cards() {
  if (!ta_.used(kBaza)) return 0;
  data::KeepPlace keep(ta_, kBaza);
  if (!ta_.set_order(order_, kBaza) || !ta_.go_top(kBaza) || ta_.eof(kBaza)) return 0;
  return static_cast<int>(1 + gallop(ta_, 1));
}

const CardGrid::Row* CardGrid::cached(int n) const {
  if (n < first_ || n >= first_ + static_cast<int>(window_.size())) return nullptr;
  return &window_[static_cast<std::size_t>(n - first_)];
}

const CardGrid::Row* CardGrid::row(int n) {
  if (n < 0 || n >= count_) return nullptr;
  if (const Row* r = cached(n)) return r;
  return read_window(n) ? cached(n) : nullptr;
}

bool CardGrid::read_window(int n) {
  if (!ta_.used(kBaza)) return false;
  data::KeepPlace keep(ta_, kBaza);
  if (!ta_.set_order(order_, kBaza)) return false;
  const int start = std::max(0, n - kWindow / 3);
  // Step from the old window or from the last card whose row was found, whichever lies nearest,
  // when it lies nearer than the top of the tag.
  std::pair<int, std::uint32_t> from{0, 0};
  if (!window_.empty()) from = {first_, window_.front().recno};
  if (anchor_.second != 0 && (from.second == 0 || std::abs(start - anchor_.first) < std::abs(start - from.first)))
    from = anchor_;
  bool placed = false;
  if (from.second != 0 && std::abs(start - from.first) < start && ta_.go(from.second, kBaza)) {
    placed = ta_.skip(start - from.first, kBaza);
  }
  if (!placed && !(ta_.go_top(kBaza) && (start == 0 || ta_.skip(start, kBaza)))) return false;
  ++window_reads_;
  window_.clear();
  first_ = start;
  while (!ta_.eof(kBaza) && static_cast<int>(window_.size()) < kWindow) {
    const Card c = reader_.card(ta_.table(kBaza)->current());
    window_.push_back({ta_.recno(kBaza), card_grid_cells(c), card_row_colour(c, st_)});
    if (!ta_.skip(1, kBaza)) break;
  }
  return cached(n) != nullptr;
}

std::uint32_t CardGrid::recno_at(int n) {
  const Row* r = row(n);
  return r ? r->recno : 0;
}

int CardGrid::row_of(std::uint32_t recno) {
  if (recno == 0 || !ta_.used(kBaza)) return -1;
  for (std::size_t i = 0; i < window_.size(); ++i) {
    if (window_[i].recno == recno) return first_ + static_cast<int>(i);
  }
  data::KeepPlace keep(ta_, kBaza);
  if (!ta_.set_order(order_, kBaza) || !ta_.go(recno, kBaza) || ta_.eof(kBaza)) return -1;
  // The rank: how many entries lie before it, found by galloping back towards the top.
  const std::int64_t rank = gallop(ta_, -1);
  if (rank >= count_) return -1;
  // The rows around it are then read by stepping from the card, not by a walk from the top.
  anchor_ = {static_cast<int>(rank), recno};
  return static_cast<int>(rank);
}

}  // namespace irv::reg
