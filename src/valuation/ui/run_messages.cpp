#include "valuation/ui/run_messages.h"

namespace irv {

void show_failure(Prompts& prompts, const Status& s) {
  if (s.ok() || s.was_handed_over()) return;  // the error handler has reacted already
  std::string text = s.context();
  if (!s.detail().empty()) text += (text.empty() ? "" : ": ") + s.detail();
  prompts.message(text, kTitleRefusal, kAutoCloseMs, Icon::stop);
}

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

}  // namespace irv
