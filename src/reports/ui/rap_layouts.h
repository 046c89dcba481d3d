// The printouts of the reports window: the inventory book (dr_ki1, dr_ki2), the state of the
// write-off register (stan_kr1, stan_kr2), the write-offs realised month by month (dr_um1,
// dr_um2, titled "Amortyzacja - " + year by the caller) and the depreciation plan of the year
// (plan_am1, plan_am2); the first of each pair groups by departments, the second by classes.
// The monthly write-offs print through nal_mies1/nal_mies2 (ui/nal_layouts.h).
// The rows are those of reports/report_copies.h; the caller sorts them by the group's field.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ui/report_layout.h"

namespace irv::report {

TableLayout dr_ki1();
TableLayout dr_ki2();
TableLayout stan_kr1();
TableLayout stan_kr2();
TableLayout dr_um1();
TableLayout dr_um2();
TableLayout plan_am1();
TableLayout plan_am2();

// A layout of the reports window by name, then the catalogue's (nal_mies1, ...); nothing for a
// name neither knows.
std::optional<Layout> find_rap_layout(std::string_view name);
std::vector<std::string_view> rap_layout_names();

}  // namespace irv::report
