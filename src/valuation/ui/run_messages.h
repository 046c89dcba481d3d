// How the run's windows tell the user what a registration, a year closing or a year reset did.
#pragma once

#include <string>

#include "common/prompts.h"
#include "common/status.h"
#include "valuation/depreciation_run.h"

namespace irv {

// A failure the error handler has not seen (a settings file, a refusal): "Nic z tego..." with the
// context and the reason. A table condition the run handed to the handler (was_handed_over) has
// had its reaction there already and shows nothing more.
void show_failure(Prompts& prompts, const Status& s);
// The report's message, titled "Gotowe..." when done and "Nic z tego..." otherwise, closing
// after 4 s; nothing when the message is empty. Answers whether the work was done.
bool show_run_report(Prompts& prompts, const Status& s, const RunReport& report);

}  // namespace irv
