// irvtool demo --months: a register kept over fourteen months from January 2023, read back with
// the settings files and irvtool dump and history, as the administrator would look at it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using ToolRun = irv::test::CommandRun;

ToolRun run(const std::string& cmd) { return irv::test::run_command(cmd); }

std::string quoted(const std::string& path) { return irv::test::shell_quoted(path); }

std::string tool() { return quoted(IRVTOOL_PATH); }

// A dump as rows of named fields (the demo's texts hold no commas or quotes in these tables'
// numeric and date columns, which are all the checks read).
std::vector<std::map<std::string, std::string>> rows_of(const std::string& csv) {
  std::vector<std::map<std::string, std::string>> out;
  std::istringstream in(csv);
  std::string line;
  std::vector<std::string> names;
  const auto split = [](const std::string& l) {
    std::vector<std::string> f;
    std::string cur;
    bool quoted = false;
    for (char c : l) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        f.push_back(std::exchange(cur, {}));
      else
        cur += c;
    }
    f.push_back(cur);
    return f;
  };
  if (std::getline(in, line)) names = split(line);
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < f.size(); ++i) row[names[i]] = f[i];
    out.push_back(std::move(row));
  }
  return out;
}

TEST(DemoMonths, KeepsTheRegisterAcrossAJanuary) {
  irv::test::TempDir dir;
  const std::string d = quoted(dir.str());
  // 28 cards with an opening balance of 2023, 12 accepted over the fourteen months.
  const ToolRun demo = run(tool() + " demo " + d + " --cards 40 --months 14");
  ASSERT_EQ(demo.status, 0) << demo.out;
  EXPECT_NE(demo.out.find("Zamknięto rok 2023"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("miesiąc roboczy 2024.03"), std::string::npos) << demo.out;

  irv::ProgramState s;
  ASSERT_TRUE(irv::restore_mem(irv::MemFile::miesiac, dir.str(), s).ok());
  EXPECT_EQ(s.mm_rok, 2024);
  EXPECT_EQ(s.mm_miesiac, 3);
  EXPECT_TRUE(s.mm_rok_rej);
  ASSERT_TRUE(irv::restore_mem(irv::MemFile::num_par, dir.str(), s).ok());
  EXPECT_EQ(s.enum_ot, 40);
  EXPECT_GE(s.enum_zw, 14);
  EXPECT_GE(s.enum_wz, 1);
  EXPECT_GE(s.enum_bo, 1);

  // Write-offs of every registered month and of no other.
  const ToolRun odp = run(tool() + " dump " + d + " ODPISY");
  ASSERT_EQ(odp.status, 0);
  std::map<std::string, int> per_month;
  for (const auto& r : rows_of(odp.out)) {
    std::string key = r.at("rok");
    key.append(".").append(r.at("miesiac"));
    ++per_month[key];
  }
  for (int m = 1; m <= 12; ++m) EXPECT_GT(per_month[std::string("2023.").append(std::to_string(m))], 0) << m;
  EXPECT_GT(per_month["2024.1"], 0);
  EXPECT_GT(per_month["2024.2"], 0);
  EXPECT_EQ(per_month.size(), 14u);

  // The closing gave the cards that entered the register in 2023 an opening balance, and none to
  // those entering in 2024; a card withdrawn in 2023 has none either.
  const ToolRun baza = run(tool() + " dump " + d + " BAZA");
  ASSERT_EQ(baza.status, 0);
  int accepted_2023 = 0, accepted_2024 = 0, withdrawn_2023 = 0;
  for (const auto& r : rows_of(baza.out)) {
    const std::string accepted = r.at("start_ew").substr(0, 4);
    const bool withdrawn = r.at("do_dnia").rfind("2023", 0) == 0;
    if (withdrawn) {
      ++withdrawn_2023;
      EXPECT_EQ(r.at("wartosc_bo"), "0.00") << r.at("pozycja");
    } else if (accepted == "2023") {
      ++accepted_2023;
      EXPECT_NE(r.at("wartosc_bo"), "0.00") << r.at("pozycja");
    } else if (accepted == "2024") {
      ++accepted_2024;
      EXPECT_EQ(r.at("wartosc_bo"), "0.00") << r.at("pozycja");
    }
  }
  EXPECT_GT(accepted_2023, 0);
  EXPECT_GT(accepted_2024, 0);
  EXPECT_GT(withdrawn_2023, 0);

  // The first card accepted over the months, on its numbered OT document.
  const ToolRun h = run(tool() + " history " + d + " 29");
  ASSERT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("\nPZ;29 / 2023;2023."), std::string::npos) << h.out;

  // The same arguments give the same register.
  irv::test::TempDir again;
  ASSERT_EQ(run(tool() + " demo " + quoted(again.str()) + " --cards 40 --months 14").status, 0);
  EXPECT_EQ(run(tool() + " dump " + quoted(again.str()) + " BAZA").out, baza.out);

  for (const char* bad : {" --months 0", " --months 241", " --months x", " --months", " --months 2 x"})
    EXPECT_EQ(run(tool() + " demo " + d + "/nowy --cards 5" + bad).status, 2) << bad;
}

}  // namespace
