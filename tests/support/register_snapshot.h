// What a register holds as the program reads it, for the crash trials of the run: the working month
// (MIESIAC.MEM), the live records of BAZA and ODPISY in a fixed order, and the journals of an
// operation cut short. Two snapshots are equal when the program would see the same register.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_table.h"

namespace irv::test {

struct RegisterSnapshot {
  std::string miesiac;
  std::vector<std::string> baza, odpisy;
  std::vector<std::string> journals;
  friend bool operator==(const RegisterSnapshot&, const RegisterSnapshot&) = default;
};

// The live records of a table, sorted; one line saying why when it does not open soundly.
inline std::vector<std::string> live_records(const std::filesystem::path& table) {
  std::unique_ptr<data::DbfTable> t;
  data::OpenOptions o;
  o.read_only = true;
  if (!data::DbfTable::open(table.string(), o, t).ok() || !t->validate().ok()) return {"<nie otwiera się>"};
  std::vector<std::string> out;
  const Status s = t->scan([&](std::uint32_t, const data::Record& r) {
    out.push_back(r.bytes());
    return Status::Ok();
  });
  if (!s.ok()) return {"<błąd odczytu>"};
  std::sort(out.begin(), out.end());
  return out;
}

inline RegisterSnapshot register_snapshot(const std::filesystem::path& dir) {
  RegisterSnapshot s;
  std::ifstream f(dir / "MIESIAC.MEM", std::ios::binary);
  s.miesiac.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  s.baza = live_records(dir / "BAZA.DBF");
  s.odpisy = live_records(dir / "ODPISY.DBF");
  for (const char* j : {"NALICZ.JRN", "NALICZ.PRZ"})
    if (std::filesystem::exists(dir / j)) s.journals.push_back(j);
  return s;
}

inline void copy_folder(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

}  // namespace irv::test
