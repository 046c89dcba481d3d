// Declarations of printed reports. A tabular layout is a short list of columns (caption, width,
// alignment, kind), an optional grouping with group subtotals, and report totals; a document
// layout is a one-page form (title with number and date, labelled fields, before/after tables,
// signature lines). The engine (report_print.h) prints either from a prepared RowList plus a few
// named values; the layouts themselves know nothing of tables or screens.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/date.h"
#include "output/row_list.h"

namespace irv::report {

// How a value is shown: text as it stands, money "1,234.56" (or "1,234.56 zł" for money_zl),
// dates year.month.day, numbers as their digits (decimals with their own scale).
enum class Kind { text, money, money_zl, date, number };
enum class Align { automatic, left, center, right };  // automatic: numbers right, dates centred
enum class Orientation { portrait, landscape };
enum class Paper { a4, a3 };

// A value computed from a row instead of read from one field (joined texts, say).
using RowValue = std::function<Cell(const RowList& rows, std::size_t row)>;

struct Column {
  std::string field;
  std::string caption;  // may wrap onto a few lines in the column header
  double width_mm = 20;
  Kind kind = Kind::text;
  Align align = Align::automatic;
  bool total = false;  // summed in the group subtotals and the report totals
  RowValue value;      // when set, used instead of `field`

  Column& sum() {
    total = true;
    return *this;
  }
  Column& aligned(Align a) {
    align = a;
    return *this;
  }
};

// Column constructors, so that a layout reads as a list: col::text("nazwa", "Nazwa", 60), ...
namespace col {
Column text(std::string field, std::string caption, double width_mm);
Column number(std::string field, std::string caption, double width_mm);
Column money(std::string field, std::string caption, double width_mm);
Column date(std::string field, std::string caption, double width_mm);
// The trimmed texts of several fields joined by a blank ("Opis": opis_1 and opis_2).
Column joined(std::vector<std::string> fields, std::string caption, double width_mm);
}  // namespace col

// Rows are grouped while `field` keeps its value: the caller sorts the list by it first.
struct Group {
  std::string field;
  std::string caption;                     // printed before the key: "Dział: "
  std::string description_field;           // optional text printed after the key: "0001 - Administracja"
  std::string subtotal_caption = "Razem";  // the key follows: "Razem dział 0001"
  bool new_page = false;                   // every group after the first starts a page
};

struct TableLayout {
  std::string name;
  std::string title;  // "{name}" parts are replaced by named values (ReportValues::values)
  Paper paper = Paper::a4;
  Orientation orientation = Orientation::portrait;
  double font_pt = 8;
  std::vector<Column> columns;
  std::optional<Group> group;
  bool totals = true;
  std::string totals_caption = "Razem";
};

// One labelled field of a document: "Nazwa środka:  Biurko dębowe".
struct DocField {
  DocField(std::string caption_, std::string field_, Kind kind_ = Kind::text, RowValue value_ = {})
      : caption(std::move(caption_)), field(std::move(field_)), kind(kind_), value(std::move(value_)) {}
  std::string caption;
  std::string field;
  Kind kind = Kind::text;
  RowValue value;
};

// Values side by side, before and after an operation (or a value and its correction).
struct DocComparison {
  struct Line {
    Line(std::string caption_, std::string before_, std::string after_, Kind kind_ = Kind::money_zl)
        : caption(std::move(caption_)), before_field(std::move(before_)), after_field(std::move(after_)), kind(kind_) {}
    std::string caption;
    std::string before_field;
    std::string after_field;
    Kind kind = Kind::money_zl;
  };
  std::string caption_header;  // header of the caption column, may be empty
  std::string before_caption = "Przed";
  std::string after_caption = "Po";
  bool difference = false;  // a third column: after minus before
  std::string difference_caption = "Zmiana";
  std::vector<Line> lines;
};

struct DocSection {
  std::string caption;  // heading of the section, may be empty
  std::vector<DocField> fields;
  std::optional<DocComparison> comparison;  // printed after the fields
};

// A signature place: a dotted line with the caption under it, and optionally a value (the user
// who drew up the document) above it.
struct Signature {
  std::string caption;
  std::string field;
};

struct DocumentLayout {
  std::string name;
  std::string title;         // "{name}" parts are replaced by named values or the row's fields
  std::string number_field;  // printed "Nr ..." under the title, when set
  std::string date_field;    // printed "z dnia ..." beside the number, when set
  double font_pt = 10;
  std::vector<DocSection> sections;
  std::vector<Signature> signatures = {{"Sporządził", ""}, {"Zatwierdził", ""}};
};

using Layout = std::variant<TableLayout, DocumentLayout>;

// What every printout shows beside its rows.
struct ReportValues {
  std::string company;                        // the company line (main_adr)
  std::string period;                         // "za okres: 2024.01.01 - 2024.03.31", as the caller words it
  Date printed_on;                            // the date of printing; empty means today
  std::string title;                          // replaces the layout's title when not empty ("Amortyzacja - 2023")
  std::map<std::string, std::string> values;  // further named values for "{name}" in titles
  bool summary_only = false;                  // tabular reports: group headings, subtotals and totals, no rows
};

}  // namespace irv::report
