// The one-page forms of the four operation documents, printed from the print record of
// documents/printouts.h: drk_OT (acceptance), drk_ZW (value change), drk_WZ (withdrawal) and
// drk_BO (opening-balance correction).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ui/report_layout.h"

namespace irv::docs {

report::DocumentLayout drk_OT();
report::DocumentLayout drk_ZW();
report::DocumentLayout drk_WZ();
report::DocumentLayout drk_BO();

// The document layout of that name ("drk_OT" ...); any other name is looked up in the report
// catalogue (ui/report_layouts.h). Nothing for a name neither knows.
std::optional<report::Layout> find_document_layout(std::string_view name);
// The names of the four document layouts.
std::vector<std::string_view> document_layout_names();

}  // namespace irv::docs
