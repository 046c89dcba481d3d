// The reports' lists and the posting records beside SQLite, same data, same machine: N cards in
// the BAZA layout and 12 write-offs a card (N = 100 000: 1.2 M ODPISY records). Each of ours is
// the program's own builder; SQLite's side answers the same question set up as an expert would:
// 64 KiB pages, a 1 GiB cache, memory-mapped reads; typed columns (amounts and rates as whole
// units of their scale, dates as yyyymmdd integers, 0 for none, texts as they are with no
// padding); BAZA with the card's number as the row id and the tags as indexes; ODPISY
// `WITHOUT ROWID`, clustered by card, year and month, with an index by year and month covering
// the month's list; the planner's statistics gathered (ANALYZE), the written-off year walked card
// by card along ODPISY's clustering (CROSS JOIN fixes the loop order); every statement prepared
// and its columns found once, then read by index.
// It fills the same lists in C++ from its rows (the inventory book's row by the program's own
// ksiega_row), and both sides' rows and totals are compared ("same: yes"). The posting records:
// ours writes STyymmdd.ULM and forces it to disk; SQLite inserts them in one transaction with
// synchronous=FULL. Warm caches on both sides: each figure is the better of two runs.
// Usage: bench_reports_bench [N] (or IRV_BENCH_N).
#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/codepage.h"
#include "data/database.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "reports/posting.h"
#include "reports/report_lists.h"
#include "valuation/card_table.h"
#include "valuation/formulas.h"
#include "valuation/period.h"

using namespace irv;
using Steady = std::chrono::steady_clock;

namespace {

double secs(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// The ratio is our time over the peer's, so 0.50 means ours took half as long. A peer time of zero
// gives 0.0 in place of a division by zero. The flush lets each figure appear as soon as it is
// measured, also when the output goes to a pipe.
void line(const char* name, double ours, double peer) {
  std::printf("%s ours=%.4f peer=%.4f ratio=%.2f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
  std::fflush(stdout);
}
void value(const char* name, double v, const char* unit) {
  std::printf("%s value=%.3f unit=%s\n", name, v, unit);
  std::fflush(stdout);
}
void check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::exit(1);
  }
}
void sq(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", err ? err : "?", sql.c_str());
    std::exit(1);
  }
}
// The better of two runs of `fn`.
double best_of_two(const std::function<void()>& fn) {
  // The start value lies far above a real run, so the first time replaces it. Since fn runs twice,
  // it has to begin from a clean state: a callback that appends must first clear its list, or the
  // second run would double it.
  double best = 1e30;
  for (int i = 0; i < 2; ++i) {
    auto t0 = Steady::now();
    fn();
    best = std::min(best, secs(t0, Steady::now()));
  }
  return best;
}

// Src::cls and Src::dz index these two arrays. Their sizes, 5 and 6, are repeated in the rng()
// remainders and in the loops that fill the dictionaries on both sides, so a longer array needs
// those numbers changed too. The strings live as long as the program, which lets SQLite bind them
// without a copy.
const char* const kClasses[] = {"491-0000-00", "741-0000-00", "742-0000-00", "291-0000-00", "801-0000-00"};
const char* const kDzialy[] = {"ADM", "PROD", "MAG", "HAND", "TRAN", "SERW"};

// One card's source values, shared by both sides.
struct Src {
  int poz;
  int cls, dz;
  std::string numer, nazwa;
  // Both amounts are whole grosze: 100000 stands for 1000.00.
  std::int64_t value, umorz_bo;
  int acc_year, acc_month;
  bool withdrawn;
};

// ---- SQLite rows into the program's structures
std::string col_text(sqlite3_stmt* s, int i) {
  // SQLite answers a null pointer for NULL, which happens for a card's columns when the LEFT JOIN
  // finds no card; that becomes an empty string. The text is copied because the pointer holds only
  // until the statement steps on.
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : std::string();
}
Date col_date(sqlite3_stmt* s, int i) {
  // Splits a yyyymmdd integer: 20230630 / 10000 is 2023, 20230630 / 100 % 100 is 6, and 20230630 %
  // 100 is 30. Zero is the empty date, and NULL also arrives here as 0.
  const int v = sqlite3_column_int(s, i);
  return v == 0 ? Date{} : Date::ymd(v / 10000, v / 100 % 100, v % 100);
}
Money col_money(sqlite3_stmt* s, int i) { return Money::from_grosze(sqlite3_column_int64(s, i)); }

// The card fields a statement's columns hold, found by their names once, when the first row
// comes; every row is then read by column index.
class CardColumns {
 public:
  // Matching goes by column name, so a SELECT may list its fields in whatever order it likes, but
  // a name known neither here nor in kCardMoneyFields is skipped without a message and leaves its
  // Card field at the default.
  explicit CardColumns(sqlite3_stmt* s) {
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i) {
      const std::string name = sqlite3_column_name(s, i);
      Col c{i};
      // The money fields come from the program's own table, so a field added there is picked up
      // here as well. The names below are tried only when no money field matched.
      for (const CardMoneyField& f : kCardMoneyFields)
        if (name == f.name) {
          c.kind = Kind::money;
          c.money = f.member;
        }
      if (c.kind == Kind::none) {
        if (name == "pozycja")
          c = {i, Kind::integer, nullptr, nullptr, nullptr, &Card::pozycja};
        else if (name == "rok_prod")
          c = {i, Kind::integer, nullptr, nullptr, nullptr, &Card::rok_prod};
        else if (name == "stawka")
          c.kind = Kind::rate;
        else if (name == "z_dnia")
          c = {i, Kind::date, nullptr, &Card::z_dnia};
        else if (name == "start_ew")
          c = {i, Kind::date, nullptr, &Card::start_ew};
        else if (name == "start_um")
          c = {i, Kind::date, nullptr, &Card::start_um};
        else if (name == "do_dnia")
          c = {i, Kind::date, nullptr, &Card::do_dnia};
        else
          for (auto [field, member] : {std::pair{"nazwa", &Card::nazwa},
                                       {"krst", &Card::krst},
                                       {"dzial", &Card::dzial},
                                       {"numer", &Card::numer},
                                       {"producent", &Card::producent},
                                       {"opis_1", &Card::opis_1},
                                       {"opis_2", &Card::opis_2},
                                       {"konto", &Card::konto},
                                       {"podstawa1", &Card::podstawa1},
                                       {"podstawa3", &Card::podstawa3}})
            if (name == field) c = {i, Kind::text, nullptr, nullptr, member};
      }
      // Unmatched columns are left out here, so read() never meets Kind::none; its case is there
      // to complete the switch.
      if (c.kind != Kind::none) cols_.push_back(c);
    }
  }
  // Resets the whole card first. The inventory book reuses one Card for all its rows, and without
  // the reset a field missing from the SELECT could carry over whatever the caller had left in it.
  void read(sqlite3_stmt* s, Card& c) const {
    c = Card{};
    for (const Col& k : cols_) {
      switch (k.kind) {
        case Kind::money: c.*k.money = col_money(s, k.i); break;
        case Kind::date: c.*k.date = col_date(s, k.i); break;
        case Kind::text: c.*k.text = col_text(s, k.i); break;
        case Kind::integer: c.*k.integer = sqlite3_column_int(s, k.i); break;
        // The rate is stored in hundredths: 1000 becomes 10.00.
        case Kind::rate: c.stawka = Decimal(sqlite3_column_int64(s, k.i), 2); break;
        case Kind::none: break;
      }
    }
  }

 private:
  enum class Kind { none, money, date, text, integer, rate };
  // The constructor fills this by position, so the order of the members matters: the sixth value
  // in its braces is `integer`, the fifth `text`, the fourth `date`. Kind says which of the four
  // member pointers read() may follow; the others stay null.
  struct Col {
    int i = 0;
    Kind kind = Kind::none;
    Money Card::*money = nullptr;
    Date Card::*date = nullptr;
    std::string Card::*text = nullptr;
    int Card::*integer = nullptr;
  };
  std::vector<Col> cols_;
};

// What both sides' lists are compared by: every row's printed values, and the totals; each value
// appended with a separator.
struct Joined {
  // The separator keeps neighbouring values apart: 1 and 23 give "1|23|", while 12 and 3 give
  // "12|3|". Without it both would read "123" and two different rows could pass as the same.
  std::string t;
  Joined& operator<<(std::string_view v) {
    t.append(v);
    t.push_back('|');
    return *this;
  }
  Joined& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
  Joined& operator<<(const Date& d) { return *this << std::string_view(d.to_dbf()); }
  Joined& operator<<(const Money& m) { return *this << std::string_view(m.to_string()); }
  Joined& operator<<(const Decimal& d) { return *this << std::string_view(d.to_string()); }
};
// A field left out of this chain is not compared, so a difference in it would still print "same:
// yes". A new field of the book's row has to be added here to be covered.
std::string ki_text(const KiRow& k) {
  Joined j;
  j << k.pozycja << k.numer << k.nazwa << k.rok_prod << k.producent << k.z_dnia << k.podstawa1 << k.start_ew << k.stawka
    << k.opis_1 << k.opis_2 << k.do_dnia << k.podstawa3 << k.wart_pocz << k.wart_pdum << k.wart_poz << k.wart_ewid
    << k.krst << k.dzial << k.krst_opis << k.dzial_opis;
  return j.t;
}
// Leaves out some fields that the query does read, such as producent, konto and z_dnia; the
// amounts are all taken from kCardMoneyFields.
std::string stan_text(const Card& c) {
  Joined j;
  j << c.pozycja << c.nazwa << c.krst << c.dzial << c.numer << c.do_dnia << c.stawka;
  for (const CardMoneyField& f : kCardMoneyFields) j << c.*f.member;
  return j.t;
}
std::string tmu_text(const TmuRow& r) {
  Joined j;
  j << r.pozycja << r.nazwa << r.krst << r.dzial << r.numer << r.krst_opis << r.dzial_opis << r.razem << r.razemnk;
  for (std::size_t i = 0; i < 12; ++i) j << r.kwota[i] << r.kwotank[i] << r.stawka[i];
  return j.t;
}
// Rows are compared position by position, so both lists must have been put in the same order
// before. The size test comes first and also keeps b[i] in range.
template <class Row, class Text>
bool same_lists(const std::vector<Row>& a, const std::vector<Row>& b, Text text) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text(a[i]) != text(b[i])) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long n = 100000;
  // The argument wins over the environment variable, which wins over the default. atol answers 0
  // for text that is no number, and the lower limit then turns that into 10 cards.
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1) n = std::atol(argv[1]);
  if (n < 10) n = 10;
  if (n > 999999) n = 999999;  // a card's position is N(6): a million asked for makes 999 999 cards
  // The process number in the folder's name keeps two runs started at the same time out of each
  // other's tables.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("irv-bench-rap-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  check(data::create_database(d), "create");
  std::printf("# N=%ld cards, %ld write-offs (12 a card, year 2023); working month 2024.01\n", n, n * 12);

  // The fixed seed makes each run with the same N work on the same cards. The order of the rng()
  // calls in the loop is part of that: a call added or moved changes the values of all later
  // draws.
  std::mt19937 rng(4711);
  std::vector<Src> src(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    Src& s = src[static_cast<std::size_t>(i)];
    s.poz = static_cast<int>(i + 1);
    s.cls = static_cast<int>(rng() % 5);
    s.dz = static_cast<int>(rng() % 6);
    char numer[32];
    // Always seven digits, 42 giving "INW/0000042". The numbers are drawn at random and may
    // repeat, so an index on numer cannot be a unique one.
    std::snprintf(numer, sizeof numer, "INW/%07u", static_cast<unsigned>(rng() % 10000000));
    s.numer = numer;
    s.nazwa = "Środek trwały żółty nr " + std::to_string(s.poz);
    // Values run from 1000.00 to 100 999.99. The opening write-off below is 0 to 89 percent of
    // that, multiplied before it is divided so that the fraction is not lost: 100000 * 45 / 100 is
    // 45000 grosze.
    s.value = 100000 + static_cast<std::int64_t>(rng() % 10000000);
    s.umorz_bo = s.value * static_cast<std::int64_t>(rng() % 90) / 100;
    s.acc_year = 2015 + static_cast<int>(rng() % 8);
    // Stops at November because start_ew and start_um are set to the first day of the following
    // month as acc_month + 1, with no carry into the next year. The years end at 2022, so all
    // cards are acquired before the 2023 write-offs.
    s.acc_month = 1 + static_cast<int>(rng() % 11);
    s.withdrawn = rng() % 20 == 0;
  }
  // The reverse of col_date: 2023, 6, 30 gives 20230630. Such integers sort as the dates do, which
  // the range condition on do_dnia in the register's query relies on.
  auto date_int = [](int y, int m, int dd) { return y * 10000 + m * 100 + dd; };

  // ---- our tables
  std::unique_ptr<data::DbfTable> baza, krst, dzialy, odpisy;
  data::OpenOptions sh;
  check(data::DbfTable::open(data::table_path(d, data::baza::kName), sh, baza), "BAZA");
  check(data::DbfTable::open(data::table_path(d, data::krst::kName), sh, krst), "KRST");
  check(data::DbfTable::open(data::table_path(d, data::dzialy::kName), sh, dzialy), "DZIALY");
  check(data::DbfTable::open(data::table_path(d, data::odpisy::kName), sh, odpisy), "ODPISY");
  // The rates are 10.00, 15.00, 20.00, 25.00 and 30.00. The same formula and the same account
  // numbers fill SQLite's krst table further down, so the two loops have to change together.
  for (int k = 0; k < 5; ++k) {
    data::Record r(krst->layout_ptr());
    check(r.set("krst", std::string(kClasses[k])), "krst");
    check(r.set("nazwa", "KLASA " + std::to_string(k)), "krst");
    check(r.set("stawka", Decimal(1000 + 500 * k, 2)), "krst");
    check(r.set("konto", "070-0000-00000" + std::to_string(k)), "krst");
    check(r.set("konto_k", "400-0000-00000" + std::to_string(k)), "krst");
    check(r.set("konto_nk", "401-0000-00000" + std::to_string(k)), "krst");
    check(krst->append(r), "krst");
  }
  for (int k = 0; k < 6; ++k) {
    data::Record r(dzialy->layout_ptr());
    check(r.set("kod", std::string(kDzialy[k])), "dz");
    check(r.set("nazwa_1", "Dział " + std::string(kDzialy[k])), "dz");
    check(r.set("konto_k", "500-0000-00000" + std::to_string(k)), "dz");
    check(r.set("konto_nk", "501-0000-00000" + std::to_string(k)), "dz");
    check(dzialy->append(r), "dz");
  }
  auto t_fill = Steady::now();
  {
    std::vector<data::Record> batch;
    for (const Src& s : src) {
      // The reference holds only until the next emplace_back, which may move the vector's
      // contents, so a record is filled completely before the next one is made.
      data::Record& r = batch.emplace_back(baza->layout_ptr());
      check(r.set("pozycja", s.poz), "b");
      check(r.set("nazwa", s.nazwa), "b");
      check(r.set("krst", std::string(kClasses[s.cls])), "b");
      check(r.set("dzial", std::string(kDzialy[s.dz])), "b");
      check(r.set("numer", s.numer), "b");
      check(r.set("producent", std::string("Fabryka Łódź")), "b");
      check(r.set("konto", std::string("071-0000-000001")), "b");
      check(r.set("z_dnia", Date::ymd(s.acc_year, s.acc_month, 10)), "b");
      check(r.set("start_ew", Date::ymd(s.acc_year, s.acc_month + 1, 1)), "b");
      check(r.set("start_um", Date::ymd(s.acc_year, s.acc_month + 1, 1)), "b");
      for (const char* f : {"wart_pocz", "wart_pdum", "wartosc_bo", "wart_pd_bo"})
        check(r.set(f, Money::from_grosze(s.value)), "b");
      check(r.set("umorz_bo", Money::from_grosze(s.umorz_bo)), "b");
      if (s.withdrawn) check(r.set("do_dnia", Date::ymd(2023, 6, 30)), "b");
      // Cards go in a thousand at a time to bound the memory held. What remains is appended after
      // the loop; with N = 100 000 nothing remains and that last call gets an empty batch.
      if (batch.size() == 1000) {
        check(baza->append_many(batch), "append");
        batch.clear();
      }
    }
    check(baza->append_many(batch), "append");
    // The vector is used again for ODPISY, whose records have another layout, so no card may be
    // left in it.
    batch.clear();
    // The month is the outer loop, so ODPISY holds all cards of January, then all of February, and
    // so on. One card's twelve write-offs therefore lie about N records apart.
    for (int m = 1; m <= 12; ++m) {
      for (const Src& s : src) {
        data::Record& r = batch.emplace_back(odpisy->layout_ptr());
        check(r.set("pozycja", s.poz), "o");
        check(r.set("krst", std::string(kClasses[s.cls])), "o");
        check(r.set("dzial", std::string(kDzialy[s.dz])), "o");
        // One month of a yearly ten percent, in line with the rate of 10.00 set below: a value of
        // 1 200 000 grosze gives 10 000 a month. The division drops the remainder, and the SQLite
        // fill uses the same integer division so that the amounts agree to the grosz.
        check(r.set("kwota", Money::from_grosze(s.value / 120)), "o");
        // This second amount is non-zero in March, June, September and December only. The month
        // measured below is June, so its list and postings carry both amounts.
        check(r.set("kwota_nk", Money::from_grosze(m % 3 == 0 ? s.value / 1200 : 0)), "o");
        check(r.set("miesiac", m), "o");
        check(r.set("rok", 2023), "o");
        check(r.set("stawka", Decimal(1000, 2)), "o");
        if (batch.size() == 10000) {
          check(odpisy->append_many(batch), "append");
          batch.clear();
        }
      }
    }
    check(odpisy->append_many(batch), "append");
  }
  // Covers building the records as well as appending them. The SQLite fill is not timed, so this
  // figure stands without a peer.
  value("fill_ours_seconds", secs(t_fill, Steady::now()), "s");

  ProgramState st;
  // The working month is January 2024, right after the year of the write-offs. The date 20240101
  // written out in the register's query belongs to this choice and must move with it. The period
  // dates are fixed after these fields are set, and period_of(st) further down reads the finished
  // state.
  st.mm_rok = 2024;
  st.mm_miesiac = 1;
  st.mm_rok_rej = true;
  fix_period_dates(st);
  // Holds plain pointers, so the four tables must stay open until the last list is built; they are
  // closed at the end of main.
  const ReportTables t{baza.get(), krst.get(), dzialy.get(), odpisy.get(), d};
  KsiegaFilter filter;
  filter.wc = true;

  // ---- SQLite
  sqlite3* db = nullptr;
  const std::string sqpath = (dir / "peer.sqlite").string();
  if (sqlite3_open(sqpath.c_str(), &db) != SQLITE_OK) return 1;
  // As an expert sets it up for a shared network folder (no WAL there): 64 KiB pages, a 1 GiB
  // cache, memory-mapped reads.
  sq(db,
     "PRAGMA page_size=65536; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-1048576;"
     " PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY;");
  {
    // The peer's table is derived from the program's own definition of BAZA. The names and the
    // question marks are gathered in the order of def->fields, and the insert loop walks the same
    // order, so parameter i always belongs to the field of that name.
    const data::TableDef* def = data::find_table_def(data::baza::kName);
    std::string create = "CREATE TABLE baza(", names, marks;
    for (const data::FieldDef& f : def->fields) {
      const bool num =
          f.type == data::FieldType::numeric || f.type == data::FieldType::date || f.type == data::FieldType::datetime;
      // The comma depends on whether names is still empty, so names may grow only after this line.
      // The type must read exactly INTEGER for pozycja: only INTEGER PRIMARY KEY makes a column
      // the row id in SQLite.
      create += (names.empty() ? "" : ",") + f.name + (num ? " INTEGER" : " TEXT");
      if (f.name == "pozycja") create += " PRIMARY KEY";
      names += (names.empty() ? "" : ",") + f.name;
      marks += marks.empty() ? "?" : ",?";
    }
    sq(db, create + ");");
    // The index odpisy2 need not name pozycja: in a WITHOUT ROWID table SQLite stores the primary
    // key's columns in each secondary index. The month's query thus finds all its ODPISY columns
    // there without visiting the table.
    sq(db,
       "CREATE INDEX baza2 ON baza(krst, numer); CREATE INDEX baza3 ON baza(dzial, numer);"
       "CREATE INDEX baza4 ON baza(numer); CREATE INDEX baza6 ON baza(nazwa);"
       "CREATE TABLE odpisy(pozycja INTEGER, krst TEXT, dzial TEXT, kwota INTEGER, kwota_nk INTEGER,"
       " miesiac INTEGER, rok INTEGER, stawka INTEGER, kat_1 TEXT, kat_2 TEXT,"
       " PRIMARY KEY(pozycja, rok, miesiac)) WITHOUT ROWID;"
       "CREATE INDEX odpisy2 ON odpisy(rok, miesiac, krst, dzial, kat_1, kat_2, kwota, kwota_nk, stawka);");
    // One transaction spans both fills. With synchronous=FULL, an insert outside a transaction
    // would be committed and synced to disk on its own, and the 1.3 million rows of the goal run
    // would take far longer.
    sq(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO baza(" + names + ") VALUES(" + marks + ")").c_str(), -1, &ins, nullptr);
    for (const Src& s : src) {
      // SQLite counts parameters from 1, and every field moves i on, whichever branch binds it.
      int i = 1;
      for (const data::FieldDef& f : def->fields) {
        // These branches repeat the r.set calls of our own fill and must be kept in step with
        // them. A field named in neither gets 0 or an empty text; for a date, 0 reads back as the
        // empty date. SQLITE_TRANSIENT has SQLite copy the text, while SQLITE_STATIC is used for
        // literals that outlive the statement.
        const std::string& fn = f.name;
        if (fn == "pozycja")
          sqlite3_bind_int(ins, i, s.poz);
        else if (fn == "nazwa")
          sqlite3_bind_text(ins, i, s.nazwa.c_str(), -1, SQLITE_TRANSIENT);
        else if (fn == "krst")
          sqlite3_bind_text(ins, i, kClasses[s.cls], -1, SQLITE_STATIC);
        else if (fn == "dzial")
          sqlite3_bind_text(ins, i, kDzialy[s.dz], -1, SQLITE_STATIC);
        else if (fn == "numer")
          sqlite3_bind_text(ins, i, s.numer.c_str(), -1, SQLITE_TRANSIENT);
        else if (fn == "producent")
          sqlite3_bind_text(ins, i, "Fabryka Łódź", -1, SQLITE_STATIC);
        else if (fn == "konto")
          sqlite3_bind_text(ins, i, "071-0000-000001", -1, SQLITE_STATIC);
        else if (fn == "z_dnia")
          sqlite3_bind_int(ins, i, date_int(s.acc_year, s.acc_month, 10));
        else if (fn == "start_ew" || fn == "start_um")
          sqlite3_bind_int(ins, i, date_int(s.acc_year, s.acc_month + 1, 1));
        else if (fn == "do_dnia")
          sqlite3_bind_int(ins, i, s.withdrawn ? date_int(2023, 6, 30) : 0);
        else if (fn == "wart_pocz" || fn == "wart_pdum" || fn == "wartosc_bo" || fn == "wart_pd_bo")
          sqlite3_bind_int64(ins, i, s.value);
        else if (fn == "umorz_bo")
          sqlite3_bind_int64(ins, i, s.umorz_bo);
        else if (f.type != data::FieldType::character)
          sqlite3_bind_int(ins, i, 0);
        else
          sqlite3_bind_text(ins, i, "", 0, SQLITE_STATIC);
        ++i;
      }
      sqlite3_step(ins);
      // Makes the statement ready to run again. Bindings survive a reset, which does no harm
      // because each pass binds all parameters anew.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // The year, the rate of 10.00 as 1000 and the two empty categories are constants in the
    // statement, which leaves six parameters to bind.
    sqlite3_prepare_v2(db, "INSERT INTO odpisy VALUES(?,?,?,?,?,?,2023,1000,'','')", -1, &ins, nullptr);
    for (int m = 1; m <= 12; ++m)
      for (const Src& s : src) {
        sqlite3_bind_int(ins, 1, s.poz);
        sqlite3_bind_text(ins, 2, kClasses[s.cls], -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, kDzialy[s.dz], -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 4, s.value / 120);
        sqlite3_bind_int64(ins, 5, m % 3 == 0 ? s.value / 1200 : 0);
        sqlite3_bind_int(ins, 6, m);
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
    sqlite3_finalize(ins);
    sq(db, "COMMIT");
    sq(db,
       "CREATE TABLE krst(krst TEXT PRIMARY KEY, nazwa TEXT, stawka INTEGER, konto TEXT, konto_k TEXT, konto_nk TEXT);"
       "CREATE TABLE dzialy(kod TEXT PRIMARY KEY, nazwa_1 TEXT, nazwa_2 TEXT, konto_k TEXT, konto_nk TEXT);");
    for (int k = 0; k < 5; ++k)
      sq(db, std::string("INSERT INTO krst VALUES('") + kClasses[k] + "','KLASA " + std::to_string(k) + "'," +
                 std::to_string(1000 + 500 * k) + ",'070-0000-00000" + std::to_string(k) + "','400-0000-00000" +
                 std::to_string(k) + "','401-0000-00000" + std::to_string(k) + "')");
    for (int k = 0; k < 6; ++k)
      sq(db, std::string("INSERT INTO dzialy VALUES('") + kDzialy[k] + "','Dział " + kDzialy[k] +
                 "','','500-0000-00000" + std::to_string(k) + "','501-0000-00000" + std::to_string(k) + "')");
  }
  // The planner's statistics, as an expert gathers them once the tables are filled.
  sq(db, "ANALYZE");
  // The dictionaries as the peer's lists use them.
  Dictionaries dict;
  // Loaded once, before the timed parts, from our KRST and DZIALY. The peer's rows look up their
  // names here and not by a join, so both sides show the same descriptions.
  check(load_dictionaries(t, dict), "dictionaries");

  // The statement is prepared on each call, so its preparation counts in the timed run. An empty
  // bind is allowed for queries without parameters. The row callback must copy what it keeps,
  // because the column values change with the next step.
  auto each_row = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind,
                      const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
      std::exit(1);
    }
    if (bind) bind(q);
    while (sqlite3_step(q) == SQLITE_ROW) row(q);
    sqlite3_finalize(q);
  };
  const Period p = period_of(st);

  // ---- inventory book
  std::vector<KiRow> ki;
  const double ours_ki = best_of_two([&] {
    check(build_ksiega(t, st, filter, ki), "ksiega");
    sort_ksiega(ki, Grouping::by_dzial);
  });
  std::vector<KiRow> peer_ki;
  const double peer_ki_s = best_of_two([&] {
    // Needed because best_of_two runs this twice and the callback below appends.
    peer_ki.clear();
    Card c;
    // Declared inside the timed function, so each run looks the columns up once, at its first row,
    // when each_row has the statement ready.
    std::optional<CardColumns> cols;
    each_row(
        "SELECT pozycja, numer, nazwa, rok_prod, producent, z_dnia, podstawa1, start_ew, stawka, opis_1, opis_2,"
        " do_dnia, podstawa3, krst, dzial, wart_pocz, wart_pdum, wart_umpo, wartosc_bo, wart_pd_bo, wart_pd_bk,"
        " umorz_bo, umorz_bk, z_wart_pd, z_w_pd, z_umorz, z_u, umorz FROM baza ORDER BY numer",
        {}, [&](sqlite3_stmt* q) {
          if (!cols) cols.emplace(q);
          cols->read(q, c);
          // A card whose dat_ewi lies after dat_akt2 of the working month does not enter the book.
          // The test is done here with the program's own functions and not in the SQL.
          if (dat_ewi(c) > dat_akt2(st)) return;
          Money left = remaining_depreciable(c, p);
          // A negative remainder is shown as zero.
          if (left < Money()) left = Money();
          KiRow k = ksiega_row(c, left, p, rate_applied(c, dict.class_rate()));
          const Dictionaries::Klasa* kl = dict.klasa(c.krst);
          const Dictionaries::Dzial* dz = dict.dzial(c.dzial);
          // The lookup answers null for a code missing from the dictionary; the description is
          // then left empty.
          k.krst_opis = kl ? kl->nazwa : std::string();
          k.dzial_opis = dz ? dz->opis : std::string();
          peer_ki.push_back(std::move(k));
        });
    sort_ksiega(peer_ki, Grouping::by_dzial);
  });
  std::printf("# ksiega rows ours=%zu peer=%zu same: %s\n", ki.size(), peer_ki.size(),
              same_lists(ki, peer_ki, ki_text) ? "yes" : "NO");
  line("ksiega_vs_sqlite", ours_ki, peer_ki_s);

  // ---- state of the register
  std::vector<Card> stan, peer_stan;
  const double ours_stan = best_of_two([&] {
    check(build_stan(t, st, stan), "stan");
    sort_stan(stan, Grouping::by_dzial);
  });
  const double peer_stan_s = best_of_two([&] {
    peer_stan.clear();
    std::optional<CardColumns> cols;
    // The condition keeps cards never withdrawn (0) and those withdrawn on 2024-01-01 or later.
    // The cards given 2023-06-30, about one in twenty, fall out.
    each_row(
        "SELECT pozycja, nazwa, krst, producent, rok_prod, opis_1, opis_2, numer, z_dnia, dzial, konto, stawka,"
        " do_dnia, wart_pocz, wart_pdum, wart_pdnk, wart_umpo, wart_umpnk, wartosc_bo, wart_pd_bo, wart_nk_bo,"
        " umorz_bo, umorz_bopo, umorz_bonk, z_wartosc, z_wart_pd, z_wart_pnk, z_umorz, umorz, umorz_nk, z_w,"
        " z_w_pd, z_w_pnk, z_u, z_u_nk FROM baza WHERE do_dnia = 0 OR do_dnia >= 20240101"
        " ORDER BY pozycja",
        {}, [&](sqlite3_stmt* q) {
          if (!cols) cols.emplace(q);
          peer_stan.emplace_back();
          // Reads straight into the new element, which saves building a card and moving it in.
          cols->read(q, peer_stan.back());
        });
    sort_stan(peer_stan, Grouping::by_dzial);
  });
  std::printf("# stan rows ours=%zu peer=%zu same: %s\n", stan.size(), peer_stan.size(),
              same_lists(stan, peer_stan, stan_text) ? "yes" : "NO");
  line("stan_vs_sqlite", ours_stan, peer_stan_s);

  // ---- a month's write-offs
  const char* month_sql =
      "SELECT o.pozycja, o.krst, o.dzial, o.kat_1, o.kat_2, o.kwota, o.kwota_nk, o.stawka, b.nazwa, b.producent,"
      " b.rok_prod, b.opis_1, b.opis_2, b.numer, b.wart_pocz, b.z_dnia, b.konto, b.konto_k, b.konto_nk, b.do_dnia,"
      " b.wartosc_bo, b.umorz_bo, b.z_wartosc, b.z_wart_pd, b.z_umorz, b.umorz, b.umorz_nk, b.pozycja"
      " FROM odpisy o LEFT JOIN baza b ON b.pozycja = o.pozycja WHERE o.rok = ? AND o.miesiac = ?"
      " ORDER BY o.pozycja";
  // Shared by the month's list and by the postings below, so a change here shows in both figures.
  auto peer_month = [&](std::vector<NalRow>& out) {
    out.clear();
    each_row(
        month_sql,
        [](sqlite3_stmt* q) {
          // The first mark is rok and the second miesiac, the reverse of the order in which
          // build_month takes them (6, 2023).
          sqlite3_bind_int(q, 1, 2023);
          sqlite3_bind_int(q, 2, 6);
        },
        [&](sqlite3_stmt* q) {
          NalRow r;
          r.pozycja = sqlite3_column_int(q, 0);
          r.krst = col_text(q, 1);
          r.dzial = col_text(q, 2);
          r.kat_1 = col_text(q, 3);
          r.kat_2 = col_text(q, 4);
          r.umorzenie = col_money(q, 5);
          r.umorzenie2 = col_money(q, 6);
          r.stawka = Decimal(sqlite3_column_int64(q, 7), 2);
          // The same rate with three decimals: 10.00 becomes 10.000.
          r.wskaznik = r.stawka.rescaled(3);
          // Column 27 is the card's own pozycja from BAZA. As a primary key it is never NULL
          // there, so NULL means the join found no card; column 0 comes from ODPISY and could not
          // tell. The card's other columns then read as empty texts and zeros.
          r.card_found = sqlite3_column_type(q, 27) != SQLITE_NULL;
          r.nazwa = col_text(q, 8);
          r.producent = col_text(q, 9);
          r.rok_prod = sqlite3_column_int(q, 10);
          r.opis_1 = col_text(q, 11);
          r.opis_2 = col_text(q, 12);
          r.numer = col_text(q, 13);
          r.wart_pocz = col_money(q, 14);
          r.z_dnia = col_date(q, 15);
          r.konto = col_text(q, 16);
          r.konto_k = col_text(q, 17);
          r.konto_nk = col_text(q, 18);
          r.do_dnia = col_date(q, 19);
          r.wartosc_bo = col_money(q, 20);
          r.umorz_bo = col_money(q, 21);
          r.z_wartosc = col_money(q, 22);
          r.z_wart_pd = col_money(q, 23);
          r.z_umorz = col_money(q, 24);
          r.umorz = col_money(q, 25);
          r.umorz_nk = col_money(q, 26);
          out.push_back(std::move(r));
        });
  };
  std::vector<NalRow> nal, peer_nal;
  const double ours_nal = best_of_two([&] { check(build_month(t, st, 6, 2023, nal), "month"); });
  const double peer_nal_s = best_of_two([&] { peer_month(peer_nal); });
  // Rows are compared with the == of NalRow here, not through a joined text as in the other lists.
  std::printf("# month rows ours=%zu peer=%zu same: %s\n", nal.size(), peer_nal.size(), nal == peer_nal ? "yes" : "NO");
  line("month_list_vs_sqlite", ours_nal, peer_nal_s);

  // ---- write-offs realised in a year
  std::vector<RealisedRow> tmu, peer_tmu;
  const double ours_tmu = best_of_two([&] { check(build_realised(t, 2023, tmu), "realised"); });
  const double peer_tmu_s = best_of_two([&] {
    peer_tmu.clear();
    each_row(
        "SELECT b.pozycja, b.nazwa, b.producent, b.krst, b.dzial, b.numer, b.opis_1, b.opis_2, o.miesiac,"
        " o.kwota, o.kwota_nk, o.stawka FROM baza b CROSS JOIN odpisy o ON o.pozycja = b.pozycja AND o.rok = ?"
        " ORDER BY b.pozycja, o.miesiac",
        [](sqlite3_stmt* q) { sqlite3_bind_int(q, 1, 2023); },
        [&](sqlite3_stmt* q) {
          const int poz = sqlite3_column_int(q, 0);
          const int m = sqlite3_column_int(q, 8);
          // The month becomes an index into arrays of twelve, so a value outside 1 to 12 must not
          // get past this line.
          if (m < 1 || m > 12) return;
          // One card's write-offs arrive next to each other thanks to the ORDER BY, so a change of
          // number starts a new row. The test for empty comes first because back() needs an
          // element. A card with no write-off in the year gets no row, since the join drops it.
          if (peer_tmu.empty() || peer_tmu.back().pozycja != poz) {
            RealisedRow r;
            r.pozycja = poz;
            r.nazwa = col_text(q, 1);
            r.producent = col_text(q, 2);
            r.krst = col_text(q, 3);
            r.dzial = col_text(q, 4);
            r.numer = col_text(q, 5);
            r.opis_1 = col_text(q, 6);
            r.opis_2 = col_text(q, 7);
            const Dictionaries::Klasa* kl = dict.klasa(r.krst);
            const Dictionaries::Dzial* dz = dict.dzial(r.dzial);
            r.krst_opis = kl ? kl->nazwa : std::string();
            r.dzial_opis = dz ? dz->opis : std::string();
            peer_tmu.push_back(std::move(r));
          }
          RealisedRow& r = peer_tmu.back();
          const auto i = static_cast<std::size_t>(m - 1);
          // For a card of 1 200 000 grosze, June adds 10 000 to kwota[5] and 1000 to kwotank[5].
          // After December razem is 120 000 and razemnk, fed by four months, 4000.
          r.kwota[i] += col_money(q, 9);
          r.kwotank[i] += col_money(q, 10);
          r.stawka[i] = Decimal(sqlite3_column_int64(q, 11), 2);
          r.razem += col_money(q, 9);
          r.razemnk += col_money(q, 10);
        });
  });
  std::printf("# realised rows ours=%zu peer=%zu same: %s\n", tmu.size(), peer_tmu.size(),
              same_lists(tmu, peer_tmu, tmu_text) ? "yes" : "NO");
  line("realised_vs_sqlite", ours_tmu, peer_tmu_s);

  // ---- the posting records of a month: the list, the postings, the file
  const std::string out_dir = (dir / "dekrety").string();
  PostingRun run;
  const double ours_post =
      best_of_two([&] { check(post_month(t, st, 6, 2023, 1, Grouping::by_dzial, out_dir, run), "post"); });
  // Created before the timing starts, so the peer's figure covers reading, sorting and inserting
  // but not the making of the table.
  sq(db,
     "CREATE TABLE ulm_out(symbol TEXT, dokument TEXT, z_dnia TEXT, data_plat TEXT, symbol_k TEXT,"
     " dokument_k TEXT, z_dnia_k TEXT, kwota INTEGER, ilosc INTEGER, cena INTEGER, waluta TEXT, konto TEXT,"
     " rodzaj TEXT, rodzaj_2 TEXT, strona TEXT, opis TEXT, opis_2 TEXT, system TEXT, magazyn INTEGER,"
     " num_ewid INTEGER, data_dok TEXT, rok INTEGER, miesiac INTEGER, stanowisko INTEGER, pozycja INTEGER,"
     " zapis INTEGER, data TEXT, numer INTEGER, wskaznik TEXT, stat_roz TEXT, kat_1 TEXT, kat_2 TEXT)");
  std::size_t peer_postings = 0;
  const double peer_post = best_of_two([&] {
    std::vector<NalRow> rows;
    peer_month(rows);
    sort_month(rows, Grouping::by_dzial);
    // The peer uses the program's own sorting and posting rules, with the same arguments as
    // post_month above. The two sides thus differ in how the month is read and how the result is
    // stored.
    const std::vector<Posting> ps = generate_postings(rows, dict, 1, 6, 2023);
    peer_postings = ps.size();
    // The second run must find the table empty, or it would insert beside the first run's rows.
    // The deletion is part of the same transaction as the inserts.
    sq(db, "BEGIN; DELETE FROM ulm_out;");
    sqlite3_stmt* ins = nullptr;
    // Ten parameters carry what a Posting holds; the remaining columns get fixed empty texts and
    // zeros.
    sqlite3_prepare_v2(
        db, "INSERT INTO ulm_out VALUES(?,?,?,'','','','',?,0,0,'',?,'','',?,?,?,'',0,0,'',0,0,0,0,0,'',0,'','',?,?)",
        -1, &ins, nullptr);
    for (const Posting& x : ps) {
      sqlite3_bind_text(ins, 1, x.symbol.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 2, x.dokument.c_str(), -1, SQLITE_TRANSIENT);
      // The string from to_dbf() is gone at the end of this statement, so SQLite has to take its
      // own copy.
      sqlite3_bind_text(ins, 3, x.z_dnia.to_dbf().c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 4, x.kwota.grosze());
      sqlite3_bind_text(ins, 5, x.konto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 6, x.strona.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 7, x.opis.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 8, x.opis_2.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 9, x.kat_1.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 10, x.kat_2.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // Inside the timed function on purpose: the commit is what forces the rows to disk, as ours
    // does with its output.
    sq(db, "COMMIT");
  });
  // Only the numbers of postings are set side by side here, not their contents.
  std::printf("# postings ours=%zu peer=%zu\n", run.postings.size(), peer_postings);
  line("postings_vs_sqlite", ours_post, peer_post);

  // The plan of the year has no peer query; its time is reported alone.
  std::vector<PlanRow> plan;
  // Timed once, not as the better of two runs like the lists above.
  auto t0 = Steady::now();
  check(build_plan(t, st, plan), "plan");
  value("plan_seconds", secs(t0, Steady::now()), "s");

  // SQLite and the four tables are closed before the folder that holds their files is removed.
  sqlite3_close(db);
  baza.reset();
  krst.reset();
  dzialy.reset();
  odpisy.reset();
  std::error_code ec;
  // With the error code given, a folder that cannot be removed raises no exception, and the run
  // still ends with 0.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
