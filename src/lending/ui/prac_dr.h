// The printout `prac_dr`: the employee register's list in order 4 (by department, then name),
// with code, name, job title, group, telephone, date of employment and the archived mark.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "lending/employee.h"
#include "output/row_list.h"
#include "ui/report_layout.h"
#include "ui/report_print.h"

class QWidget;

namespace irv {

report::TableLayout prac_dr();
RowList prac_dr_rows(const std::vector<lending::Employee>& employees);
// Prints through the report engine (the preview and the system's printer dialog, or a PDF where
// the options say so); the working folder is restored afterwards.
Status print_prac_dr(const std::vector<lending::Employee>& employees, const std::string& company,
                     QWidget* parent = nullptr, const report::PrintOptions& options = {},
                     std::string* pdf_path = nullptr);

}  // namespace irv
