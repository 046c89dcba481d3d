// The monthly run's list size and totals as irvtool's compute and register print them: the
// captions of the run's screen, the amounts in the Polish form.
#pragma once

#include "tools/registry.h"
#include "valuation/depreciation_run.h"

namespace irv::tools {

void print_run_totals(Io& io, const DkList& list);

}  // namespace irv::tools
