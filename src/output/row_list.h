// A prepared list of rows with named columns: what a report prints and what a spreadsheet copy
// holds. Values keep their kind (text, whole number, decimal, money, date) so that each output
// can show them its own way; text is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/date.h"
#include "common/money.h"

namespace irv {

// std::monostate is an empty cell (a blank in a spreadsheet, nothing on paper).
using Cell = std::variant<std::monostate, std::string, std::int64_t, Decimal, Money, Date>;

// Cell constructors that read well at the call site: cell_text("Biurko"), cell_int(1998).
inline Cell cell_text(std::string s) { return Cell(std::move(s)); }
inline Cell cell_int(std::int64_t n) { return Cell(n); }

// Text of a cell as printouts show it (common/format.h): money "1 234,56", decimals with their own
// scale ("10,00"), dates year.month.day, empty cells and empty dates as empty text.
std::string cell_display(const Cell& c);

class RowList {
 public:
  RowList() = default;
  explicit RowList(std::vector<std::string> fields);
  RowList(std::initializer_list<std::string> fields) : RowList(std::vector<std::string>(fields)) {}

  const std::vector<std::string>& fields() const { return fields_; }
  // Position of a column by name, or -1.
  int index_of(std::string_view field) const;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

  // Appends an empty row and returns it, sized to the columns.
  std::vector<Cell>& add_row();
  // REQUIRES: values.size() == fields().size().
  void add_row(std::vector<Cell> values);
  // Sets a column of the last row (or of row `row`) by name; an unknown name is ignored and
  // reported as false so that a misspelt field is caught by the caller's tests.
  bool set(std::size_t row, std::string_view field, Cell value);

  const std::vector<Cell>& row(std::size_t i) const { return rows_[i]; }
  std::vector<Cell>& row(std::size_t i) { return rows_[i]; }
  // The value of a named column in row i; an empty cell when the column does not exist.
  const Cell& at(std::size_t i, std::string_view field) const;

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<Cell>> rows_;
};

}  // namespace irv
