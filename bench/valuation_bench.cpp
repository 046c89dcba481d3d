// The monthly run on a register of N cards (100 000 for the goal run), both sides in one run, each
// figure the median of three runs with their range:
// - the computation (the complete formula: skips, withdrawals, the class rate, W, the non-cost
//   part N and the six totals) against the floor of reading and decoding BAZA.DBF by hand (on
//   the table as the cards were appended one by one, and on a copy written in large pieces), and
//   against SQLite in three forms: one set-based statement into a list, one statement streamed
//   to the host, and the columns read row by row with the formula on the host;
// - the registration (booking, write-off records, the new month, folding and rebuilding the
//   pending changes and corrections from the new month's documents, forced to disk) against the
//   same in SQLite, set-based and one statement per record, in one transaction with a DELETE
//   journal and synchronous=FULL (a shared network folder allows no WAL);
// - the peak resident memory of `irvtool compute` (the list printed, nothing else asked) over its
//   base: the same command on a register without cards.
// Both sides hold the same cards: every one of BAZA's 68 fields filled at realistic widths. The
// SQLite side is set up as an expert would: 64 KiB pages, a 1 GiB cache, memory-mapped reads,
// prepared statements, the indexes of the table's tags.
// Usage: bench_valuation_bench [N] (or IRV_BENCH_N).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/settings_files.h"
#include "data/database.h"
#include "engine/dbf_table.h"
#include "figures.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"

using namespace irv;
using Steady = std::chrono::steady_clock;
using bench::line;
using bench::Runs;
using bench::value;
namespace fs = std::filesystem;

namespace {

// Number of repetitions behind every figure. Each of the timing loops in main adds one value per
// repetition, so the series that are set against each other have equal length, which best_of
// relies on.
constexpr int kReps = 3;

double secs(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Takes the smallest value of each repetition across the forms, not the form with the best median.
// With {0.30, 0.20, 0.40} and {0.25, 0.35, 0.31} the result is {0.25, 0.20, 0.31}, whose median
// 0.25 lies below both 0.30 and 0.31, so the peer is judged at its most favourable. The list of
// forms must not be empty, and every form needs at least as many values as the first one.
Runs best_of(const std::vector<const Runs*>& forms) {
  Runs out;
  for (std::size_t i = 0; i < forms.front()->v.size(); ++i) {
    double b = forms.front()->v[i];
    for (const Runs* f : forms) b = std::min(b, f->v[i]);
    out.v.push_back(b);
  }
  return out;
}

// Reports a limit without enforcing it: a missed bar changes only the printed word, not the exit
// code. A measured value equal to the limit still counts as met.
void bar(const char* name, double measured, double limit) {
  std::printf("BAR %s measured=%.3f limit=%.3f %s\n", name, measured, limit, measured <= limit ? "met" : "MISSED");
  std::fflush(stdout);
}
// Ends the whole run on the first failed step, since every later figure would rest on an
// incomplete register. The text in `what` is the only hint at the place, so give it the step or
// the field name.
void check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::exit(1);
  }
}
// Runs a script of one or more statements separated by semicolons and drops any rows. It serves
// for settings, schema and transaction borders; statements that are timed or repeated go through
// prep and run_stmt instead, so that parsing stays out of the measurement.
void sq(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", err ? err : "?", sql.c_str());
    std::exit(1);
  }
}
// Compiles a single statement; the caller owns it and has to finalize it before the connection is
// closed.
sqlite3_stmt* prep(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
    std::exit(1);
  }
  return st;
}
// Steps a statement to its end, drops any rows and resets it so it can run again. The reset keeps
// the bound values, so a parameter that is not bound anew holds the value of the previous run.
// Anything other than a clean end stops the program.
void run_stmt(sqlite3* db, sqlite3_stmt* st) {
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  sqlite3_reset(st);
}

// Packs a date into one integer, 5 March 2024 becoming 20240305, so that integer order is date
// order. The empty date is 0 and sorts before every real date, which is why the SQL tests for 0
// before it compares. Dividing by 100 and adding 1 again gives the first of the month: 20240315 /
// 100 * 100 + 1 = 20240301.
int ymd(Date d) { return d.empty() ? 0 : d.year() * 10000 + d.month() * 100 + d.day(); }

// ------------------------------------------------------------------ the register

struct ClassDef {
  const char* krst;
  const char* nazwa;
  const char* stawka;
};
// The krst values must be distinct: the SQLite table has a unique index on them, and a second row
// for one class would make the join return its cards twice. Cards draw their class from this list
// alone, so each card finds its row.
const ClassDef kClasses[] = {
    {"491-0000-00", "Zestawy komputerowe", "30.00"},
    {"487-0000-00", "Urządzenia biurowe", "20.00"},
    {"741-0000-00", "Samochody osobowe", "20.00"},
    {"742-0000-00", "Samochody ciężarowe", "20.00"},
    {"291-0000-00", "Budynki biurowe", "2.50"},
    {"101-0000-00", "Budynki produkcyjne", "2.50"},
    {"343-0000-00", "Maszyny do obróbki", "14.00"},
    {"626-0000-00", "Wyposażenie techniczne", "10.00"},
    {"803-0000-00", "Meble biurowe", "20.00"},
    {"444-0000-00", "Urządzenia chłodnicze", "18.00"},
    {"662-0000-00", "Urządzenia telekomunikacyjne", "18.00"},
    {"808-0000-00", "Narzędzia", "20.00"},
};
const char* kNames[] = {"Komputer przenośny",    "Zestaw komputerowy",   "Drukarka laserowa",
                        "Samochód osobowy",      "Samochód dostawczy",   "Wózek widłowy",
                        "Tokarka CNC",           "Frezarka pionowa",     "Biurko narożne",
                        "Szafa aktowa",          "Regał magazynowy",     "Klimatyzator ścienny",
                        "Centrala telefoniczna", "Serwer plików",        "Projektor multimedialny",
                        "Kserokopiarka",         "Chłodnia przemysłowa", "Sprężarka śrubowa",
                        "Żuraw warsztatowy",     "Łódź motorowa"};
const char* kMakers[] = {"Dell Technologies",        "Hewlett-Packard Polska",
                         "Toyota Motor Poland",      "Fabryka Mebli Biurowych \"Forma\"",
                         "Zakłady Mechaniczne Łódź", "Kyocera Document Solutions",
                         "Samsung Electronics",      "Jungheinrich Polska"};
const char* kDepts[] = {"ADM", "PROD", "MAG", "TRAN", "KSIĘ", "IT", "HAND", "SERW"};
const char* kWords[] = {"kolor szary",        "nr seryjny", "z osprzętem",        "po modernizacji",
                        "gwarancja 36 mies.", "stan dobry", "wersja rozszerzona", "z oprogramowaniem",
                        "pomieszczenie 214",  "hala B"};

// The wanted length is drawn from min_len to max_len, both included, and counted in bytes: for 20
// and 60 it is 20 + rng() % 41. With min_len 0 the text can come out empty. max_len must not be
// smaller than min_len, because the subtraction is unsigned.
std::string words(std::mt19937& rng, std::size_t min_len, std::size_t max_len) {
  const std::size_t want = min_len + rng() % (max_len - min_len + 1);
  std::string s;
  while (s.size() < want) {
    if (!s.empty()) s += ", ";
    s += kWords[rng() % std::size(kWords)];
  }
  return s.substr(0, want);
}
// The argument is in grosze, not in whole złoty: zl(120000) is 1 200.00.
Money zl(std::int64_t grosze) { return Money::from_grosze(grosze); }

// One card of a register in its working year 2024 (March), every field filled.
Card make_card(std::mt19937& rng, int poz) {
  Card c;
  c.pozycja = poz;
  const ClassDef& k = kClasses[rng() % std::size(kClasses)];
  c.nazwa = std::string(kNames[rng() % std::size(kNames)]) + " " + std::to_string(1000 + rng() % 9000);
  c.krst = k.krst;
  c.producent = kMakers[rng() % std::size(kMakers)];
  c.rok_prod = 1995 + static_cast<int>(rng() % 30);
  c.opis_1 = words(rng, 20, 60);
  c.opis_2 = words(rng, 0, 40);
  c.numer = "ST/" + std::to_string(2005 + rng() % 20) + "/" + std::to_string(100000 + poz);
  c.konto = "011-" + std::to_string(1000 + rng() % 9000) + "-00" + std::to_string(1000 + rng() % 9000);
  c.dzial = kDepts[rng() % std::size(kDepts)];
  c.test_1 = "T";
  c.test_2 = "N";
  c.test_3 = "N";
  c.status = "A";
  const bool this_year = rng() % 10 < 2;  // accepted in January..March 2024
  c.z_dnia = this_year ? Date::ymd(2024, 1 + static_cast<int>(rng() % 3), 1 + static_cast<int>(rng() % 28))
                       : Date::ymd(2008 + static_cast<int>(rng() % 16), 1 + static_cast<int>(rng() % 12),
                                   1 + static_cast<int>(rng() % 28));
  // Both start dates are the first day of the month after acceptance: a card accepted on 14
  // February 2024 starts on 1 March 2024. The formula compares start_um with the working month, so
  // the most recent cards are among those that exercise its skipping rule.
  c.start_ew = c.start_um = c.z_dnia.first_of_month().add_months(1);
  c.data_rej = c.z_dnia;
  c.time_rej = DateTime::from_parts(c.z_dnia.year(), c.z_dnia.month(), c.z_dnia.day(), 10, 15, 30).value();
  c.time_upd = DateTime::from_parts(2024, 3, 5, 12, 0, 0).value();
  c.user_rej = "ADMI";
  c.user_upd = "KSIE";
  c.podstawa1 = "Faktura VAT nr FV/" + std::to_string(rng() % 9999) + "/" + std::to_string(c.z_dnia.year());
  const std::int64_t value = 50000 + static_cast<std::int64_t>(rng() % 50000000);  // 500 zł .. 500 000 zł
  c.wart_pocz = c.wart_pdum = zl(value);
  // About one card in five has a non-cost part, between a half and a fifth of its value. The flag
  // also steers the other non-cost amounts and konto_nk below, so a card without the part keeps
  // zeros there and its N comes out as zero.
  const bool noncost = rng() % 5 == 0;
  if (noncost) c.wart_pdnk = zl(value / (2 + static_cast<std::int64_t>(rng() % 4)));
  if (!this_year) {
    // The opening balance of 2024 with the write-offs of the years before.
    const std::int64_t done = value * static_cast<std::int64_t>(rng() % 100) / 100;
    // Only cards from earlier years get opening balances. For the others these fields stay zero,
    // and the formula then falls back to the initial values wart_pocz, wart_pdum and wart_pdnk.
    c.wartosc_bo = c.wart_pd_bo = zl(value);
    c.wart_nk_bo = c.wart_pdnk;
    // The share written off is 0 to 99 percent, so at least a hundredth of the value is left and
    // the write-offs of the current year below cannot be zero.
    c.umorz_bo = zl(done);
    c.umorz_bonk = noncost ? zl(c.wart_pdnk.grosze() * static_cast<std::int64_t>(rng() % 100) / 100) : Money();
    c.umorz_bopo = c.umorz_bo - c.umorz_bonk;
    // A sixtieth of the value is two months at 10 percent a year: 1 200 000 grosze give 20 000, or
    // 10 000 a month. The minimum keeps the opening and current write-offs together from exceeding
    // the value; with 99 percent already written off, only 12 000 are left and that is the amount
    // taken.
    c.umorz = zl(std::min<std::int64_t>(value - done, value / 60));  // January and February
    c.umorz_nk = noncost ? zl(c.wart_pdnk.grosze() / 60) : Money();
  }
  if (rng() % 20 == 0) {  // a value change registered in February
    // These amounts are already folded into the z_wartosc group, unlike the pending z_w group
    // below, which the registration still has to move here. Having both kinds in the register
    // makes the fold add to values that are not always zero.
    c.z_wartosc = c.z_wart_pd = zl(static_cast<std::int64_t>(rng() % 500000));
    c.z_umorz = zl(static_cast<std::int64_t>(rng() % 20000));
  }
  if (rng() % 20 == 0) {  // a value change of March, pending
    // The change runs from -1 000.00 to 1 999.99 zł, so decreases occur too. The cast has to come
    // before the subtraction, since the generator's result is unsigned and would wrap around
    // instead of going negative.
    c.z_w = c.z_w_pd = zl(static_cast<std::int64_t>(rng() % 300000) - 100000);
    c.z_u = zl(static_cast<std::int64_t>(rng() % 10000));
    if (noncost) c.z_w_pnk = zl(static_cast<std::int64_t>(rng() % 50000));
    c.podstawa2 = "Dokument ZW nr " + std::to_string(rng() % 999) + " / 2024";
    c.dnia = Date::ymd(2024, 3, 1 + static_cast<int>(rng() % 28));
  }
  if (rng() % 50 == 0) {  // an opening-balance correction of March
    // Corrections count in the formula only on top of a non-zero opening balance. The registration
    // clears them without adding them to anything, in contrast to the pending changes.
    c.wartosc_bk = c.wart_pd_bk = zl(static_cast<std::int64_t>(rng() % 100000));
    c.umorz_bk = c.umorz_bkpo = zl(static_cast<std::int64_t>(rng() % 20000));
  }
  // One draw decides both cases so that they exclude each other: 0 to 2 gives a withdrawal in
  // 2023, 3 and 4 one in February or March 2024, and the other 95 of 100 leave the card in use.
  const auto w = rng() % 100;
  if (w < 3) {
    c.do_dnia = Date::ymd(2023, 1 + static_cast<int>(rng() % 12), 15);  // withdrawn long ago
  } else if (w < 5) {
    c.do_dnia = Date::ymd(2024, 2 + static_cast<int>(rng() % 2), 20);  // withdrawn this year
  }
  if (!c.do_dnia.empty()) c.podstawa3 = "Protokół likwidacji nr " + std::to_string(rng() % 999);
  c.wskaznik = Decimal(1000, 3);
  // One card in seven has a rate of its own, from 5.00 to 34.99 percent. Zero is not a rate here
  // but the sign that the rate of the card's class applies, so the remaining cards exercise the
  // join with KRST.
  c.stawka = rng() % 7 == 0 ? Decimal(static_cast<std::int64_t>(500 + rng() % 3000), 2) : Decimal(0, 2);
  c.konto_k = "401-0" + std::to_string(100 + rng() % 900) + "-000000";
  c.konto_nk = noncost ? "402-0" + std::to_string(100 + rng() % 900) + "-000000" : "";
  c.kat_1 = "K" + std::to_string(rng() % 100);
  c.kat_2 = "GR" + std::to_string(rng() % 10);
  if (rng() % 10 == 0) {
    c.data_wyd = Date::ymd(2023, 1 + static_cast<int>(rng() % 12), 3);
    c.pracownik = 1 + static_cast<int>(rng() % 500);
  }
  c.uwagi_1 = words(rng, 40, 200);
  c.uwagi_2 = words(rng, 0, 120);
  c.plik_zakup =
      "\\\\serwer\\dokumenty\\faktury\\" + std::to_string(c.z_dnia.year()) + "\\FV_" + std::to_string(poz) + ".pdf";
  return c;
}

// A record's fields as SQLite columns: texts as UTF-8, amounts and rates as whole units of their
// scale, dates as yyyymmdd (0: empty), date-times as seconds.
struct Columns {
  explicit Columns(const data::RecordLayout& l) : layout(l) {}
  // With `pozycja_key` the column is declared INTEGER PRIMARY KEY, which SQLite treats as the row
  // id itself, so a card is found without a separate index. This suits only the card table: the
  // document and write-off tables hold several rows for one card.
  std::string ddl(const std::string& table, bool pozycja_key) const {
    std::string s = "CREATE TABLE " + table + "(";
    for (int i = 0; i < layout.field_count(); ++i) {
      const data::FieldDef& f = layout.field(i);
      if (i) s += ", ";
      s += f.name + (f.type == data::FieldType::character ? " TEXT" : " INTEGER");
      if (pozycja_key && f.name == "pozycja") s += " PRIMARY KEY";
    }
    return s + ")";
  }
  // Names no columns and therefore fits only a table made by ddl from the same layout. Three
  // fields give VALUES(?,?,?).
  std::string insert(const std::string& table) const {
    std::string s = "INSERT INTO " + table + " VALUES(";
    for (int i = 0; i < layout.field_count(); ++i) s += i ? ",?" : "?";
    return s + ")";
  }
  // Every field has to be bound on every call, because the statement is reused and a parameter
  // left out would carry the previous record's value. A new field type therefore needs its own
  // case here and a column type in ddl.
  void bind(sqlite3_stmt* st, const data::Record& r) const {
    for (int i = 0; i < layout.field_count(); ++i) {
      const data::FieldDef& f = layout.field(i);
      switch (f.type) {
        case data::FieldType::character: {
          const std::string t = r.text(i);
          // The text lives only until the end of this case, while the statement runs after bind
          // has returned, so SQLite is told to make its own copy.
          sqlite3_bind_text(st, i + 1, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
          break;
        }
        // The scale is dropped and the whole units are stored: 1 234.50 with two decimals becomes
        // 123450. The SQL formula thus works on integers throughout and can agree with ours to the
        // grosz.
        case data::FieldType::numeric: sqlite3_bind_int64(st, i + 1, r.decimal(i).units()); break;
        case data::FieldType::date: sqlite3_bind_int(st, i + 1, ymd(r.date(i))); break;
        case data::FieldType::datetime: {
          const DateTime dt = r.datetime(i);
          sqlite3_bind_int64(st, i + 1, dt.empty() ? 0 : dt.to_epoch_seconds());
          break;
        }
      }
    }
  }
  const data::RecordLayout& layout;
};

// ------------------------------------------------------------------ the floor

// The fields the formulas read, found once; each record decoded by hand from a buffer of 1 MiB.
struct Floor {
  explicit Floor(const data::RecordLayout& l) {
    for (const char* m :
         {"wart_pocz",  "wart_pdum",  "wart_pdnk",  "wart_umpo", "wart_umpnk", "wartosc_bo", "wart_pd_bo", "wart_nk_bo",
          "umorz_bo",   "umorz_bonk", "z_wartosc",  "z_wart_pd", "z_wart_pnk", "z_umorz",    "z_umorz_nk", "z_w",
          "z_w_pd",     "z_w_pnk",    "z_u",        "z_u_nk",    "umorz",      "umorz_nk",   "wartosc_bk", "wart_pd_bk",
          "wart_nk_bk", "umorz_bk",   "umorz_bknk", "pozycja",   "stawka"}) {
      // Each name must be a field of the layout, as the index is used directly. A field newly read
      // by the formula has to be added here as well as to kComputeSelect, q_rows and row_money, or
      // the forms no longer do the same work.
      const int i = l.find(m);
      nums.push_back({static_cast<std::size_t>(l.offset(i)), static_cast<std::size_t>(l.field(i).width)});
    }
    for (const char* d : {"z_dnia", "start_ew", "start_um", "do_dnia"})
      dates.push_back(static_cast<std::size_t>(l.offset(l.find(d))));
    krst = static_cast<std::size_t>(l.offset(l.find("krst")));
    length = static_cast<std::size_t>(l.record_length());
  }
  // Reads digits and a minus sign and passes over everything else. The decimal point is thus
  // skipped and the amount comes out in units of its last decimal: "  -123.45" gives -12345. A
  // blank field gives 0, and so does an empty date.
  static std::int64_t number(const char* p, std::size_t w) {
    std::int64_t v = 0;
    bool neg = false;
    for (std::size_t i = 0; i < w; ++i) {
      const char c = p[i];
      if (c >= '0' && c <= '9')
        v = v * 10 + (c - '0');
      else if (c == '-')
        neg = true;
    }
    return neg ? -v : v;
  }
  // Reads the file and sums every decoded value (so that nothing is optimised away).
  std::int64_t run(const std::string& path, std::size_t header) const {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // The size is rounded down to a whole number of records, so that a full read does not cut one
    // in two. With records of 1 500 bytes it holds 699 of them, or 1 048 500 bytes.
    std::vector<char> buf((std::size_t{1} << 20) / length * length);
    std::int64_t sum = 0;
    off_t at = static_cast<off_t>(header);
    for (;;) {
      const ssize_t got = ::pread(fd, buf.data(), buf.size(), at);
      if (got <= 0) break;
      at += got;
      // The bound admits only complete records, which leaves out the few bytes that may follow the
      // last one in the file.
      for (std::size_t r = 0; r + length <= static_cast<std::size_t>(got); r += length) {
        const char* rec = buf.data() + r;
        // An asterisk in the first byte marks a deleted record in a DBF file; its fields are not
        // decoded.
        if (rec[0] == '*') continue;
        for (const auto& [o, w] : nums) sum += number(rec + o, w);
        for (std::size_t o : dates) sum += number(rec + o, 8);
        sum += rec[krst];
      }
    }
    ::close(fd);
    return sum;
  }
  std::vector<std::pair<std::size_t, std::size_t>> nums;
  std::vector<std::size_t> dates;
  std::size_t krst = 0, length = 0;
};

// A copy of `from` written in pieces of 16 MiB and forced to disk.
void copy_in_large_pieces(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buf(std::size_t{16} << 20);
  ssize_t got;
  while ((got = ::read(in, buf.data(), buf.size())) > 0)
    if (::write(out, buf.data(), static_cast<std::size_t>(got)) != got) std::exit(1);
  ::fsync(out);
  ::close(in);
  ::close(out);
}

// ------------------------------------------------------------------ irvtool's memory

// Peak resident memory of `irvtool compute DIR` in MiB and its time from start to end (the list
// printed, to /dev/null). The tool is
// started by a small process forked before the benchmark grew (a child forked from the grown
// benchmark would count the benchmark's pages among its own).
class ToolRunner {
 public:
  ToolRunner() {
    if (::pipe(ask_) != 0 || ::pipe(answer_) != 0) std::exit(1);
    // The child stays in the loop below and leaves it only through _exit. It must not return from
    // the constructor, or a second copy of main would go on to build the register.
    pid_ = fork();
    if (pid_ == 0) {
      char dir[4096];
      for (;;) {
        std::uint32_t len = 0;
        // A length of zero is the request to stop, sent by the destructor. A name has to fit the
        // buffer with its terminating zero, so a length of 4096 or more ends the helper too.
        if (::read(ask_[0], &len, sizeof len) != sizeof len || len == 0 || len >= sizeof dir) _exit(0);
        if (::read(ask_[0], dir, len) != static_cast<ssize_t>(len)) _exit(1);
        dir[len] = 0;
        // The clock starts before the fork, so the time covers creating the process and loading
        // the tool as well as its work.
        const auto started = Steady::now();
        const pid_t tool = fork();
        if (tool == 0) {
          const int null = ::open("/dev/null", O_WRONLY);
          dup2(null, 1);
          dup2(null, 2);
          // This returns only if the tool could not be started. The exit code 127 then turns into
          // a failed measurement in the helper, instead of the child carrying on as a second
          // helper.
          execl(IRVTOOL_PATH, IRVTOOL_PATH, "compute", dir, static_cast<char*>(nullptr));
          _exit(127);
        }
        int status = 0;
        struct rusage ru {};
        // Waiting with wait4 yields the resource usage of this one process. Usage summed over all
        // children would keep the highest peak of earlier runs and hide the small figure of the
        // register without cards.
        wait4(tool, &status, 0, &ru);
        const double took = secs(started, Steady::now());
        // On Linux ru_maxrss is in KiB. A tool that was killed or returned an error is reported as
        // -1, so that the memory of a broken run is never taken for a result.
        const long kib = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ru.ru_maxrss : -1;
        if (::write(answer_[1], &kib, sizeof kib) != sizeof kib ||
            ::write(answer_[1], &took, sizeof took) != sizeof took)
          _exit(1);
      }
    }
  }
  // Asks the helper to stop and then waits for it, so no child process outlives the benchmark. The
  // wait is skipped if the request could not be written, as the helper might then never end.
  ~ToolRunner() {
    const std::uint32_t none = 0;
    if (::write(ask_[1], &none, sizeof none) == sizeof none) waitpid(pid_, nullptr, 0);
  }
  // The peak in MiB; `seconds` (when given) the time the tool took.
  double compute_peak_mib(const std::string& dir, double* seconds = nullptr) {
    const std::uint32_t len = static_cast<std::uint32_t>(dir.size());
    long kib = -1;
    double took = 0;
    if (::write(ask_[1], &len, sizeof len) != sizeof len ||
        ::write(ask_[1], dir.data(), len) != static_cast<ssize_t>(len) ||
        ::read(answer_[0], &kib, sizeof kib) != sizeof kib || ::read(answer_[0], &took, sizeof took) != sizeof took ||
        kib < 0) {
      std::fprintf(stderr, "irvtool compute %s failed\n", dir.c_str());
      std::exit(1);
    }
    if (seconds != nullptr) *seconds = took;
    return static_cast<double>(kib) / 1024.0;
  }

 private:
  int ask_[2] = {-1, -1}, answer_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// ------------------------------------------------------------------ SQLite

void expert_settings(sqlite3* db) {
  sq(db,
     "PRAGMA page_size=65536; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-1048576;"
     " PRAGMA mmap_size=4294967296; PRAGMA temp_store=MEMORY;");
}

// The complete formula of the computation over table baza, for the working month bound as
// :akt1 (dat_akt1), :d1 and :d2 (the period's dates), all as yyyymmdd. Gives for every card not
// skipped: pozycja, rate, w, n and the terms of the totals (wrt_bo, a, z_u, r).
const char* kComputeSelect =
    "WITH c1 AS (SELECT b.pozycja, b.wart_pocz, b.wart_pdum, b.wart_pdnk, b.wart_umpo, b.wart_umpnk, b.wartosc_bo,"
    "   b.wart_pd_bo, b.wart_nk_bo, b.umorz_bo, b.umorz_bonk, b.z_wartosc, b.z_wart_pd, b.z_wart_pnk, b.z_umorz,"
    "   b.z_umorz_nk, b.z_w, b.z_w_pd, b.z_w_pnk, b.z_u, b.z_u_nk, b.umorz, b.umorz_nk, b.wartosc_bk, b.wart_pd_bk,"
    "   b.wart_nk_bk, b.umorz_bk, b.umorz_bknk,"
    "   CASE WHEN b.stawka <> 0 THEN b.stawka ELSE COALESCE(k.stawka, 0) END AS rate,"
    "   CASE WHEN b.start_ew = 0 THEN (CASE WHEN b.z_dnia = 0 THEN 0 ELSE b.z_dnia / 100 * 100 + 1 END)"
    "        ELSE b.start_ew / 100 * 100 + 1 END AS dat_ewi,"
    "   CASE WHEN b.do_dnia = 0 OR b.do_dnia > :d2 THEN 0 ELSE b.do_dnia END AS kon_ewi"
    "  FROM baza b LEFT JOIN krst k ON k.krst = b.krst"
    "  WHERE NOT ((CASE WHEN b.z_dnia = 0 THEN 0 ELSE b.z_dnia / 100 * 100 + 1 END) > :akt1 OR b.start_um > :akt1"
    "             OR (b.do_dnia <> 0 AND b.do_dnia < :akt1))),"
    " c2 AS (SELECT *, (NOT (kon_ewi <> 0 AND kon_ewi / 10000 < :d1 / 10000) OR dat_ewi > :d2) AS counted FROM c1),"
    " c3 AS (SELECT pozycja, rate, wartosc_bo AS wrt_bo, z_u, z_w_pd, z_w_pnk, wart_pdum,"
    "   CASE WHEN counted THEN (CASE WHEN wartosc_bo = 0 THEN wart_pocz ELSE wartosc_bo + wartosc_bk END) + z_wartosc "
    "+ z_w"
    "        ELSE 0 END AS ew,"
    "   CASE WHEN counted THEN (CASE WHEN wart_pd_bo = 0 THEN wart_pdum ELSE wart_pd_bo + wart_pd_bk END) + z_wart_pd "
    "+ z_w_pd"
    "        ELSE 0 END AS ew2,"
    "   CASE WHEN counted THEN (CASE WHEN wart_nk_bo = 0 THEN wart_pdnk ELSE wart_nk_bo + wart_nk_bk END) + z_wart_pnk "
    "+ z_w_pnk"
    "        ELSE 0 END AS ew3,"
    "   CASE WHEN counted THEN (CASE WHEN umorz_bo <> 0 THEN umorz_bo + umorz_bk WHEN dat_ewi <= :d1 THEN wart_umpo "
    "ELSE 0 END)"
    "        + z_umorz + z_u + umorz ELSE 0 END AS a,"
    "   CASE WHEN counted THEN (CASE WHEN umorz_bonk <> 0 THEN umorz_bonk + umorz_bknk WHEN dat_ewi <= :d1 THEN "
    "wart_umpnk"
    "        ELSE 0 END) + z_umorz_nk + z_u_nk + umorz_nk ELSE 0 END AS a3"
    "  FROM c2),"
    " c4 AS (SELECT *, ew - a AS r, ew2 - a AS r2, ew3 - a3 AS r3,"
    "   (ew2 - z_w_pd) * rate AS wx, (ew3 - z_w_pnk) * rate AS nx FROM c3),"
    " c5 AS (SELECT *,"
    "   CASE WHEN r2 > 0 THEN (CASE WHEN wx >= 0 THEN (wx + 60000) / 120000 ELSE -((60000 - wx) / 120000) END) ELSE 0 "
    "END AS w0,"
    "   CASE WHEN wart_pdum <> 0 THEN (CASE WHEN nx >= 0 THEN (nx + 60000) / 120000 ELSE -((60000 - nx) / 120000) END)"
    "        ELSE 0 END AS n0 FROM c4)"
    " SELECT pozycja, rate,"
    "   CASE WHEN r2 > 0 AND w0 >= r2 - z_w_pd THEN MAX(r2 - z_w_pd, 0) ELSE w0 END AS w,"
    "   CASE WHEN wart_pdum <> 0 AND n0 >= r3 - z_w_pnk THEN MAX(r3 - z_w_pnk, 0) ELSE n0 END AS n,"
    "   wrt_bo, a, z_u, r FROM c5";

// One line of the write-off list in the units the SQL works in: the rate in hundredths of a
// percent (2000 is 20.00) and both amounts in grosze. The rows are filled by position, so the
// order of the members matters.
struct PeerRow {
  int pozycja;
  std::int64_t rate, w, n;
};
// What one SQLite form produced, kept for the comparison with our list. The set-based form fills
// only the totals, as its rows stay in the table dk.
struct PeerList {
  std::vector<PeerRow> rows;
  std::int64_t totals[6] = {};  // as DepreciationTotals, in grosze
};

// Binds by name, because each of the three parameters occurs several times in the formula and
// SQLite gives all occurrences of a name one number. The statement must be freshly prepared or
// reset, since values cannot be bound while it is running.
void bind_month(sqlite3_stmt* st, const ProgramState& s) {
  const Period p = period_of(s);
  sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":akt1"), ymd(dat_akt1(s)));
  sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":d1"), ymd(p.dat_1));
  sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":d2"), ymd(p.dat_2));
}

}  // namespace

int main(int argc, char** argv) {
  long n = 100000;
  // The command line wins over the environment variable, and both are then held between 10 and 999
  // 999. Text that is not a number reads as 0 and therefore gives the smallest register.
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1) n = std::atol(argv[1]);
  if (n < 10) n = 10;
  if (n > 999999) n = 999999;  // a card's position is N(6): a million asked for makes 999 999 cards
  // Has to stay ahead of the databases and the card loop: the helper is a copy of this process as
  // it is at this moment.
  ToolRunner tool;
  // The process id keeps two runs at the same time apart. Everything the benchmark writes lies
  // below this directory, which is what allows the single removal at the end.
  const fs::path dir = fs::temp_directory_path() / ("irv-valbench-" + std::to_string(getpid()));
  const fs::path reg = dir / "reg", big = dir / "big", empty = dir / "empty", saved = dir / "saved";
  // `saved` is left out because the recursive copy further down creates it.
  for (const fs::path& p : {reg, big, empty}) fs::create_directories(p);
  const std::string d = reg.string();
  check(data::create_database(d), "create");
  check(data::create_database(empty.string()), "create empty");
  std::printf("# N=%ld cards, working month 2024.03, every figure: median [range] of %d runs\n", n, kReps);

  // The working month both sides compute for. The month and year are set before the period dates
  // are fixed, and the same state is stored in both registers, so the tool started later finds the
  // same month in its files.
  ProgramState st;
  st.mm_rok = 2024;
  st.mm_miesiac = 3;
  st.mm_rok_rej = true;
  fix_period_dates(st);
  check(save_mem(MemFile::miesiac, d, st), "MIESIAC");
  check(save_mem(MemFile::miesiac, empty.string(), st), "MIESIAC");

  // ---- the register, the same for both sides
  std::mt19937 rng(4242);
  sqlite3* db = nullptr;
  const std::string sqpath = (dir / "peer.sqlite").string();
  if (sqlite3_open(sqpath.c_str(), &db) != SQLITE_OK) return 1;
  expert_settings(db);
  std::size_t baza_header = 0;
  {
    // These handles live only in this block. Leaving it closes the writers, so the header, the
    // file copies and the timed reads below see finished files.
    std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
    data::OpenOptions ex;
    ex.exclusive = true;
    check(data::DbfTable::open(data::table_path(d, "BAZA"), {}, baza), "open BAZA");
    check(data::DbfTable::open(data::table_path(d, "KRST"), ex, krst), "open KRST");
    check(data::DbfTable::open(data::table_path(d, "OBROTY"), ex, obroty), "open OBROTY");
    check(data::DbfTable::open(data::table_path(d, "ODPISY"), ex, odpisy), "open ODPISY");
    // They refer to the layouts of the four tables above and therefore must not outlive this
    // block.
    const Columns cb(baza->layout()), ck(krst->layout()), co(obroty->layout()), cod(odpisy->layout());
    sq(db, cb.ddl("baza", true));
    sq(db, ck.ddl("krst", false));
    sq(db, co.ddl("obroty", false));
    sq(db, cod.ddl("odpisy", false));
    // The indexes of the tables' tags.
    sq(db,
       "CREATE INDEX baza2 ON baza(krst, numer); CREATE INDEX baza3 ON baza(dzial, numer);"
       " CREATE INDEX baza4 ON baza(numer); CREATE INDEX baza5 ON baza(substr(krst,1,1) || substr(dzial,1,2) || numer);"
       " CREATE INDEX baza6 ON baza(upper(nazwa)); CREATE UNIQUE INDEX krst1 ON krst(krst); CREATE INDEX krst2 ON "
       "krst(nazwa);"
       " CREATE INDEX obroty1 ON obroty(pozycja); CREATE INDEX odpisy1 ON odpisy(pozycja, rok, miesiac);"
       " CREATE INDEX odpisy2 ON odpisy(rok, miesiac);"
       " CREATE TABLE miesiac(mm_miesiac INTEGER, mm_rok INTEGER, mm_rok_rej INTEGER);"
       " INSERT INTO miesiac VALUES(3, 2024, 1);");
    // One transaction spans the whole filling. Without it every insert would commit on its own
    // and, with synchronous=FULL, wait for the disk each time.
    sq(db, "BEGIN");
    sqlite3_stmt* ik = prep(db, ck.insert("krst"));
    for (const ClassDef& k : kClasses) {
      data::Record r(krst->layout_ptr());
      check(r.set("krst", std::string(k.krst)), "krst");
      check(r.set("nazwa", std::string(k.nazwa)), "nazwa");
      check(r.set("stawka", Decimal::parse(k.stawka).value()), "stawka");
      check(r.set("konto", std::string("071-0000-000001")), "konto");
      check(krst->append(r), "append KRST");
      // The SQLite row is bound from the very record that was appended to the DBF table, not from
      // the source values, so both sides hold what the record holds.
      ck.bind(ik, r);
      run_stmt(db, ik);
    }
    sqlite3_finalize(ik);

    // Cards one by one, as a register grows; their acceptance records, the write-offs of January
    // and February and the documents of April in batches.
    CardBinding b(baza->layout());
    sqlite3_stmt* ib = prep(db, cb.insert("baza"));
    sqlite3_stmt* io = prep(db, co.insert("obroty"));
    sqlite3_stmt* iod = prep(db, cod.insert("odpisy"));
    data::Record r(baza->layout_ptr());
    std::vector<data::Record> obr, odp;
    // Writes a batch once it has reached 2 000 records, or whatever is left when `all` is set. It
    // is called after each card, and a card adds up to three documents, so a batch can reach 2
    // 002. Without the last call with `all`, the rest would be in SQLite but missing from the DBF
    // tables.
    const auto flush_batches = [&](bool all) {
      if (all || obr.size() >= 2000) {
        check(obroty->append_many(obr), "append OBROTY");
        obr.clear();
      }
      if (all || odp.size() >= 2000) {
        check(odpisy->append_many(odp), "append ODPISY");
        odp.clear();
      }
    };
    // Adds one document for a card to both sides. The common fields come first and the amounts
    // after them, so an amount entry of the same name would win. Month and year are taken from the
    // document's date, and they are what the registration selects the new month's documents by.
    const auto obrot = [&](const Card& c, const char* rodzaj, Date data,
                           const std::vector<data::FieldChange>& amounts) {
      data::Record o(obroty->layout_ptr());
      for (const data::FieldChange& f :
           std::vector<data::FieldChange>{{"pozycja", c.pozycja},
                                          {"data", data},
                                          {"miesiac", data.month()},
                                          {"rok", data.year()},
                                          {"rodzaj", std::string(rodzaj)},
                                          {"data_rej", data},
                                          {"krst", c.krst},
                                          {"dzial", c.dzial},
                                          {"kat_1", c.kat_1},
                                          {"kat_2", c.kat_2},
                                          {"user_rej", std::string("ADMI")},
                                          {"dokument", std::string(rodzaj) + " " + std::to_string(c.pozycja) + " / " +
                                                           std::to_string(data.year())},
                                          {"podstawa1", c.podstawa1},
                                          {"stawka", c.stawka},
                                          {"start_ew", c.start_ew},
                                          {"start_um", c.start_um}})
        check(o.set(f.field, f.value), f.field.c_str());
      for (const data::FieldChange& f : amounts) check(o.set(f.field, f.value), f.field.c_str());
      // The record is bound and inserted before it is moved into the batch; after the move its
      // contents can no longer be relied on.
      co.bind(io, o);
      run_stmt(db, io);
      obr.push_back(std::move(o));
    };
    // The loop draws from the generator in the same way whatever N is, so in one build a smaller
    // register is the beginning of a larger one.
    for (long i = 0; i < n; ++i) {
      const Card c = make_card(rng, static_cast<int>(i + 1));
      // The record is reused for all cards and emptied first, so that no value of the previous
      // card can remain.
      r.clear();
      for (const data::FieldChange& f : b.all_fields(c)) check(r.set(f.field, f.value), f.field.c_str());
      check(baza->append(r), "append BAZA");
      cb.bind(ib, r);
      run_stmt(db, ib);
      obrot(c, "PZ", c.z_dnia,
            {{"wart_pocz", c.wart_pocz}, {"wart_pdum", c.wart_pdum}, {"wart_pdnk", c.wart_pdnk}, {"z_dnia", c.z_dnia}});
      // About one card in twenty gets a value change dated April, and one in a hundred an
      // opening-balance correction. They do not affect the computation for March; the registration
      // picks them up when it rebuilds the pending fields for the new month.
      if (rng() % 20 == 0)
        obrot(c, "ZW", Date::ymd(2024, 4, 8), {{"z_w", zl(120000)}, {"z_w_pd", zl(120000)}, {"z_u", zl(3000)}});
      if (rng() % 100 == 0)
        obrot(c, "BO", Date::ymd(2024, 4, 3),
              {{"wartosc_bk", zl(50000)}, {"wart_pd_bk", zl(50000)}, {"umorz_bk", zl(1000)}});
      // This holds exactly for the cards accepted before 2024, as make_card gives the others no
      // write-offs of the current year. The amount is split into equal halves for January and
      // February: 20 000 grosze become two records of 10 000.
      if (!c.umorz.is_zero()) {
        for (int m : {1, 2}) {
          data::Record o(odpisy->layout_ptr());
          for (const data::FieldChange& f : std::vector<data::FieldChange>{{"pozycja", c.pozycja},
                                                                           {"krst", c.krst},
                                                                           {"dzial", c.dzial},
                                                                           {"kwota", zl(c.umorz.grosze() / 2)},
                                                                           {"kwota_nk", zl(c.umorz_nk.grosze() / 2)},
                                                                           {"miesiac", m},
                                                                           {"rok", 2024},
                                                                           {"stawka", Decimal(2000, 2)},
                                                                           {"kat_1", c.kat_1},
                                                                           {"kat_2", c.kat_2}})
            check(o.set(f.field, f.value), f.field.c_str());
          cod.bind(iod, o);
          run_stmt(db, iod);
          odp.push_back(std::move(o));
        }
      }
      flush_batches(false);
    }
    flush_batches(true);
    sqlite3_finalize(ib);
    sqlite3_finalize(io);
    sqlite3_finalize(iod);
    sq(db, "COMMIT");
    // Gathers index statistics after the tables are full, so the planner chooses its plans by the
    // real distribution of the data.
    sq(db, "ANALYZE");
    check(baza->flush(), "flush");
    check(obroty->flush(), "flush");
    check(odpisy->flush(), "flush");
  }
  {
    // The header's length, as the file says (bytes 8 and 9).
    unsigned char head[12] = {};
    const int fd = ::open(data::table_path(d, "BAZA").c_str(), O_RDONLY);
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return 1;
    ::close(fd);
    baza_header = static_cast<std::size_t>(head[8] | (head[9] << 8));
  }
  // The same register with every file written anew in large pieces.
  for (const auto& e : fs::directory_iterator(reg))
    if (e.is_regular_file()) copy_in_large_pieces(e.path(), big / e.path().filename());
  std::printf("# BAZA.DBF %.1f MiB, SQLite file %.1f MiB\n",
              static_cast<double>(fs::file_size(data::table_path(d, "BAZA"))) / 1048576.0,
              static_cast<double>(fs::file_size(sqpath)) / 1048576.0);

  // ---- the floor: reading and decoding by hand what the formulas read
  std::unique_ptr<data::DbfTable> baza, krst, obroty, odpisy;
  check(data::DbfTable::open(data::table_path(d, "BAZA"), {}, baza), "BAZA");
  const Floor floor(baza->layout());
  Runs floor_rec, floor_big;
  // The sum over the first copy is added and the sum over the second subtracted, so it ends at
  // zero when both copies decode alike. It also gives the decoded values a use.
  std::int64_t floor_sum = 0;
  // The two files take turns within each repetition, so a slow phase of the machine is more likely
  // to touch both series than only one.
  for (int k = 0; k < kReps; ++k) {
    auto t0 = Steady::now();
    floor_sum += floor.run(data::table_path(d, "BAZA"), baza_header);
    floor_rec.v.push_back(secs(t0, Steady::now()));
    t0 = Steady::now();
    floor_sum -= floor.run(data::table_path(big.string(), "BAZA"), baza_header);
    floor_big.v.push_back(secs(t0, Steady::now()));
  }
  if (floor_sum != 0) std::printf("# the two copies differ\n");

  // ---- ours: compute
  check(data::DbfTable::open(data::table_path(d, "KRST"), {}, krst), "KRST");
  check(data::DbfTable::open(data::table_path(d, "OBROTY"), {}, obroty), "OBROTY");
  check(data::DbfTable::open(data::table_path(d, "ODPISY"), {}, odpisy), "ODPISY");
  // Holds plain pointers; the unique_ptrs above remain the owners. It has to be emptied or
  // refilled whenever the tables are closed.
  RunTables t{baza.get(), krst.get(), obroty.get(), odpisy.get()};
  // Keeps the result of the last repetition, which serves below as the reference for all SQLite
  // forms.
  DkList list;
  Runs ours_compute, ours_compute_big;
  for (int k = 0; k < kReps; ++k) {
    auto t0 = Steady::now();
    check(compute_on_tables(t, st, list), "compute");
    ours_compute.v.push_back(secs(t0, Steady::now()));
  }
  {
    std::unique_ptr<data::DbfTable> bb, bk, bo, bp;
    const std::string g = big.string();
    check(data::DbfTable::open(data::table_path(g, "BAZA"), {}, bb), "BAZA");
    check(data::DbfTable::open(data::table_path(g, "KRST"), {}, bk), "KRST");
    check(data::DbfTable::open(data::table_path(g, "OBROTY"), {}, bo), "OBROTY");
    check(data::DbfTable::open(data::table_path(g, "ODPISY"), {}, bp), "ODPISY");
    RunTables tb{bb.get(), bk.get(), bo.get(), bp.get()};
    DkList other;
    for (int k = 0; k < kReps; ++k) {
      auto t0 = Steady::now();
      check(compute_on_tables(tb, st, other), "compute");
      ours_compute_big.v.push_back(secs(t0, Steady::now()));
    }
  }

  // ---- SQLite: the computation in three forms
  sq(db, "CREATE TEMP TABLE dk(ord INTEGER PRIMARY KEY, pozycja INTEGER, rate INTEGER, w INTEGER, n INTEGER)");
  // A card worth 1 200 000 grosze at 2000 (20.00 percent) gives 2 400 000 000; dividing by 120000,
  // which is 12 months times the 10 000 units of a whole, yields 20 000 grosze. Adding 60000 first
  // rounds halves up: 100 003 grosze give 1 666.7 and so 1 667. If only 15 000 grosze are left to
  // write off, W is cut to 15 000.
  sqlite3_stmt* q_stream = prep(db, kComputeSelect);
  // Keeps only cards with a write-off and numbers them by position, as `ord` carries the order in
  // which the registration later writes its records.
  sqlite3_stmt* q_set =
      prep(db, std::string("INSERT INTO dk SELECT ROW_NUMBER() OVER (ORDER BY pozycja), pozycja, rate, w, n"
                           " FROM (") +
                   kComputeSelect + ") WHERE w > 0 ORDER BY pozycja");
  sqlite3_stmt* q_set_clear = prep(db, "DELETE FROM dk");
  // Reads the formula without the filter on W, because cards that get no write-off this month
  // still count in the first five totals. The order of the sums is that of PeerList::totals.
  sqlite3_stmt* q_set_totals = prep(db, std::string("SELECT SUM(wrt_bo), SUM(a), SUM(a + w - z_u), SUM(r), SUM(r - w),"
                                                    " SUM(CASE WHEN w > 0 THEN w ELSE 0 END) FROM (") +
                                            kComputeSelect + ")");
  // The first seven columns are handled one by one, and the amounts from column 7 on must stand in
  // the same order as row_money. The class rate comes as a column of its own, since the choice
  // between the two rates is made on the host in this form.
  sqlite3_stmt* q_rows = prep(
      db,
      "SELECT b.pozycja, b.stawka, k.stawka, b.z_dnia, b.start_ew, b.start_um, b.do_dnia, b.wart_pocz, b.wart_pdum,"
      " b.wart_pdnk, b.wart_umpo, b.wart_umpnk, b.wartosc_bo, b.wart_pd_bo, b.wart_nk_bo, b.umorz_bo, b.umorz_bonk,"
      " b.z_wartosc, b.z_wart_pd, b.z_wart_pnk, b.z_umorz, b.z_umorz_nk, b.z_w, b.z_w_pd, b.z_w_pnk, b.z_u, b.z_u_nk,"
      " b.umorz, b.umorz_nk, b.wartosc_bk, b.wart_pd_bk, b.wart_nk_bk, b.umorz_bk, b.umorz_bknk"
      " FROM baza b LEFT JOIN krst k ON k.krst = b.krst");
  // Entry i receives column 7 + i of q_rows. An entry inserted or moved on one side only would put
  // amounts into the wrong fields without any error, and only the comparison below would show it.
  Money Card::*const row_money[] = {
      &Card::wart_pocz,  &Card::wart_pdum,  &Card::wart_pdnk,  &Card::wart_umpo,  &Card::wart_umpnk, &Card::wartosc_bo,
      &Card::wart_pd_bo, &Card::wart_nk_bo, &Card::umorz_bo,   &Card::umorz_bonk, &Card::z_wartosc,  &Card::z_wart_pd,
      &Card::z_wart_pnk, &Card::z_umorz,    &Card::z_umorz_nk, &Card::z_w,        &Card::z_w_pd,     &Card::z_w_pnk,
      &Card::z_u,        &Card::z_u_nk,     &Card::umorz,      &Card::umorz_nk,   &Card::wartosc_bk, &Card::wart_pd_bk,
      &Card::wart_nk_bk, &Card::umorz_bk,   &Card::umorz_bknk};
  // The reverse of ymd: 20240315 splits into 2024, 202403 % 100 = 3 and 15, and 0 becomes the
  // empty date.
  const auto as_date = [](int v) { return v == 0 ? Date() : Date::ymd(v / 10000, v / 100 % 100, v % 100); };
  Runs peer_stream, peer_set, peer_rows;
  PeerList stream_list, set_list, rows_list;
  for (int k = 0; k < kReps; ++k) {
    // One statement streamed to the host, the totals summed there.
    auto t0 = Steady::now();
    // Clearing the list and reserving its room are inside the timed part, so this form also pays
    // for building a result in memory.
    stream_list = {};
    stream_list.rows.reserve(static_cast<std::size_t>(n));
    bind_month(q_stream, st);
    while (sqlite3_step(q_stream) == SQLITE_ROW) {
      // Columns by number: 2 is W, 4 the opening value, 5 the write-offs so far, 6 the pending
      // change of write-offs and 7 the remaining value. N in column 3 is fetched only for cards
      // that enter the list.
      const std::int64_t w = sqlite3_column_int64(q_stream, 2), wrt_bo = sqlite3_column_int64(q_stream, 4),
                         a = sqlite3_column_int64(q_stream, 5), z_u = sqlite3_column_int64(q_stream, 6),
                         r = sqlite3_column_int64(q_stream, 7);
      std::int64_t* z = stream_list.totals;
      z[0] += wrt_bo;
      z[1] += a;
      // With a = 600 000, W = 20 000 and a pending change of 3 000, the total after the run grows
      // by 617 000: `a` already contains the pending change, so it is taken off again here.
      z[2] += a + w - z_u;
      z[3] += r;
      z[4] += r - w;
      if (w > 0) {
        z[5] += w;
        stream_list.rows.push_back(
            {sqlite3_column_int(q_stream, 0), sqlite3_column_int64(q_stream, 1), w, sqlite3_column_int64(q_stream, 3)});
      }
    }
    sqlite3_reset(q_stream);
    peer_stream.v.push_back(secs(t0, Steady::now()));

    // Set-based: the list into a table, the totals in a second statement.
    t0 = Steady::now();
    set_list = {};
    // The table must be emptied before each filling, because the numbering starts at 1 again and
    // would collide with the primary key. The deletion counts towards the time of this form.
    run_stmt(db, q_set_clear);
    bind_month(q_set, st);
    run_stmt(db, q_set);
    bind_month(q_set_totals, st);
    if (sqlite3_step(q_set_totals) == SQLITE_ROW)
      for (int i = 0; i < 6; ++i) set_list.totals[i] = sqlite3_column_int64(q_set_totals, i);
    sqlite3_reset(q_set_totals);
    peer_set.v.push_back(secs(t0, Steady::now()));

    // Row by row: the columns to the host, the formula there (the product's own code).
    t0 = Steady::now();
    rows_list = {};
    rows_list.rows.reserve(static_cast<std::size_t>(n));
    // Made anew in each repetition, as it gathers the totals while the cards pass through it.
    MonthlyComputation run(st, {});
    // One card object serves all rows. Every field taken from the query is overwritten for each
    // row, and the others keep their initial state, so nothing carries over from the card before.
    Card c;
    while (sqlite3_step(q_rows) == SQLITE_ROW) {
      c.pozycja = sqlite3_column_int(q_rows, 0);
      const std::int64_t own = sqlite3_column_int64(q_rows, 1);
      c.stawka = Decimal(own, 2);
      c.z_dnia = as_date(sqlite3_column_int(q_rows, 3));
      c.start_ew = as_date(sqlite3_column_int(q_rows, 4));
      c.start_um = as_date(sqlite3_column_int(q_rows, 5));
      c.do_dnia = as_date(sqlite3_column_int(q_rows, 6));
      for (int i = 0; i < 27; ++i) c.*row_money[i] = Money::from_grosze(sqlite3_column_int64(q_rows, 7 + i));
      // A zero in the card means the class rate. Without a matching class the joined column is
      // NULL, which SQLite hands over as 0, the same result as the COALESCE in the SQL formula.
      const Decimal rate = own != 0 ? c.stawka : Decimal(sqlite3_column_int64(q_rows, 2), 2);
      // Only cards with a write-off give a row; the totals are read from the computation after the
      // last card.
      if (std::optional<WriteOff> wo = run.consider(c, rate))
        rows_list.rows.push_back({c.pozycja, wo->rate.units(), wo->w.grosze(), wo->n.grosze()});
    }
    sqlite3_reset(q_rows);
    const DepreciationTotals& z = run.totals();
    // The order of these pointers is the order of the totals in the other two forms, so one loop
    // can compare all of them.
    const Money* zs[] = {&z.stan_pocz_roku, &z.umorz_przed, &z.umorz_po,
                         &z.wartosc_przed,  &z.wartosc_po,  &z.naliczenia};
    for (int i = 0; i < 6; ++i) rows_list.totals[i] = zs[i]->grosze();
    peer_rows.v.push_back(secs(t0, Steady::now()));
  }
  {
    // Every form gives our list and our totals.
    const DepreciationTotals& z = list.totals;
    const std::int64_t ours_totals[6] = {z.stan_pocz_roku.grosze(), z.umorz_przed.grosze(), z.umorz_po.grosze(),
                                         z.wartosc_przed.grosze(),  z.wartosc_po.grosze(),  z.naliczenia.grosze()};
    // The set-based rows lie in a table, so that form is checked by its row count and the sums of
    // W and N. The two other forms are compared row by row.
    std::int64_t sum_w = 0, sum_n = 0;
    for (const DkEntry& e : list.rows()) {
      sum_w += e.umorzenie.grosze();
      sum_n += e.umorzenie2.grosze();
    }
    sqlite3_stmt* q = prep(db, "SELECT COUNT(*), SUM(w), SUM(n) FROM dk");
    sqlite3_step(q);
    const long long set_rows = sqlite3_column_int64(q, 0), set_w = sqlite3_column_int64(q, 1),
                    set_n = sqlite3_column_int64(q, 2);
    sqlite3_finalize(q);
    bool same = set_rows == static_cast<long long>(list.size()) && set_w == sum_w && set_n == sum_n;
    for (const PeerList* p : {&stream_list, &rows_list}) {
      // The sizes are compared first; `same` then guards the loop, so no row is looked up beyond
      // the end of a shorter list. The loops stop testing once a difference has been found.
      same = same && p->rows.size() == list.size();
      for (std::size_t i = 0; same && i < list.size(); ++i)
        same = p->rows[i].pozycja == list.rows()[i].pozycja && p->rows[i].w == list.rows()[i].umorzenie.grosze() &&
               p->rows[i].n == list.rows()[i].umorzenie2.grosze();
    }
    for (const PeerList* p : {&stream_list, &set_list, &rows_list})
      for (int i = 0; i < 6; ++i) same = same && p->totals[i] == ours_totals[i];
    std::printf(
        "# rows=%zu (with N: %lld) sum W=%lld N=%lld grosze; every SQLite form gives the same list and totals: %s\n",
        list.size(),
        static_cast<long long>(std::count_if(list.rows().begin(), list.rows().end(),
                                             [](const DkEntry& e) { return !e.umorzenie2.is_zero(); })),
        static_cast<long long>(sum_w), static_cast<long long>(sum_n), same ? "yes" : "NO");
  }
  const Runs peer_best = best_of({&peer_stream, &peer_set, &peer_rows});
  line("floor_record_by_record_vs_large_pieces", floor_rec, floor_big);
  line("compute_vs_floor", ours_compute, floor_rec);
  line("compute_large_pieces_vs_floor", ours_compute_big, floor_big);
  line("compute_vs_sqlite_set", ours_compute, peer_set);
  line("compute_vs_sqlite_stream", ours_compute, peer_stream);
  line("compute_vs_sqlite_rows", ours_compute, peer_rows);
  line("compute_vs_sqlite_best", ours_compute, peer_best);
  std::printf("compute_per_card ours=%.3f peer_best=%.3f floor=%.3f unit=us\n",
              ours_compute.med() / static_cast<double>(n) * 1e6, peer_best.med() / static_cast<double>(n) * 1e6,
              floor_rec.med() / static_cast<double>(n) * 1e6);

  // ---- the memory of irvtool compute
  Runs rss_base, rss_peak, rss_growth, tool_time;
  // The base is measured anew before each peak and the growth taken pair by pair: 6.0 and 21.5 MiB
  // give 15.5. The reported growth is the median of these differences, not the difference of two
  // medians.
  for (int k = 0; k < kReps; ++k) {
    rss_base.v.push_back(tool.compute_peak_mib(empty.string()));
    double took = 0;
    rss_peak.v.push_back(tool.compute_peak_mib(d, &took));
    tool_time.v.push_back(took);
    rss_growth.v.push_back(rss_peak.v.back() - rss_base.v.back());
  }
  // What the user of the tool waits for (started, tables opened, computed, the list printed)
  // against the computation alone.
  line("irvtool_compute_vs_compute", tool_time, ours_compute);
  value("irvtool_compute_rss_base", rss_base, "MiB");
  value("irvtool_compute_rss_peak", rss_peak, "MiB");
  value("irvtool_compute_rss_above_base", rss_growth, "MiB");

  // ---- registration, from the same state each time
  t = {};
  // All tables, statements and the connection are closed before the files are copied, so that the
  // saved state is complete on disk and no open handle survives the replacement of the files
  // below.
  baza.reset();
  krst.reset();
  obroty.reset();
  odpisy.reset();
  // SQLite refuses to close a connection that still has statements, so every one of them is
  // finalized first.
  sqlite3_finalize(q_stream);
  sqlite3_finalize(q_set_totals);
  sqlite3_finalize(q_set_clear);
  sqlite3_finalize(q_rows);
  sqlite3_finalize(q_set);
  sqlite3_close(db);
  // The state before registration is kept aside, because registering changes the files; each
  // repetition and each form starts again from these copies.
  fs::copy(reg, saved, fs::copy_options::recursive);
  fs::copy_file(sqpath, dir / "peer.saved");

  // SQLite evaluates all right-hand sides with the old row, so z_w can be added to z_wartosc and
  // set to 0 in one statement: 2 000 and 500 become 2 500 and 0. The corrections are only cleared.
  // The form with one statement per record cuts this text at its first " WHERE", so that word must
  // not occur earlier.
  const char* kFold =
      "UPDATE baza SET z_wartosc = z_wartosc + z_w, z_wart_pd = z_wart_pd + z_w_pd, z_wart_pnk = z_wart_pnk + z_w_pnk,"
      " z_umorz = z_umorz + z_u, z_umorz_nk = z_umorz_nk + z_u_nk, z_w = 0, z_w_pd = 0, z_w_pnk = 0, z_u = 0, z_u_nk = "
      "0,"
      " wartosc_bk = 0, wart_pd_bk = 0, wart_nk_bk = 0, umorz_bk = 0, umorz_bkpo = 0, umorz_bknk = 0"
      " WHERE z_w <> 0 OR z_w_pd <> 0 OR z_w_pnk <> 0 OR z_u <> 0 OR z_u_nk <> 0 OR wartosc_bk <> 0 OR wart_pd_bk <> 0"
      " OR wart_nk_bk <> 0 OR umorz_bk <> 0 OR umorz_bkpo <> 0 OR umorz_bknk <> 0";
  // Must run after the fold, which would otherwise move the new month's amounts away at once.
  // Grouping gives one row per card, because an UPDATE with FROM applies only one matching row and
  // would lose the second document of a card. The CASE terms let value changes feed the z_ fields
  // and corrections the _bk fields only.
  const char* kRebuild =
      "UPDATE baza SET z_w = baza.z_w + s.z_w, z_w_pd = baza.z_w_pd + s.z_w_pd, z_w_pnk = baza.z_w_pnk + s.z_w_pnk,"
      " z_u = baza.z_u + s.z_u, z_u_nk = baza.z_u_nk + s.z_u_nk, wartosc_bk = baza.wartosc_bk + s.wartosc_bk,"
      " wart_pd_bk = baza.wart_pd_bk + s.wart_pd_bk, wart_nk_bk = baza.wart_nk_bk + s.wart_nk_bk,"
      " umorz_bk = baza.umorz_bk + s.umorz_bk, umorz_bkpo = baza.umorz_bkpo + s.umorz_bkpo,"
      " umorz_bknk = baza.umorz_bknk + s.umorz_bknk"
      " FROM (SELECT pozycja,"
      "   SUM(CASE WHEN rodzaj = 'ZW' THEN z_w ELSE 0 END) AS z_w, SUM(CASE WHEN rodzaj = 'ZW' THEN z_w_pd ELSE 0 END) "
      "AS z_w_pd,"
      "   SUM(CASE WHEN rodzaj = 'ZW' THEN z_w_pnk ELSE 0 END) AS z_w_pnk, SUM(CASE WHEN rodzaj = 'ZW' THEN z_u ELSE 0 "
      "END) AS z_u,"
      "   SUM(CASE WHEN rodzaj = 'ZW' THEN z_u_nk ELSE 0 END) AS z_u_nk,"
      "   SUM(CASE WHEN rodzaj = 'BO' THEN wartosc_bk ELSE 0 END) AS wartosc_bk,"
      "   SUM(CASE WHEN rodzaj = 'BO' THEN wart_pd_bk ELSE 0 END) AS wart_pd_bk,"
      "   SUM(CASE WHEN rodzaj = 'BO' THEN wart_nk_bk ELSE 0 END) AS wart_nk_bk,"
      "   SUM(CASE WHEN rodzaj = 'BO' THEN umorz_bk ELSE 0 END) AS umorz_bk,"
      "   SUM(CASE WHEN rodzaj = 'BO' THEN umorz_bkpo ELSE 0 END) AS umorz_bkpo,"
      "   SUM(CASE WHEN rodzaj = 'BO' THEN umorz_bknk ELSE 0 END) AS umorz_bknk"
      "  FROM obroty WHERE rok = 2024 AND miesiac = 4 AND rodzaj IN ('ZW', 'BO') GROUP BY pozycja) s"
      " WHERE baza.pozycja = s.pozycja";

  Runs ours_register, ours_flush, peer_reg_set, peer_reg_rows;
  RunReport rep;
  for (int k = 0; k < kReps; ++k) {
    // Ours.
    fs::remove_all(reg);
    fs::copy(saved, reg, fs::copy_options::recursive);
    // The registration is given a copy, which leaves `st` at March for the later repetitions and
    // for the SQLite lists.
    ProgramState month = st;
    check(data::DbfTable::open(data::table_path(d, "BAZA"), {}, baza), "BAZA");
    check(data::DbfTable::open(data::table_path(d, "KRST"), {}, krst), "KRST");
    check(data::DbfTable::open(data::table_path(d, "OBROTY"), {}, obroty), "OBROTY");
    check(data::DbfTable::open(data::table_path(d, "ODPISY"), {}, odpisy), "ODPISY");
    t = {baza.get(), krst.get(), obroty.get(), odpisy.get()};
    // The list is computed anew from the restored tables, outside the timed part; only the
    // registration itself is measured.
    check(compute_on_tables(t, month, list), "compute");
    // The claim is taken before the clock starts and released only after the registration has been
    // checked, so it covers the whole change of the files.
    RunClaim claim;
    check(claim.acquire(d), "claim");
    ::sync();
    // The sync just before lets the copied files reach the disk first; otherwise the flushes
    // inside the timed part could also pay for writing the copies.
    auto t0 = Steady::now();
    check(register_on_tables(t, claim, d, month, list, Date::ymd(2030, 1, 1), rep, {5, 50}), "register");
    ours_register.v.push_back(secs(t0, Steady::now()));
    ours_flush.v.push_back(rep.flush_seconds);
    // A status without an error is not enough: the report must also say that the registration was
    // carried out, or the time would belong to a run that stopped early.
    if (rep.outcome != RunReport::Outcome::done) {
      std::fprintf(stderr, "registration: %s\n", rep.message.c_str());
      return 1;
    }
    claim.release();
    t = {};
    baza.reset();
    krst.reset();
    obroty.reset();
    odpisy.reset();

    // SQLite, set-based, then one statement per record; each from the saved state, with the
    // list computed set-based beforehand.
    for (int form = 0; form < 2; ++form) {
      // Overwrites the database of the previous form, whose connection has been closed by then.
      fs::copy_file(dir / "peer.saved", sqpath, fs::copy_options::overwrite_existing);
      if (sqlite3_open(sqpath.c_str(), &db) != SQLITE_OK) return 1;
      expert_settings(db);
      // A temporary table vanishes with its connection, so the list has to be created and filled
      // again for each form. This happens before the clock starts, as it does on our side.
      sq(db, "CREATE TEMP TABLE dk(ord INTEGER PRIMARY KEY, pozycja INTEGER, rate INTEGER, w INTEGER, n INTEGER)");
      sqlite3_stmt* fill =
          prep(db, std::string("INSERT INTO dk SELECT ROW_NUMBER() OVER (ORDER BY pozycja), pozycja, rate, w, n"
                               " FROM (") +
                       kComputeSelect + ") WHERE w > 0 ORDER BY pozycja");
      bind_month(fill, st);
      run_stmt(db, fill);
      sqlite3_finalize(fill);
      // Collects the statements of either form for the common clean-up below. In the set-based
      // form its order is also the order of execution: booking, write-off records, month, fold,
      // rebuild, commit.
      std::vector<sqlite3_stmt*> stmts;
      if (form == 0) {
        for (const char* s :
             {"BEGIN",
              "UPDATE baza SET umorz = baza.umorz + dk.w, umorz_nk = baza.umorz_nk + dk.n FROM dk"
              " WHERE baza.pozycja = dk.pozycja",
              "INSERT INTO odpisy(pozycja, krst, dzial, kwota, kwota_nk, miesiac, rok, stawka, kat_1, kat_2)"
              " SELECT b.pozycja, b.krst, b.dzial, dk.w, dk.n, 3, 2024, dk.rate, b.kat_1, b.kat_2"
              " FROM dk JOIN baza b ON b.pozycja = dk.pozycja ORDER BY dk.ord",
              "UPDATE miesiac SET mm_miesiac = 4, mm_rok = 2024, mm_rok_rej = 1", kFold, kRebuild, "COMMIT"})
          stmts.push_back(prep(db, s));
        ::sync();
        t0 = Steady::now();
        // A failing statement ends the program before COMMIT, so the run goes through as a whole
        // or not at all. The time includes the commit, where the data is forced to disk.
        for (sqlite3_stmt* s : stmts) run_stmt(db, s);
        peer_reg_set.v.push_back(secs(t0, Steady::now()));
      } else {
        // The list, the cards to prepare and the month's documents on the host, each written with
        // its own statement.
        struct Row {
          std::int64_t pozycja, w, n, rate;
        };
        // The list is read into memory before the clock starts, matching our registration, which
        // also receives a finished list.
        std::vector<Row> rows;
        sqlite3_stmt* q = prep(db, "SELECT pozycja, w, n, rate FROM dk ORDER BY ord");
        while (sqlite3_step(q) == SQLITE_ROW)
          rows.push_back({sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1), sqlite3_column_int64(q, 2),
                          sqlite3_column_int64(q, 3)});
        sqlite3_finalize(q);
        sqlite3_stmt* begin = prep(db, "BEGIN");
        sqlite3_stmt* commit = prep(db, "COMMIT");
        sqlite3_stmt* card = prep(db, "SELECT krst, dzial, kat_1, kat_2 FROM baza WHERE pozycja = ?");
        sqlite3_stmt* book =
            prep(db, "UPDATE baza SET umorz = umorz + ?2, umorz_nk = umorz_nk + ?3 WHERE pozycja = ?1");
        sqlite3_stmt* odpis =
            prep(db,
                 "INSERT INTO odpisy(pozycja, krst, dzial, kwota, kwota_nk, miesiac, rok, stawka, kat_1, kat_2)"
                 " VALUES(?1, ?2, ?3, ?4, ?5, 3, 2024, ?6, ?7, ?8)");
        sqlite3_stmt* month_row = prep(db, "UPDATE miesiac SET mm_miesiac = 4, mm_rok = 2024, mm_rok_rej = 1");
        sqlite3_stmt* pending =
            prep(db,
                 "SELECT pozycja FROM baza WHERE z_w <> 0 OR z_w_pd <> 0 OR z_w_pnk <> 0 OR z_u <> 0"
                 " OR z_u_nk <> 0 OR wartosc_bk <> 0 OR wart_pd_bk <> 0 OR wart_nk_bk <> 0 OR umorz_bk <> 0"
                 " OR umorz_bkpo <> 0 OR umorz_bknk <> 0");
        // Reuses the assignments of kFold and replaces its condition with a single card, so that
        // both forms fold in exactly the same way.
        sqlite3_stmt* fold =
            prep(db, std::string(kFold).substr(0, std::string(kFold).find(" WHERE")) + " WHERE pozycja = ?");
        sqlite3_stmt* docs =
            prep(db,
                 "SELECT pozycja, rodzaj, z_w, z_w_pd, z_w_pnk, z_u, z_u_nk, wartosc_bk, wart_pd_bk,"
                 " wart_nk_bk, umorz_bk, umorz_bkpo, umorz_bknk FROM obroty WHERE rok = 2024 AND miesiac = 4"
                 " AND rodzaj IN ('ZW', 'BO')");
        // The parameters 2 to 12 follow the order of the amounts in `docs`, five for value changes
        // and six for corrections, which lets one loop fill them.
        sqlite3_stmt* add =
            prep(db,
                 "UPDATE baza SET z_w = z_w + ?2, z_w_pd = z_w_pd + ?3, z_w_pnk = z_w_pnk + ?4, z_u = z_u + ?5,"
                 " z_u_nk = z_u_nk + ?6, wartosc_bk = wartosc_bk + ?7, wart_pd_bk = wart_pd_bk + ?8,"
                 " wart_nk_bk = wart_nk_bk + ?9, umorz_bk = umorz_bk + ?10, umorz_bkpo = umorz_bkpo + ?11,"
                 " umorz_bknk = umorz_bknk + ?12 WHERE pozycja = ?1");
        ::sync();
        t0 = Steady::now();
        run_stmt(db, begin);
        // For each entry: read the card, book the amounts on it and write its write-off record. An
        // entry whose card is not found is passed over.
        for (const Row& r : rows) {
          sqlite3_bind_int64(card, 1, r.pozycja);
          if (sqlite3_step(card) != SQLITE_ROW) continue;
          sqlite3_bind_int64(odpis, 1, r.pozycja);
          // Column i goes to parameter 2 + i, and the two categories in the next loop to 5 + i,
          // that is 7 and 8; parameters 4 to 6 are left for the amounts and the rate. The texts
          // are copied, since SQLite's pointers become invalid when `card` is reset, which happens
          // before `odpis` runs.
          for (int i = 0; i < 2; ++i)
            sqlite3_bind_text(odpis, 2 + i, reinterpret_cast<const char*>(sqlite3_column_text(card, i)), -1,
                              SQLITE_TRANSIENT);
          for (int i = 2; i < 4; ++i)
            sqlite3_bind_text(odpis, 5 + i, reinterpret_cast<const char*>(sqlite3_column_text(card, i)), -1,
                              SQLITE_TRANSIENT);
          sqlite3_reset(card);
          sqlite3_bind_int64(book, 1, r.pozycja);
          sqlite3_bind_int64(book, 2, r.w);
          sqlite3_bind_int64(book, 3, r.n);
          run_stmt(db, book);
          sqlite3_bind_int64(odpis, 4, r.w);
          sqlite3_bind_int64(odpis, 5, r.n);
          sqlite3_bind_int64(odpis, 6, r.rate);
          run_stmt(db, odpis);
        }
        run_stmt(db, month_row);
        // The positions are gathered first and the cards changed afterwards, because the fold
        // alters the very columns the query selects by and should not do so under an open scan of
        // the same table.
        std::vector<std::int64_t> cards;
        while (sqlite3_step(pending) == SQLITE_ROW) cards.push_back(sqlite3_column_int64(pending, 0));
        sqlite3_reset(pending);
        for (std::int64_t p : cards) {
          sqlite3_bind_int64(fold, 1, p);
          run_stmt(db, fold);
        }
        // This scan can stay open during the updates, as it reads the documents while only the
        // cards are changed. Two documents of one card are simply added one after the other.
        while (sqlite3_step(docs) == SQLITE_ROW) {
          const bool zw = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(docs, 1)), "ZW") == 0;
          sqlite3_bind_int64(add, 1, sqlite3_column_int64(docs, 0));
          for (int i = 0; i < 11; ++i) {
            // The first five amounts belong to value changes, the other six to corrections. The
            // query returns only these two kinds, so everything that is not ZW is BO. Amounts of
            // the other kind are bound as 0, which leaves their columns unchanged.
            const bool counts = i < 5 ? zw : !zw;
            sqlite3_bind_int64(add, 2 + i, counts ? sqlite3_column_int64(docs, 2 + i) : 0);
          }
          run_stmt(db, add);
        }
        sqlite3_reset(docs);
        run_stmt(db, commit);
        peer_reg_rows.v.push_back(secs(t0, Steady::now()));
        // Hands the statements over to the common finalizing below, without which the connection
        // could not be closed and the file replaced.
        for (sqlite3_stmt* s : {begin, commit, card, book, odpis, month_row, pending, fold, docs, add})
          stmts.push_back(s);
      }
      for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
      sqlite3_close(db);
    }
  }
  // The counts come from the last repetition; all of them start from the same saved state.
  std::printf("# booked=%d cards_written=%d\n", rep.booked, rep.cards_written);
  line("register_vs_sqlite_set", ours_register, peer_reg_set);
  line("register_vs_sqlite_rows", ours_register, peer_reg_rows);
  value("register_seconds", ours_register, "s");
  value("register_flush_seconds", ours_flush, "s");
  // Divided by all N cards, not by the cards booked: 0.5 s over 100 000 cards are 5 microseconds
  // each.
  std::printf("register_per_card ours=%.3f peer_set=%.3f unit=us\n", ours_register.med() / static_cast<double>(n) * 1e6,
              peer_reg_set.med() / static_cast<double>(n) * 1e6);

  // ---- the bars (100 000 cards)
  bar("compute_over_sqlite_best", ours_compute.med() / peer_best.med(), 1.0);
  // The ratios compare two figures of the same run and so depend little on the machine. The limits
  // in MiB and seconds are absolute and are printed as they stand for any N, so they say little
  // for a register of another size.
  bar("compute_over_floor", ours_compute.med() / floor_rec.med(), 2.0);
  bar("irvtool_compute_mib_above_base", rss_growth.med(), 30.0);
  bar("irvtool_compute_over_compute", tool_time.med() / ours_compute.med(), 2.0);
  bar("register_over_sqlite_set", ours_register.med() / peer_reg_set.med(), 1.0);
  bar("register_seconds", ours_register.med(), 0.6);

  // With an error code the removal does not throw, so a file that cannot be deleted does not spoil
  // a finished run. The exit code is 0 even when a bar was missed or the lists differed; those
  // results have to be read from the output.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
