#include "register/ui/card_grid_model.h"

#include <algorithm>
#include <cstdlib>

#include "register/main_register.h"
#include "register/table_read.h"
#include "register/ui/field_helpers.h"

namespace irv {

namespace {
constexpr const char* kBaza = data::baza::kAlias;
}  // namespace

CardGridModel::CardGridModel(data::TableAccess& ta, const ProgramState& st, QObject* parent)
    : QAbstractTableModel(parent), ta_(ta), st_(st) {
  count_ = count_cards();
}

void CardGridModel::refresh() {
  beginResetModel();
  window_.clear();
  first_ = 0;
  count_ = count_cards();
  endResetModel();
}

void CardGridModel::set_order(int tag) {
  order_ = tag;
  refresh();
}

// The entries of the tag are the live cards. They are counted by galloping steps through the
// tag: each step walks index entries in memory and reads one record at its end.
int CardGridModel::count_cards() const {
  if (!ta_.used(kBaza)) return 0;
  reg::KeepPlace keep(ta_, kBaza);
  if (!ta_.set_order(order_, kBaza) || !ta_.go_top(kBaza) || ta_.eof(kBaza)) return 0;
  std::int64_t n = 1;
  std::int64_t step = 1;
  bool shrinking = false;
  std::uint32_t at = ta_.recno(kBaza);
  while (step >= 1) {
    if (!ta_.skip(step, kBaza)) break;
    if (!ta_.eof(kBaza)) {
      n += step;
      at = ta_.recno(kBaza);
      if (!shrinking) step *= 2;
    } else {
      if (!ta_.go(at, kBaza)) break;
      shrinking = true;
      step /= 2;
    }
  }
  return static_cast<int>(n);
}

const CardGridModel::Row* CardGridModel::cached(int row) const {
  if (row < first_ || row >= first_ + static_cast<int>(window_.size())) return nullptr;
  return &window_[static_cast<std::size_t>(row - first_)];
}

bool CardGridModel::ensure(int row) const {
  if (row < 0 || row >= count_) return false;
  if (cached(row)) return true;
  if (!ta_.used(kBaza)) return false;
  reg::KeepPlace keep(ta_, kBaza);
  if (!ta_.set_order(order_, kBaza)) return false;
  const int start = std::max(0, row - kWindow / 3);
  // Step from the old window when it lies nearer than the top of the tag.
  bool placed = false;
  if (!window_.empty() && std::abs(start - first_) < start && ta_.go(window_.front().recno, kBaza)) {
    placed = ta_.skip(start - first_, kBaza);
  }
  if (!placed && !(ta_.go_top(kBaza) && (start == 0 || ta_.skip(start, kBaza)))) return false;
  ++window_reads_;
  window_.clear();
  first_ = start;
  while (!ta_.eof(kBaza) && static_cast<int>(window_.size()) < kWindow) {
    const Card c = reader_.card(ta_.table(kBaza)->current());
    Row r;
    r.recno = ta_.recno(kBaza);
    for (const std::string& s : reg::card_grid_cells(c)) r.cells << utf8_to_qstring(s);
    const reg::Rgb bg = reg::card_row_colour(c, st_);
    r.background = QColor(bg.r, bg.g, bg.b);
    window_.push_back(std::move(r));
    if (!ta_.skip(1, kBaza)) break;
  }
  return cached(row) != nullptr;
}

std::uint32_t CardGridModel::recno_at(int row) const {
  if (!ensure(row)) return 0;
  return cached(row)->recno;
}

int CardGridModel::row_of(std::uint32_t recno) const {
  if (recno == 0 || !ta_.used(kBaza)) return -1;
  for (std::size_t i = 0; i < window_.size(); ++i) {
    if (window_[i].recno == recno) return first_ + static_cast<int>(i);
  }
  reg::KeepPlace keep(ta_, kBaza);
  if (!ta_.set_order(order_, kBaza) || !ta_.go(recno, kBaza) || ta_.eof(kBaza)) return -1;
  // The rank: how many entries lie before it, found by galloping back towards the top.
  std::int64_t rank = 0;
  std::int64_t step = 1;
  bool shrinking = false;
  std::uint32_t at = recno;
  while (step >= 1) {
    if (!ta_.skip(-step, kBaza)) break;
    if (!ta_.bof(kBaza)) {
      rank += step;
      at = ta_.recno(kBaza);
      if (!shrinking) step *= 2;
    } else {
      if (!ta_.go(at, kBaza)) break;
      shrinking = true;
      step /= 2;
    }
  }
  return rank < count_ ? static_cast<int>(rank) : -1;
}

int CardGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int CardGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(reg::card_grid_headers().size());
}

QVariant CardGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() < 0 || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::TextAlignmentRole) return {};
  if (role == Qt::TextAlignmentRole) {
    const bool right = index.column() == 0 || index.column() == 10;
    return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
  }
  if (!ensure(index.row())) return {};
  const Row* r = cached(index.row());
  if (role == Qt::BackgroundRole) return r->background;
  return r->cells.value(index.column());
}

QVariant CardGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole || o != Qt::Horizontal) return QAbstractTableModel::headerData(section, o, role);
  const auto& h = reg::card_grid_headers();
  if (section < 0 || section >= static_cast<int>(h.size())) return {};
  return utf8_to_qstring(h[static_cast<std::size_t>(section)]);
}

}  // namespace irv
