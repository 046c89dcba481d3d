// What makes a demo register open at once in the program: VERSION.MEM of this version, a user
// with every right and a password, and a start folder beside the working folder with WIN_IRV.MEM
// naming it and an installation file.
#pragma once

#include <string>

#include "common/status.h"
#include "tools/registry.h"

namespace irv::tools {

struct DemoAccess {
  std::string user;      // login typed at the login window; made up when empty
  std::string password;  // the user's password; made up when empty
  std::string start;     // start folder; "<DIR>_start" beside DIR when empty
};

// REQUIRES: the database of `dir` has just been made (KODY empty).
// Writes VERSION.MEM into `dir`, the user into KODY, and WIN_IRV.MEM and the installation file into
// the start folder (made when missing); prints on `io.out` the login, the password when it was made
// up, and how to start the program on the register.
Status make_demo_access(const std::string& dir, DemoAccess access, Io& io);

// A refusal text for a login or password the login window could not take; empty when fine.
std::string demo_access_problem(const DemoAccess& access);

}  // namespace irv::tools
