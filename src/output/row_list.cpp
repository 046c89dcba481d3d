/*
 * Stores rows as vectors parallel to the column names: index_of turns a name into a position,
 * which set and at then use in the row. cell_display picks the text form by the kind of value
 * held.
 */
#include "output/row_list.h"
#include "common/format.h"

#include <cassert>

namespace irv {

namespace {

struct DisplayVisitor {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const std::string& s) const { return s; }
  std::string operator()(std::int64_t n) const { return std::to_string(n); }
  std::string operator()(const Decimal& d) const { return format_decimal(d); }
  std::string operator()(const Money& m) const { return format_amount(m, Unit::none); }
  std::string operator()(const Date& d) const { return format_date(d); }
};

// Has static lifetime because at returns a reference to it.
const Cell kEmptyCell;

}  // namespace

std::string cell_display(const Cell& c) { return std::visit(DisplayVisitor{}, c); }

RowList::RowList(std::vector<std::string> fields) : fields_(std::move(fields)) {}

int RowList::index_of(std::string_view field) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i] == field) return static_cast<int>(i);
  }
  return -1;
}

std::vector<Cell>& RowList::add_row() {
  // Each new cell starts as std::monostate. The returned reference may dangle after the next
  // add_row, which can move the rows.
  rows_.emplace_back(fields_.size());
  return rows_.back();
}

void RowList::add_row(std::vector<Cell> values) {
  assert(values.size() == fields_.size());
  // Where assert is compiled out, 7 values for 9 columns gain two empty cells, and surplus values
  // are dropped.
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
}

bool RowList::set(std::size_t row, std::string_view field, Cell value) {
  int i = index_of(field);
  if (i < 0 || row >= rows_.size()) return false;
  rows_[row][static_cast<std::size_t>(i)] = std::move(value);
  return true;
}

const Cell& RowList::at(std::size_t i, std::string_view field) const {
  int c = index_of(field);
  if (c < 0 || i >= rows_.size()) return kEmptyCell;
  return rows_[i][static_cast<std::size_t>(c)];
}

}  // namespace irv
