// The menu's actions that are not windows: the environment settings, the main entry with its
// version check, the end of work and the pass of the main loop that closes the tables.
#pragma once

#include <string>
#include <string_view>

#include "app/app_context.h"

namespace irv {

inline constexpr const char* kRegisterCaptionHead = "EWIDENCJA ŚRODKÓW TRWAŁYCH (";
inline constexpr int kNewVersionMs = 10000;

// The environment settings every screen relies on: the frame's status bar with its clock; the
// date, time and code-page conventions are those of the value types themselves. Clears err_info.
void all_sets(AppContext& ctx);

// The five lines and the title of the refusal of a database not verified by this version.
std::string new_version_text(const ProgramState& st);
std::string new_version_title();
// True when the database in the working folder may be used by this version; records a version
// that differs only from the seventh character on.
bool check_ver(AppContext& ctx);

// "EWIDENCJA ŚRODKÓW TRWAŁYCH (Kelmor-IRV v.1.20f) " and the company lines.
std::string register_caption(const ProgramState& st);
// The start entry of the menu.
void main_irv(AppContext& ctx);

// The end of work: closes the tables, saves the frame's geometry in SCR.MEM and ends the program.
// The argument does not change what it does. Closing the windows is the frame's business: the
// desktop program does it when its event loop ends.
void koniec_pracy(AppContext& ctx, std::string_view kind = "FULL");
// The other way out of the menu: ends at once, without saving the geometry.
void zakonczenie_pracy(AppContext& ctx);

// What the main loop does before it waits for the next event: while the main register window is
// not open, every table is closed.
void main_loop_pass(AppContext& ctx);

}  // namespace irv
