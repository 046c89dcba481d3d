// What the start-up, the menu actions and the end of work share: the program state, the frame,
// the prompts, the end of the program, the clock, and the hooks through which the table layer,
// the working period, the login and the main register window take part.
#pragma once

#include <functional>
#include <string>

#include "app/frame.h"
#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/prompts.h"

namespace irv {

// Each hook may be empty; an empty hook means that part of the program is not present and its
// step does nothing.
struct AppHooks {
  std::function<void(ProgramState&)> install_error_handler;  // the program-wide handler
  std::function<void(ProgramState&)> close_all_tables;       // every table and database
  std::function<void(ProgramState&)> get_user;               // the login
  std::function<void(ProgramState&)> open_main_window;       // opens it and sets main_obj
  // Writes buffered table data to disk (the stop monitor's tick).
  std::function<void()> flush_all;
};

struct AppContext {
  ProgramState& st;
  Frame& frame;
  Prompts& prompts;
  ProgramEnd& end;
  const Clock& clock;
  AppHooks hooks;
  // The folder of the start settings (common/start_folder.h); empty: the current folder.
  std::string start_folder;

  void close_all_tables() {
    if (hooks.close_all_tables) hooks.close_all_tables(st);
  }
};

}  // namespace irv
