// The personnel database that stands in for the sibling personnel module: created in a folder of
// its own (the container named by the type code and PRAC.DBF beside it) and filled, for a company
// that brings its list, from a CSV file of employees. The whole file is checked first; nothing is
// written while one row is wrong.
//
// CSV: a header line naming PRAC's fields (kod, imie, nazwisko, nazwa, stanowisko, grupa, dzial,
// plan, stat_acc, inf_dod, telefon, komorka, email, kod_poczt, miasto, adres, data_zat,
// data_zwol, last_bad, next_bad, data_ur; any letter case, any order, "kod" required), then one
// employee a line. Fields are separated by ';' (or ',' when the header holds no ';'), may be
// quoted with '"' ("" inside for a quote). UTF-8 (a byte-order mark allowed) or, when the file
// is not valid UTF-8, Windows-1250 as Polish spreadsheets save it. Dates as 2024.03.14,
// 2024-03-14 or 20240314. An empty "nazwa" takes the short name of the surname.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "engine/file_layer.h"
#include "lending/employee.h"

namespace irv::lending {

struct CsvProblem {
  int line = 0;  // 1: the header
  std::string text;
};

struct EmployeeCsv {
  std::vector<Employee> rows;
  std::vector<CsvProblem> problems;  // empty: every row may be written
};

// Reads and checks the CSV's bytes; `existing` are the codes already in PRAC (a row with one of
// them is refused: codes are unique).
EmployeeCsv read_employee_csv(std::string_view bytes, const std::set<int>& existing = {});

// "wiersz 5: ..." lines of the problems, one a line.
std::string describe_problems(const std::vector<CsvProblem>& problems);

struct PracResult {
  bool created = false;  // the database was made now (it did not exist)
  int imported = 0;      // employees appended
  std::vector<CsvProblem> problems;
};

// Creates the personnel database of type `typ` ("HEB", "PAQ", "KRX") in `folder` when it is not
// there (the folder too), then, when `csv_path` is given, appends its employees after checking
// the whole file against itself and the codes PRAC holds. Cond::invalid_argument (nothing
// written) for a bad type or a CSV with problems (listed in `out.problems`); the table's
// conditions otherwise. The table is written to disk before it answers.
Status prac_create_or_import(const std::string& folder, const std::string& typ, const std::string& csv_path,
                             PracResult& out, data::Env* env = nullptr);

}  // namespace irv::lending
