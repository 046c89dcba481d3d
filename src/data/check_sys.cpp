/*
 * Takes one maintenance mode from its checks through the work to the end of the program. The
 * station's tables are closed before the administrator is asked, and only a confirmed request
 * switches glob_open to "SELECT"; each return after that puts the old mode back. A reindex that
 * reports failure leaves the program running, while the other paths through the work end it.
 */
#include "data/check_sys.h"

#include <algorithm>
#include <memory>
#include <string>

#include "data/schema.h"

namespace irv::data {

MaintOutcome CHECK_SYS(MaintMode mode, MaintEnv& m, const MaintHooks& hooks) {
  ProgramState& st = m.st;
  if (st.main_obj != nullptr) {
    m.prompts.message(kMsgCloseWindows, kTitleNotAvailable, kAutoCloseMs, Icon::exclamation);
    return MaintOutcome::refused_window_open;
  }
  m.close_everything();
  if (!hooks.admin_ok || !hooks.admin_ok()) return MaintOutcome::not_confirmed;

  const std::string open_mode = st.glob_open;
  st.glob_open = "SELECT";
  // The progress of the work, gone before anything after it is said.
  std::unique_ptr<Progress> progress;
  if (hooks.progress && mode != MaintMode::import_dos)
    progress = hooks.progress(mode == MaintMode::reindex ? "Reindeksacja" : "Weryfikacja struktury",
                              mode == MaintMode::reindex);
  Progress* const outer = m.progress;
  if (progress) m.progress = progress.get();
  // Covers the early return of a failed reindex: m.progress gets its old pointer back before the
  // progress object is destroyed, so it never dangles. After a normal run this merely repeats what
  // was done below the switch.
  struct Restore {
    MaintEnv& m;
    Progress* outer;
    std::unique_ptr<Progress>& p;
    ~Restore() {
      m.progress = outer;
      p.reset();
    }
  } restore{m, outer, progress};
  bool new_register = false;  // the verification made the register anew
  switch (mode) {
    case MaintMode::reindex:
      if (!reindex(m)) {
        st.glob_open = open_mode;
        return MaintOutcome::stopped_early;
      }
      break;
    case MaintMode::after_failure: m.close_everything(); [[fallthrough]];
    case MaintMode::verify: {
      const VerifyResult r = wer_struc(m);
      new_register = r.version_written && std::find(r.created.begin(), r.created.end(), baza::kName) != r.created.end();
      break;
    }
    case MaintMode::import_dos:
      if (hooks.import_window) hooks.import_window();
      break;
  }
  m.progress = outer;
  progress.reset();
  // The work may itself have ended the program; then the closing messages and a second
  // end_program() are skipped.
  if (m.end.ended()) {
    st.glob_open = open_mode;
    return MaintOutcome::ended;
  }
  m.close_everything();
  st.glob_open = open_mode;
  if (new_register) m.prompts.message(kMsgNewDatabase, kTitleNewDatabase, 0, Icon::information);
  m.prompts.message(kMsgMaintDone, kTitleDone, kMaintDoneMs, Icon::information);
  m.close_everything();
  m.end.end_program(0);
  return MaintOutcome::ended;
}

}  // namespace irv::data
