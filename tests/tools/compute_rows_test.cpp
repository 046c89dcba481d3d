// The monthly computation with its compact rows, the rows' texts read from the cards afterwards,
// against a pass that reads every field of every card and keeps whole rows: on a register kept by
// irvtool demo over two and a half years (value changes, withdrawals, corrections, year closings),
// every month of its last two years, and again with odd bytes in the cards' number fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/settings_files.h"
#include "data/database.h"
#include "engine/dbf_table.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"

namespace irv {
namespace {

struct Tables {
  explicit Tables(const std::string& dir) {
    for (auto [name, t] : {std::pair{"BAZA", &baza}, {"KRST", &krst}, {"OBROTY", &obroty}, {"ODPISY", &odpisy}}) {
      const Status s = data::DbfTable::open(data::table_path(dir, name), data::OpenOptions{}, *t);
      EXPECT_TRUE(s.ok()) << s.to_string();
    }
  }
  RunTables run() { return {baza.get(), krst.get(), obroty.get(), odpisy.get()}; }
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
};

struct WholeList {
  std::vector<DkRow> rows;
  DepreciationTotals totals;
};

// Every card read whole, its row made as the card is read, the list in the order of positions.
WholeList compute_whole(RunTables& t, const ProgramState& st) {
  std::map<std::string, Decimal> rates;
  const int f_krst = t.krst->field_index("krst"), f_stawka = t.krst->field_index("stawka");
  EXPECT_TRUE(t.krst
                  ->scan([&](std::uint32_t, const data::Record& r) {
                    rates.emplace(r.text(f_krst), r.decimal(f_stawka));
                    return Status::Ok();
                  })
                  .ok());
  MonthlyComputation run(st, [&rates](const std::string& krst) -> std::optional<Decimal> {
    auto it = rates.find(krst);
    if (it == rates.end()) return std::nullopt;
    return it->second;
  });
  CardBinding b(t.baza->layout());
  WholeList out;
  EXPECT_TRUE(t.baza
                  ->scan([&](std::uint32_t, const data::Record& r) {
                    if (std::optional<DkRow> row = run.add(b.load(r))) out.rows.push_back(std::move(*row));
                    return Status::Ok();
                  })
                  .ok());
  std::stable_sort(out.rows.begin(), out.rows.end(),
                   [](const DkRow& x, const DkRow& y) { return x.pozycja < y.pozycja; });
  out.totals = run.totals();
  return out;
}

// Both ways agree on every month of the two years before the working month (the cards as they
// are now, so that the skips of cards not yet in the register, not yet depreciated and withdrawn
// all occur). Returns the number of rows compared.
std::size_t compare_months(RunTables& t, int last_year) {
  std::size_t compared = 0;
  for (int year : {last_year - 1, last_year}) {
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(std::to_string(year) + "." + std::to_string(month));
      ProgramState st;
      st.mm_rok = year;
      st.mm_miesiac = month;
      st.mm_rok_rej = true;
      fix_period_dates(st);
      const WholeList want = compute_whole(t, st);
      DkList list;
      EXPECT_TRUE(compute_on_tables(t, st, list).ok());
      EXPECT_EQ(list.totals, want.totals);
      std::vector<DkRow> got;
      EXPECT_TRUE(read_dk_rows(t, list, got).ok());
      EXPECT_EQ(got.size(), want.rows.size());
      for (std::size_t i = 0; i < std::min(got.size(), want.rows.size()); ++i)
        EXPECT_EQ(got[i], want.rows[i]) << "row " << i << " pozycja " << want.rows[i].pozycja;
      // The names kept by the pass itself are the rows' names, and the list is the same.
      DkList named;
      DkNames names;
      EXPECT_TRUE(compute_on_tables(t, st, named, {}, &names).ok());
      EXPECT_EQ(named.rows(), list.rows());
      EXPECT_EQ(names.size(), list.size());
      for (std::size_t i = 0; i < std::min(got.size(), named.size()); ++i) {
        std::string_view name;
        EXPECT_TRUE(names.find(named.rows()[i].recno, name)) << "row " << i;
        EXPECT_EQ(name, got[i].nazwa) << "row " << i;
      }
      compared += got.size();
    }
  }
  return compared;
}

TEST(ComputeRows, CompactRowsGiveTheWholeRowsAndTotalsOfAKeptRegister) {
  test::TempDir dir;
  const test::CommandRun demo = test::run_command(
      test::shell_quoted(IRVTOOL_PATH) + " demo " + test::shell_quoted(dir.str()) + " --cards 300 --months 30", true);
  ASSERT_EQ(demo.status, 0) << demo.out;
  ProgramState working;
  ASSERT_TRUE(restore_mem(MemFile::miesiac, dir.str(), working).ok());

  std::uint32_t records = 0;
  std::map<std::string, std::pair<std::size_t, int>> field;  // offset and width of each field
  {
    Tables t(dir.str());
    RunTables rt = t.run();
    EXPECT_GT(compare_months(rt, working.mm_rok), 1000u);
    ASSERT_TRUE(t.baza->raw_count(records).ok());
    const data::RecordLayout& l = t.baza->layout();
    for (int i = 0; i < l.field_count(); ++i)
      field[l.field(i).name] = {static_cast<std::size_t>(l.offset(i)), l.field(i).width};
  }
  // Writes `bytes` into field `name` of record `r` (from 0) of BAZA.DBF, the tables closed.
  std::fstream f;
  std::size_t header = 0, length = 0;
  const auto open_file = [&] {
    f.open(data::table_path(dir.str(), "BAZA"), std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12] = {};
    f.read(reinterpret_cast<char*>(head), sizeof head);
    header = head[8] | (head[9] << 8);
    length = head[10] | (head[11] << 8);
  };
  const auto put = [&](std::uint32_t r, const std::string& name, std::string bytes) {
    const auto [offset, width] = field.at(name);
    bytes.resize(static_cast<std::size_t>(width), ' ');
    f.seekp(static_cast<std::streamoff>(header + r * length + offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };

  // Every amount of a card in every fourth card made up, so that each field the formulas read
  // (corrections, pending changes, the non-cost part, opening balances) changes some rows.
  open_file();
  std::mt19937 rng(99);
  for (std::uint32_t r = 1; r < records; r += 4) {
    for (const CardMoneyField& m : kCardMoneyFields) {
      const std::int64_t grosze = static_cast<std::int64_t>(rng() % 5000000) - (rng() % 7 == 0 ? 2000000 : 0);
      std::string bytes;
      ASSERT_TRUE(data::encode_numeric(Decimal(rng() % 3 == 0 ? 0 : grosze, 2), 16, 2, bytes).ok());
      put(r, m.name, bytes);
    }
  }
  ASSERT_TRUE(f.good());
  f.close();
  {
    Tables t(dir.str());
    RunTables rt = t.run();
    EXPECT_GT(compare_months(rt, working.mm_rok), 1000u);
  }

  // Bytes no writer of ours leaves, in the fields the formulas read: each third card gets one.
  // The general decoder reads them; both ways must still agree.
  const std::string odd[] = {"         +120.00", "         1500.5 ", "            .75 ",    "****************",
                             "       300.0    ", "               -", std::string(16, '\0'), "0000000000250.00"};
  const char* fields[] = {"wart_pd_bo", "umorz", "z_w_pd", "wart_pdum", "umorz_bo", "stawka", "z_umorz", "wart_nk_bo"};
  open_file();
  for (std::uint32_t r = 0; r < records; r += 3) {
    const std::string name = fields[r % std::size(fields)];
    std::string bytes = odd[(r / 3) % std::size(odd)];
    if (name == "stawka") bytes = bytes.substr(bytes.size() - 7);  // numeric 7,2
    put(r, name, bytes);
  }
  ASSERT_TRUE(f.good());
  f.close();
  Tables t(dir.str());
  RunTables rt = t.run();
  EXPECT_GT(compare_months(rt, working.mm_rok), 1000u);
}

}  // namespace
}  // namespace irv
