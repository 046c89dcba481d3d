/*
 * Turns the results of run operations into messages and guides the user out of unreadable
 * journals. The way out checks the run journal first and the preparation second; after each repair
 * it settles again and overwrites the caller's `s` and `report`, which the caller must then
 * examine.
 */
#include "valuation/ui/run_messages.h"

#include "valuation/preparation_rebuild.h"
#include "valuation/run_journal.h"

namespace irv {

// A failed status takes precedence and the report is ignored. An empty message shows nothing, yet
// the outcome still decides the answer.
bool show_run_report(Prompts& prompts, const Status& s, const RunReport& report) {
  if (!s.ok()) {
    show_failure(prompts, s);
    return false;
  }
  const bool done = report.outcome == RunReport::Outcome::done;
  if (!report.message.empty())
    prompts.message(report.message, done ? kTitleDone : kTitleRefusal, kAutoCloseMs,
                    done ? Icon::information : Icon::exclamation);
  return done;
}

// True does not mean success: it means the caller goes on to judge `s` and `report`, which may
// still hold a failure.
bool offer_preparation_way_out(RunTables& t, const RunClaim& claim, const std::string& folder, ProgramState& st,
                               Prompts& prompts, Status& s, RunReport& report) {
  if (s.cond() != Cond::bad_format) return true;
  if (run_journal_pending(folder)) {
    const RunJournalCheck journal = check_run_journal(folder);
    // The journal is readable after all, so the bad_format left in `s` is for the caller to
    // report.
    if (journal.state != RunJournalCheck::State::damaged) return true;
    if (!prompts.question(run_journal_damaged_question(journal.why), kTitleRunJournalDamaged, false,
                          Icon::exclamation)) {
      prompts.message(kMsgRunJournalLeftDamaged, kTitleRefusal, 0, Icon::exclamation);
      return false;
    }
    s = settle_damaged_run_journal(t, claim, folder, report);
    if (!s.ok()) return true;
    const bool done = report.outcome == RunReport::Outcome::done;
    prompts.message(report.message, done ? kTitleDone : kTitleRefusal, 0, done ? Icon::information : Icon::exclamation);
    if (!done) return false;
    // Settling may meet the next unreadable file, so its new status goes through the same checks
    // again.
    s = settle_run(t, claim, folder, st, report);
    // A preparation journal damaged as well is offered its way out next.
    return offer_preparation_way_out(t, claim, folder, st, prompts, s, report);
  }
  const PreparationCheck check = check_preparation(folder);
  if (check.state != PreparationCheck::State::damaged) return true;
  if (!prompts.question(preparation_damaged_question(check.why, st.mm_rok, st.mm_miesiac), kTitlePreparationDamaged,
                        false, Icon::exclamation)) {
    prompts.message(kMsgPreparationLeftDamaged, kTitleRefusal, 0, Icon::exclamation);
    return false;
  }
  s = rebuild_preparation(t, claim, folder, report);
  if (!s.ok()) return true;
  const bool busy = report.outcome == RunReport::Outcome::cards_busy;
  // A rebuild can succeed and still list busy entries; that message also gets 0 in place of the
  // usual closing time.
  prompts.message(report.message, busy ? kTitleRefusal : kTitleDone, busy || !report.busy.empty() ? 0 : kAutoCloseMs,
                  busy ? Icon::exclamation : Icon::information);
  if (busy) return false;
  s = settle_run(t, claim, folder, st, report);
  return true;
}

}  // namespace irv
