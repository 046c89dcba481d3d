// The monthly run on a register of N cards (100 000 for the goal run): the computation against
// (a) reading BAZA.DBF once from start to end (the floor) and (b) the same computation in SQL by
// SQLite on the same cards; the registration (booking, write-off records, fold and rebuild of
// pending changes, forced write to disk) against the same in SQLite with a durable commit.
// The cards are in the working year with no withdrawal, so the SQL form of the value formulas
// is the in-year one: opening balance (or initial value) + changes of the year + pending change.
// Usage: bench_valuation_bench [N] (or IRV_BENCH_N).
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/settings_files.h"
#include "data/database.h"
#include "data/dbf_table.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"

using namespace irv;
using Steady = std::chrono::steady_clock;

namespace {

double secs(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void line(const char* name, double ours, double peer) {
  std::printf("%s ours=%.4f peer=%.4f ratio=%.2f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
  std::fflush(stdout);
}
void value(const char* name, double v, const char* unit) {
  std::printf("%s value=%.4f unit=%s\n", name, v, unit);
  std::fflush(stdout);
}
void check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::exit(1);
  }
}
void sq(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", err ? err : "?", sql);
    std::exit(1);
  }
}

const char* kClasses[] = {"491-0000-00", "741-0000-00", "291-0000-00"};
const char* kRates[] = {"30.00", "20.00", "10.00"};

}  // namespace

int main(int argc, char** argv) {
  long n = 100000;
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1) n = std::atol(argv[1]);
  if (n < 10) n = 10;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("irv-valbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  check(data::create_database(d), "create");
  std::printf("# N=%ld cards, working month 2024.03, durability: registration forces data to disk on both sides\n", n);

  // ---- the register: the same cards for both sides
  struct Src { int poz, cls; std::int64_t value, umorz, zwpd; int acc_month; };
  std::mt19937 rng(4242);
  std::vector<Src> src(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i)
    src[static_cast<std::size_t>(i)] = {static_cast<int>(i + 1), static_cast<int>(rng() % 3),
                                        100000 + static_cast<std::int64_t>(rng() % 20000000),
                                        static_cast<std::int64_t>(rng() % 50000),
                                        (i % 10 == 0) ? 12000 : 0, 1 + static_cast<int>(rng() % 3)};
  {
    std::unique_ptr<data::DbfTable> baza, krst;
    data::OpenOptions ex;
    ex.exclusive = true;
    check(data::DbfTable::open(data::table_path(d, "BAZA"), ex, baza), "open BAZA");
    check(data::DbfTable::open(data::table_path(d, "KRST"), ex, krst), "open KRST");
    for (int k = 0; k < 3; ++k) {
      data::Record r(krst->layout_ptr());
      check(r.set("krst", std::string(kClasses[k])), "krst");
      check(r.set("stawka", std::string(kRates[k])), "stawka");
      check(krst->append(r), "append KRST");
    }
    CardBinding b(baza->layout());
    data::Record r(baza->layout_ptr());
    for (const Src& s : src) {
      Card c;
      c.pozycja = s.poz;
      c.nazwa = "Środek trwały nr " + std::to_string(s.poz);
      c.krst = kClasses[s.cls];
      c.dzial = "ADM";
      c.numer = "INW/" + std::to_string(s.poz);
      c.z_dnia = Date::ymd(2020, s.acc_month, 10);
      c.start_ew = c.start_um = Date::ymd(2020, s.acc_month + 1, 1);
      c.wart_pocz = c.wart_pdum = c.wartosc_bo = c.wart_pd_bo = Money::from_grosze(s.value);
      c.umorz = Money::from_grosze(s.umorz);
      c.z_w = c.z_w_pd = Money::from_grosze(s.zwpd);
      r.clear();
      for (const auto& f : b.all_fields(c)) check(r.set(f.field, f.value), f.field.c_str());
      check(baza->append(r), "append BAZA");
    }
    check(baza->flush(), "flush");
  }
  ProgramState st;
  st.mm_rok = 2024;
  st.mm_miesiac = 3;
  st.mm_rok_rej = true;
  fix_period_dates(st);
  check(save_mem(MemFile::miesiac, d, st), "MIESIAC");

  // ---- floor: BAZA.DBF read once from start to end
  double floor_s = 0;
  {
    auto t0 = Steady::now();
    std::ifstream in(data::table_path(d, "BAZA"), std::ios::binary);
    std::vector<char> buf(1 << 20);
    std::uint64_t total = 0, sum = 0;
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
      total += static_cast<std::uint64_t>(in.gcount());
      sum += static_cast<unsigned char>(buf[0]);
    }
    floor_s = secs(t0, Steady::now());
    value("baza_bytes", static_cast<double>(total), "bytes");
    if (sum == 1) std::printf("#\n");
  }

  // ---- ours: compute
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
  data::OpenOptions sh;
  check(data::DbfTable::open(data::table_path(d, "BAZA"), sh, baza), "BAZA");
  check(data::DbfTable::open(data::table_path(d, "KRST"), sh, krst), "KRST");
  check(data::DbfTable::open(data::table_path(d, "OBROTY"), sh, obroty), "OBROTY");
  check(data::DbfTable::open(data::table_path(d, "ODPISY"), sh, odpisy), "ODPISY");
  RunTables t{baza.get(), krst.get(), obroty.get(), odpisy.get()};
  DkList list;
  auto t0 = Steady::now();
  check(compute_on_tables(t, st, list), "compute");
  const double ours_compute = secs(t0, Steady::now());

  // ---- SQLite: the same cards, the same computation in SQL
  sqlite3* db = nullptr;
  const std::string sqpath = (dir / "peer.sqlite").string();
  if (sqlite3_open(sqpath.c_str(), &db) != SQLITE_OK) return 1;
  sq(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
  sq(db, "CREATE TABLE krst(krst TEXT PRIMARY KEY, stawka INTEGER);"
         "CREATE TABLE baza(pozycja INTEGER PRIMARY KEY, nazwa TEXT, krst TEXT, dzial TEXT, numer TEXT,"
         " z_dnia TEXT, start_um TEXT, do_dnia TEXT, stawka INTEGER, wart_pdum INTEGER, wart_pd_bo INTEGER,"
         " wart_pd_bk INTEGER, z_wart_pd INTEGER, z_w_pd INTEGER, z_wartosc INTEGER, z_w INTEGER,"
         " umorz_bo INTEGER, umorz_bk INTEGER, z_umorz INTEGER, z_u INTEGER, umorz INTEGER, umorz_nk INTEGER);"
         "CREATE TABLE odpisy(pozycja INTEGER, krst TEXT, dzial TEXT, kwota INTEGER, kwota_nk INTEGER,"
         " miesiac INTEGER, rok INTEGER, stawka INTEGER);"
         "CREATE INDEX odpisy1 ON odpisy(pozycja, rok, miesiac);"
         "CREATE TABLE obroty(pozycja INTEGER, rodzaj TEXT, rok INTEGER, miesiac INTEGER, z_w INTEGER, z_w_pd INTEGER);"
         "CREATE INDEX obroty1 ON obroty(pozycja);");
  sq(db, "BEGIN");
  for (int k = 0; k < 3; ++k) {
    const std::string q = std::string("INSERT INTO krst VALUES('") + kClasses[k] + "'," +
                          std::to_string(Decimal::parse(kRates[k])->rescaled(2).units()) + ")";
    sq(db, q.c_str());
  }
  {
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO baza VALUES(?,?,?, 'ADM', ?, ?, ?, '', 0, ?, ?, 0, 0, ?, 0, ?, 0, 0, 0, 0, ?, 0)",
                       -1, &ins, nullptr);
    for (const Src& s : src) {
      const std::string nazwa = "Środek trwały nr " + std::to_string(s.poz);
      const std::string numer = "INW/" + std::to_string(s.poz);
      char zd[32], su[32];
      std::snprintf(zd, sizeof zd, "2020%02d10", s.acc_month);
      std::snprintf(su, sizeof su, "2020%02d01", s.acc_month + 1);
      sqlite3_bind_int(ins, 1, s.poz);
      sqlite3_bind_text(ins, 2, nazwa.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, kClasses[s.cls], -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 4, numer.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 5, zd, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 6, su, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 7, s.value);
      sqlite3_bind_int64(ins, 8, s.value);
      sqlite3_bind_int64(ins, 9, s.zwpd);
      sqlite3_bind_int64(ins, 10, s.zwpd);
      sqlite3_bind_int64(ins, 11, s.umorz);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  sq(db, "COMMIT");
  // W = round((wart_ew2 - z_w_pd) * rate / 1200), capped at R2 - z_w_pd; amounts in grosze, rate
  // in hundredths of a per cent; halves away from zero as ours.
  const char* compute_sql =
      "DROP TABLE IF EXISTS dk; CREATE TEMP TABLE dk AS "
      "WITH c AS (SELECT b.pozycja, b.nazwa, b.krst, b.dzial, b.numer, b.z_w_pd,"
      "  CASE WHEN b.stawka <> 0 THEN b.stawka ELSE COALESCE(k.stawka, 0) END AS rate,"
      "  (CASE WHEN b.wart_pd_bo = 0 THEN b.wart_pdum ELSE b.wart_pd_bo + b.wart_pd_bk END) + b.z_wart_pd + b.z_w_pd AS ew2,"
      "  b.umorz_bo + b.umorz_bk + b.z_umorz + b.z_u + b.umorz AS a"
      "  FROM baza b LEFT JOIN krst k ON k.krst = b.krst"
      "  WHERE substr(b.z_dnia,1,6) || '01' <= '20240301' AND b.start_um <= '20240301'"
      "    AND (b.do_dnia = '' OR b.do_dnia >= '20240301')),"
      " w AS (SELECT *, ew2 - a AS r2,"
      "  CASE WHEN ew2 - a > 0 THEN ((ew2 - z_w_pd) * rate + 60000) / 120000 ELSE 0 END AS w0 FROM c)"
      " SELECT pozycja, nazwa, krst, dzial, numer, rate,"
      "  CASE WHEN w0 >= r2 - z_w_pd THEN MAX(r2 - z_w_pd, 0) ELSE w0 END AS umorzenie FROM w;"
      "DELETE FROM dk WHERE umorzenie <= 0;"
      "CREATE INDEX dk1 ON dk(pozycja);";
  t0 = Steady::now();
  sq(db, compute_sql);
  const double peer_compute = secs(t0, Steady::now());
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(umorzenie) FROM dk", -1, &q, nullptr);
    sqlite3_step(q);
    const long long rows = sqlite3_column_int64(q, 0), sum = sqlite3_column_int64(q, 1);
    sqlite3_finalize(q);
    std::printf("# rows ours=%zu peer=%lld, sum of W ours=%lld peer=%lld grosze\n", list.size(), rows,
                static_cast<long long>(list.totals.naliczenia.grosze()), sum);
  }
  line("compute_vs_floor", ours_compute, floor_s);
  line("compute_vs_sqlite", ours_compute, peer_compute);

  // ---- registration
  RunClaim claim;
  check(claim.acquire(d), "claim");
  RunReport rep;
  t0 = Steady::now();
  check(register_on_tables(t, claim, d, st, list, Date::ymd(2030, 1, 1), rep, {5, 50}), "register");
  const double ours_register = secs(t0, Steady::now());
  if (rep.outcome != RunReport::Outcome::done) {
    std::fprintf(stderr, "registration: %s\n", rep.message.c_str());
    return 1;
  }
  const char* register_sql =
      "BEGIN;"
      "UPDATE baza SET umorz = umorz + (SELECT umorzenie FROM dk WHERE dk.pozycja = baza.pozycja)"
      " WHERE pozycja IN (SELECT pozycja FROM dk);"
      "INSERT INTO odpisy SELECT pozycja, krst, dzial, umorzenie, 0, 3, 2024, rate FROM dk;"
      "UPDATE baza SET z_wartosc = z_wartosc + z_w, z_wart_pd = z_wart_pd + z_w_pd, z_w = 0, z_w_pd = 0;"
      "UPDATE baza SET z_w = z_w + (SELECT COALESCE(SUM(o.z_w),0) FROM obroty o WHERE o.pozycja = baza.pozycja"
      "  AND o.rodzaj = 'ZW' AND o.rok = 2024 AND o.miesiac = 4);"
      "COMMIT;";
  t0 = Steady::now();
  sq(db, register_sql);
  const double peer_register = secs(t0, Steady::now());
  line("register_vs_sqlite", ours_register, peer_register);
  value("register_seconds", ours_register, "s");
  value("register_flush_seconds", rep.flush_seconds, "s");
  std::printf("# booked=%d cards_written=%d\n", rep.booked, rep.cards_written);
  sqlite3_close(db);
  baza.reset();
  krst.reset();
  obroty.reset();
  odpisy.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
