// The one look-up of an employee's name by code, shared by the card window, the issue and return
// window and the lending list: the employee register PRAC (open under its alias by open_all, or
// closed when the settings name no reachable personnel database) searched by its order 1.
#pragma once

#include <string>

#include "data/table_access.h"

namespace irv::lending {

// The alias under which open_all opens the employee register.
inline constexpr const char* kPracAlias = data::prac::kAlias;

// True when the employee register is open.
bool employee_register_open(data::TableAccess& ta);

// "Jan Kowalski": the first name and surname of the employee with code `kod`, each trimmed and
// joined by one blank. Empty while PRAC is not open, for code 0 and for a code PRAC does not
// hold. PRAC's current order and record are left as they were (the register window stands on
// its own employee meanwhile).
std::string employee_name(data::TableAccess& ta, int kod);

// The key of a code in PRAC's order 1: the number right-aligned in 6 characters.
std::string employee_key(int kod);

}  // namespace irv::lending
