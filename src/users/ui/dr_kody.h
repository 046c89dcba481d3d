// The printout `dr_kody`: the users in login order with their names, rights, base folders and last
// logins, under the title naming the system code `opis_sys`. Passwords never appear on it.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "output/row_list.h"
#include "ui/report_layout.h"
#include "ui/report_print.h"
#include "users/user_list.h"

class QWidget;

namespace irv {

report::TableLayout dr_kody();
RowList dr_kody_rows(const std::vector<UserRow>& users);
// Prints through the report engine (the print dialog, or a PDF where the options say so); the
// working folder is restored afterwards. `opis_sys` empty means "IRV".
Status print_dr_kody(const std::vector<UserRow>& users, std::string opis_sys, const std::string& company,
                     QWidget* parent = nullptr, const report::PrintOptions& options = {},
                     std::string* pdf_path = nullptr);

}  // namespace irv
