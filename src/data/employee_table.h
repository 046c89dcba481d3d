// The employee table PRAC of the sibling personnel module, as this system relies on it: its
// fields, its orders 1 (code), 2 (upper-case surname and first name) and 4 (the printed list:
// department, surname, first name), and the module's container named by its type code.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "engine/field_def.h"
#include "engine/file_layer.h"

namespace irv::data {

// PRAC's layout: the fields this system reads and writes, with the widths the employee
// register accepts.
const TableDef& prac_def();

// Creates the personnel module's container `typ` (e.g. "HEB": folder/HEB.DBC) and an empty
// PRAC.DBF with its tags in `folder`, PRAC listed in the container. Cond::exists when PRAC.DBF
// is there.
Status create_employee_db(const std::string& folder, const std::string& typ, Env* env = nullptr);

// The folder of the personnel database named by the settings (`wyp_pth`, relative to the working
// folder, empty: the working folder itself).
std::string employee_db_folder(const std::string& working_folder, const std::string& wyp_pth);

// Whether the personnel database of type `typ` in `folder` (absolute, or relative to the current
// folder) can be opened shared: the folder reachable, the container there and listing PRAC,
// PRAC.DBF there with a header and an index that agree with it, not held exclusively elsewhere.
// Nothing is opened afterwards and no condition goes to the handler: a personnel module that is
// missing or damaged must not stop this program. On failure the detail is a Polish sentence
// saying why the employee register is not available.
Status probe_employee_db(const std::string& folder, const std::string& typ, Env* env = nullptr);

}  // namespace irv::data
