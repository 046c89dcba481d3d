// The employee table PRAC of the sibling personnel module, as this system relies on it: its
// fields, its orders 1 (code), 2 (upper-case surname and first name) and 4 (the printed list:
// department, surname, first name), and the module's container named by its type code.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "data/field_def.h"
#include "data/file_layer.h"

namespace irv::data {

// PRAC's layout: the fields this system reads and writes, with the widths the employee
// register accepts.
const TableDef& prac_def();

// Creates the personnel module's container `typ` (e.g. "HEB": folder/HEB.DBC) and an empty
// PRAC.DBF with its tags in `folder`, PRAC listed in the container. Cond::exists when PRAC.DBF
// is there.
Status create_employee_db(const std::string& folder, const std::string& typ, Env* env = nullptr);

}  // namespace irv::data
