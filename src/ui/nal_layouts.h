// The printouts of a month's write-offs: the working list of the monthly run (and the monthly
// report of a past month) by departments (nal_mies1) or by classes (nal_mies2), each group with
// its subtotal of the write-off and its non-cost part, and the totals of the report.
// The rows carry the fields of the working list: pozycja, nazwa, krst, opis_1, opis_2, numer,
// dzial, konto, stawka, umorzenie, umorzenie2; the caller sorts them by the group's field first.
#pragma once

#include "ui/report_layout.h"

namespace irv::report {

TableLayout nal_mies1();
TableLayout nal_mies2();

}  // namespace irv::report
