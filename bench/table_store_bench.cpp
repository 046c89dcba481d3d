// The table engine beside SQLite on the same machine, same data, same durability: N asset cards
// in the BAZA layout (68 fields, 1702-byte records) with its 6 tags (SQLite: 6 indexes).
// Durability: neither side forces data to disk during the run (ours: no flush; SQLite:
// synchronous=OFF, journal in memory); both leave it to the operating system.
// Usage: bench_table_store_bench [N] (or IRV_BENCH_N); N = 100000 is the goal run.
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/schema.h"
#include "engine/dbf_table.h"

using namespace irv;
using namespace irv::data;
using Clock = std::chrono::steady_clock;

namespace {

// Builds one set of pseudo-random cards, feeds it to the DBF table engine and to SQLite, and
// prints timings for append, scan, seek, tag rebuild and replace. Each phase reads the clock
// around the same work on both sides, and the sums from the scans are compared to show that both
// read the same data. The phases depend on their order: the tables filled by the append phase
// serve all later ones, and the table handle is closed and reopened when the mode must change
// between shared and exclusive. The files live in a temporary directory removed at the end.
double secs(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The callers pass times, so a ratio below 1 means our side was faster: 2 s against 4 s prints
// 0.50. A peer time of zero prints 0.00 instead of dividing by it.
void line(const char* name, double ours, double peer) {
  std::printf("%s ours=%.4f peer=%.4f ratio=%.2f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
  std::fflush(stdout);
}
void value(const char* name, double v, const char* unit) {
  std::printf("%s value=%.3f unit=%s\n", name, v, unit);
  std::fflush(stdout);
}

// The second number in statm is the resident set in pages, counted here as 4 KiB each, so 25600
// pages give 102400. If the file can't be opened or parsed the result is 0.
long rss_kb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, res = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &res) != 2) res = 0;
    std::fclose(f);
  }
  return res * 4;
}

// Ends the whole run with status 1 on the first failure, because later timings would measure a
// table in an unknown state.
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

// Amounts are whole grosze, so both sides get exact integers. The array size must match the cap of
// 30 on money_fields, since both are indexed by the same k.
struct Card {
  int pozycja;
  std::string nazwa, krst, dzial, numer;
  std::int64_t money[30];
};

}  // namespace

int main(int argc, char** argv) {
  long n = 100000;
  // The command-line argument is read second and so wins over the environment. Text that isn't a
  // number becomes 0 through atol and is then raised to 10.
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1) n = std::atol(argv[1]);
  if (n < 10) n = 10;
  if (n > 999999) n = 999999;  // a card's position is N(6): a million asked for makes 999 999 cards
  const TableDef* baza = find_table_def("BAZA");
  if (!baza) return 1;
  // The process id keeps two benchmarks running at once out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("irv-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "BAZA.DBF").string();
  std::printf("# N=%ld records of %d bytes, %zu tags; durability: no forced flush on either side\n", n,
              baza->record_length(), baza->tags.size());

  // The same cards for both.
  std::mt19937 rng(12345);
  // A shuffled 1..n gives every card a distinct position in random order. Appends therefore reach
  // the position index out of sequence, and any key from 1 to n is sure to exist in the seek
  // phase.
  std::vector<int> poz(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) poz[static_cast<std::size_t>(i)] = static_cast<int>(i + 1);
  std::shuffle(poz.begin(), poz.end(), rng);
  std::vector<int> money_fields;
  // Picks the first numeric fields of width 16 with 2 decimals, up to 30, so the generated amounts
  // fit and both sides read and write the same columns.
  for (int i = 0; i < static_cast<int>(baza->fields.size()) && money_fields.size() < 30; ++i)
    if (baza->fields[static_cast<std::size_t>(i)].type == FieldType::numeric &&
        baza->fields[static_cast<std::size_t>(i)].decimals == 2 &&
        baza->fields[static_cast<std::size_t>(i)].width == 16)
      money_fields.push_back(i);
  const char* words[] = {"Komputer", "Samochód", "Biurko", "Regał", "Drukarka", "Łódź", "Żuraw", "Szafa"};
  std::vector<Card> cards(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    Card& c = cards[static_cast<std::size_t>(i)];
    c.pozycja = poz[static_cast<std::size_t>(i)];
    c.nazwa = std::string(words[rng() % 8]) + " " + std::to_string(rng() % 100000);
    c.krst = std::to_string(100 + rng() % 900) + "-0000-00";
    c.dzial = "D";
    c.dzial += std::to_string(rng() % 50);
    c.numer = "INW/" + std::to_string(rng() % 1000000);
    // From 0 to 99999999 grosze, that is up to 999999.99.
    for (auto& m : c.money) m = static_cast<std::int64_t>(rng() % 100000000);
  }

  // ---- append
  CreateOptions co;
  co.tags = baza->tags;
  check(DbfTable::create(path, baza->fields, co), "create");
  // Clearing first matters for the one-by-one run, which reuses a single record: values of the
  // previous card must not carry over. The field lookups happen on every call and count in our
  // append time.
  auto fill = [&](DbfTable& t, Record& r, const Card& c) {
    const int fp = t.field_index("pozycja"), fn = t.field_index("nazwa"), fk = t.field_index("krst"),
              fd = t.field_index("dzial"), fnr = t.field_index("numer");
    r.clear();
    check(r.set(fp, c.pozycja), "set");
    check(r.set(fn, c.nazwa), "set");
    check(r.set(fk, c.krst), "set");
    check(r.set(fd, c.dzial), "set");
    check(r.set(fnr, c.numer), "set");
    for (std::size_t k = 0; k < money_fields.size(); ++k)
      check(r.set(money_fields[k], Money::from_grosze(c.money[k])), "set");
  };
  // One record at a time, as a station keying in cards appends them (each append takes and
  // releases its locks): reported beside the batch.
  {
    // A separate table, so that the batched run below also starts from an empty one.
    const std::string one_path = (dir / "BAZA1.DBF").string();
    check(DbfTable::create(one_path, baza->fields, co), "create");
    auto a0 = Clock::now();
    {
      // The inner scope destroys the handle before the clock is read again, so opening and closing
      // are both part of the reported time.
      std::unique_ptr<DbfTable> t;
      check(DbfTable::open(one_path, {}, t), "open");
      Record r(t->layout_ptr());
      for (const Card& c : cards) {
        fill(*t, r, c);
        check(t->append(r), "append");
      }
    }
    value("append_6_tags_one_by_one", secs(a0, Clock::now()), "s");
    std::filesystem::remove(one_path);
    std::filesystem::remove(data::index_path_for(one_path));
  }
  // In batches of 1000 records, each under one lock (as SQLite's side is one transaction).
  auto t0 = Clock::now();
  {
    std::unique_ptr<DbfTable> t;
    check(DbfTable::open(path, {}, t), "open");
    std::vector<Record> batch;
    batch.reserve(1000);
    for (const Card& c : cards) {
      batch.emplace_back(t->layout_ptr());
      fill(*t, batch.back(), c);
      if (batch.size() == 1000) {
        check(t->append_many(batch), "append");
        batch.clear();
      }
    }
    // Appends what is left over: with 2500 cards the loop writes two batches and 500 remain here.
    // When n is a multiple of 1000 the batch is empty.
    check(t->append_many(batch), "append");
  }
  auto t1 = Clock::now();
  sqlite3* db = nullptr;
  const std::string sqpath = (dir / "baza.sqlite").string();
  sqlite3_open(sqpath.c_str(), &db);
  // Set up as an expert would (64 KiB pages, a 1 GiB cache, memory-mapped reads), and as
  // undurable as our side here.
  sq(db,
     "PRAGMA page_size=65536; PRAGMA cache_size=-1048576; PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY;"
     " PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;");
  // The table gets every field of the layout, with numerics as INTEGER because money is stored as
  // whole grosze. Columns the insert doesn't name stay NULL.
  std::string ddl = "CREATE TABLE baza(";
  for (std::size_t i = 0; i < baza->fields.size(); ++i) {
    const FieldDef& f = baza->fields[i];
    ddl += (i ? "," : "") + f.name + (f.type == FieldType::numeric ? " INTEGER" : " TEXT");
  }
  ddl += ")";
  sq(db, ddl.c_str());
  // Created before the rows are inserted, so SQLite updates six indexes per row just as our side
  // updates its tags, instead of sorting them once at the end.
  sq(db,
     "CREATE INDEX b1 ON baza(pozycja); CREATE INDEX b2 ON baza(krst,numer); CREATE INDEX b3 ON baza(dzial,numer);"
     "CREATE INDEX b4 ON baza(numer); CREATE INDEX b5 ON baza(substr(krst,1,1),substr(dzial,1,2),numer);"
     "CREATE INDEX b6 ON baza(upper(nazwa));");
  auto t2 = Clock::now();
  {
    std::string ins = "INSERT INTO baza(pozycja,nazwa,krst,dzial,numer";
    for (int f : money_fields) ins += "," + baza->fields[static_cast<std::size_t>(f)].name;
    ins += ") VALUES(?,?,?,?,?";
    for (std::size_t k = 0; k < money_fields.size(); ++k) ins += ",?";
    ins += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ins.c_str(), -1, &st, nullptr);
    sq(db, "BEGIN");
    for (const Card& c : cards) {
      sqlite3_bind_int(st, 1, c.pozycja);
      // SQLITE_STATIC makes SQLite use the string in place without copying it. That holds because
      // cards stays alive and unchanged until the step is done.
      sqlite3_bind_text(st, 2, c.nazwa.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 3, c.krst.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 4, c.dzial.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 5, c.numer.c_str(), -1, SQLITE_STATIC);
      // Parameters 1 to 5 are the fields above, so amount k goes to 6 + k.
      for (std::size_t k = 0; k < money_fields.size(); ++k) sqlite3_bind_int64(st, static_cast<int>(6 + k), c.money[k]);
      sqlite3_step(st);
      // A statement must be reset after a step before new values can be bound to it.
      sqlite3_reset(st);
    }
    sq(db, "COMMIT");
    sqlite3_finalize(st);
  }
  auto t3 = Clock::now();
  line("append_6_tags", secs(t0, t1), secs(t2, t3));

  // ---- open and memory
  long rss0 = rss_kb();
  auto o0 = Clock::now();
  std::unique_ptr<DbfTable> t;
  check(DbfTable::open(path, {}, t), "open");
  check(t->set_order(1), "order");
  auto o1 = Clock::now();
  value("open_with_tags", secs(o0, o1) * 1000, "ms");

  // ---- full scan decoding 30 money fields
  auto s0 = Clock::now();
  std::int64_t sum = 0;
  {
    // The engine's whole-table read in record order (what the monthly run uses).
    check(t->scan([&](std::uint32_t, const data::Record& r) {
      for (int f : money_fields) sum += r.money(f).grosze();
      return Status::Ok();
    }),
          "scan");
  }
  auto s1 = Clock::now();
  // The same through the cursor (go_top/skip with the read-ahead window), for comparison.
  std::int64_t sum_cursor = 0;
  {
    check(t->set_order(0), "order");
    check(t->go_top(), "top");
    while (!t->eof()) {
      for (int f : money_fields) sum_cursor += t->current().money(f).grosze();
      check(t->skip(), "skip");
    }
  }
  auto s1c = Clock::now();
  // A mismatch is only reported and the run goes on. Using the sums also keeps the decoding from
  // being optimised away.
  if (sum_cursor != sum)
    std::fprintf(stderr, "cursor sum differs: %lld %lld\n", static_cast<long long>(sum_cursor),
                 static_cast<long long>(sum));
  value("scan_30_money_cursor", secs(s1, s1c), "s");
  // A fresh start time, so the cursor pass above isn't charged to SQLite.
  const auto q0 = Clock::now();
  std::int64_t sum2 = 0;
  {
    std::string q = "SELECT ";
    for (std::size_t k = 0; k < money_fields.size(); ++k)
      q += (k ? "," : "") + baza->fields[static_cast<std::size_t>(money_fields[k])].name;
    q += " FROM baza";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int k = 0; k < static_cast<int>(money_fields.size()); ++k) sum2 += sqlite3_column_int64(st, k);
    sqlite3_finalize(st);
  }
  auto s2 = Clock::now();
  if (sum != sum2)
    std::fprintf(stderr, "scan sums differ: %lld %lld\n", static_cast<long long>(sum), static_cast<long long>(sum2));
  line("scan_30_money", secs(s0, s1), secs(q0, s2));

  // ---- random keyed seeks
  const int kSeeks = 20000;
  std::vector<int> keys(kSeeks);
  for (int& k : keys) k = static_cast<int>(1 + rng() % static_cast<unsigned>(n));
  check(t->set_order(1), "order");
  std::vector<double> each;
  each.reserve(kSeeks);
  auto k0 = Clock::now();
  for (int k : keys) {
    char key[16];
    // The key is right-aligned to the six characters of the position field: 42 becomes four spaces
    // and "42". The limit of 999999 on n keeps every key within that width.
    std::snprintf(key, sizeof key, "%6d", k);
    auto a = Clock::now();
    check(t->seek(key), "seek");
    auto b = Clock::now();
    if (!t->found()) std::fprintf(stderr, "seek %d not found\n", k);
    // The single times leave out formatting the key, while the total from k0 to k1 includes it.
    each.push_back(secs(a, b));
  }
  auto k1 = Clock::now();
  std::vector<double> peer_each;
  peer_each.reserve(kSeeks);
  {
    sqlite3_stmt* st = nullptr;
    // Asking for nazwa makes SQLite fetch the row too, since the index on pozycja alone can't
    // supply it.
    sqlite3_prepare_v2(db, "SELECT rowid, nazwa FROM baza WHERE pozycja=?", -1, &st, nullptr);
    for (int k : keys) {
      auto a = Clock::now();
      sqlite3_bind_int(st, 1, k);
      if (sqlite3_step(st) != SQLITE_ROW) std::fprintf(stderr, "sqlite seek %d not found\n", k);
      sqlite3_reset(st);
      peer_each.push_back(secs(a, Clock::now()));
    }
    sqlite3_finalize(st);
  }
  auto k2 = Clock::now();
  line("random_seeks_20000", secs(k0, k1), secs(k1, k2));
  // Only the middle element has to be in its sorted place, so a full sort isn't needed. Both
  // vectors are reordered by this.
  std::nth_element(each.begin(), each.begin() + kSeeks / 2, each.end());
  std::nth_element(peer_each.begin(), peer_each.begin() + kSeeks / 2, peer_each.end());
  line("seek_median_us", each[kSeeks / 2] * 1e6, peer_each[kSeeks / 2] * 1e6);
  long rss1 = rss_kb();
  value("open_register_rss_growth", static_cast<double>(rss1 - rss0) / 1024.0, "MiB");
  value("table_size", static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0), "MiB");
  // The shared handle is closed before the same table is opened exclusively.
  t.reset();

  // ---- rebuild all tags
  OpenOptions xo;
  xo.exclusive = true;
  check(DbfTable::open(path, xo, t), "open exclusive");
  // Threaded (ours: a thread per tag; SQLite: its sorter's worker threads), then pinned to one
  // core on both sides.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, hence the minimum of 1 above; the request to SQLite is
  // capped at 8.
  sq(db, ("PRAGMA threads=" + std::to_string(std::min(cores, 8u))).c_str());
  auto r0 = Clock::now();
  check(t->rebuild_tags(), "rebuild");
  auto r1 = Clock::now();
  sq(db, "REINDEX baza");
  auto r2 = Clock::now();
  line("rebuild_6_tags", secs(r0, r1), secs(r1, r2));
  {
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    // Takes the lowest core this process is allowed to use, as core 0 may be outside its mask.
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    // Threads started later inherit the mask of the calling thread, so the rebuild's own threads
    // share the one core as well.
    sched_setaffinity(0, sizeof one, &one);
    sq(db, "PRAGMA threads=0");
    auto p0 = Clock::now();
    check(t->rebuild_tags(), "rebuild");
    auto p1 = Clock::now();
    sq(db, "REINDEX baza");
    auto p2 = Clock::now();
    // Restores the saved mask so that the replace phase isn't held to one core.
    sched_setaffinity(0, sizeof all, &all);
    line("rebuild_6_tags_one_core", secs(p0, p1), secs(p1, p2));
  }
  t.reset();

  // ---- replace two money fields in every record (shared): one record at a time, each write
  // taking its locks, reported beside the batches of 1000 records under one lock each
  check(DbfTable::open(path, {}, t), "open");
  std::uint32_t count = 0;
  check(t->raw_count(count), "count");
  {
    auto a0 = Clock::now();
    // Record numbers start at 1. Record 10 gets 0.20 and 0.11 here, then 0.30 and 0.10 in the
    // batched run, so the second pass changes both values in every record.
    for (std::uint32_t r = 1; r <= count; ++r)
      check(t->replace(r, {{"wart_pocz", Money::from_grosze(r * 2)}, {"umorz", Money::from_grosze(r + 1)}}), "replace");
    value("replace_2_money_one_by_one", secs(a0, Clock::now()), "s");
  }
  auto u0 = Clock::now();
  {
    std::vector<RecordChanges> batch;
    batch.reserve(1000);
    for (std::uint32_t r = 1; r <= count; ++r) {
      batch.push_back({r, {{"wart_pocz", Money::from_grosze(r * 3)}, {"umorz", Money::from_grosze(r)}}});
      // The last record also flushes, so no call is needed after the loop: with 2500 records the
      // writes come at 1000, 2000 and 2500.
      if (batch.size() == 1000 || r == count) {
        check(t->replace_many(batch), "replace");
        batch.clear();
      }
    }
  }
  auto u1 = Clock::now();
  {
    sqlite3_stmt* st = nullptr;
    // Rows inserted into a fresh table have rowids 1 to n, so r names the row directly. Neither
    // column is in any of the six indexes, so this measures row writes without index upkeep.
    sqlite3_prepare_v2(db, "UPDATE baza SET wart_pocz=?, umorz=? WHERE rowid=?", -1, &st, nullptr);
    sq(db, "BEGIN");
    for (long r = 1; r <= n; ++r) {
      sqlite3_bind_int64(st, 1, r * 3);
      sqlite3_bind_int64(st, 2, r);
      sqlite3_bind_int64(st, 3, r);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sq(db, "COMMIT");
    sqlite3_finalize(st);
  }
  auto u2 = Clock::now();
  line("replace_2_money", secs(u0, u1), secs(u1, u2));
  // Both sides close their files before the directory is deleted.
  t.reset();
  sqlite3_close(db);
  std::filesystem::remove_all(dir);
  return 0;
}
