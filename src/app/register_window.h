// Opens the main register window (the start entry's last step) with the windows it leads to:
// the monthly run, the working parameters, the new card with its OT printout and numbering
// settings, and the reprint of history records.
#pragma once

#include <QWidget>

#include "app/database_session.h"

namespace irv {

// Opens the window (or focuses its "Koniec pracy" when it is open); st.main_obj holds it while
// it is open.
void open_register_window(DatabaseSession& db, ProgramState& st, Prompts& prompts, const Clock& clock, ProgramEnd& end,
                          QWidget* parent);

}  // namespace irv
