// How the run's windows tell the user what a registration, a year closing or a year reset did.
#pragma once

#include <string>

#include "common/prompts.h"
#include "common/status.h"
#include "valuation/depreciation_run.h"

namespace irv {

// The report's message, titled "Gotowe..." when done and "Nic z tego..." otherwise, closing
// after 4 s; nothing when the message is empty. Answers whether the work was done.
bool show_run_report(Prompts& prompts, const Status& s, const RunReport& report);

// After settle_run answered `s`: when that is a journal of the run that cannot be read, the user
// is told what is wrong and asked (Enter answers "Nie"); "Tak" takes its way out and settles again,
// leaving the outcome in `s` and `report`: for NALICZ.JRN settle_damaged_run_journal, for
// NALICZ.PRZ the cards rebuilt from the working month's documents.
// Answers false when the work stops here and the user has been told (declined, cards busy).
bool offer_preparation_way_out(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                               Prompts& prompts, Status& s, RunReport& report);

}  // namespace irv
