// The catalogue of report layouts printed by name. Each report adds one entry: a function that
// returns its declaration (see report_layout.h and docs/output.md).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ui/report_layout.h"

namespace irv::report {

// The layout of that name, or nothing for an unknown name.
std::optional<Layout> find_layout(std::string_view name);
// Names of every layout in the catalogue.
std::vector<std::string_view> layout_names();

// A list of asset cards grouped by department with totals of the values: the pattern for the
// reports' layouts, and the one the engine's own tests print.
TableLayout lista_wzor();

}  // namespace irv::report
