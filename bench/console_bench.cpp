// The command window over a register of N cards (100 000 for the goal run): LIST of a few fields
// and two value formulas of every card, COUNT with a condition, and SUM of a formula, each run as
// the window runs them, in steps of 400 records between which the window takes its events. The
// figure that matters for a responsive window is the longest step; the total is set beside one
// plain read of BAZA.DBF from start to end (the floor).
// Usage: bench_console_bench [N] (or IRV_BENCH_N).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_end.h"
#include "common/prompts.h"
#include "console/interpreter.h"
#include "data/database.h"
#include "data/err_handle.h"
#include "data/schema.h"
#include "engine/dbf_table.h"
#include "valuation/period.h"

using namespace irv;
using Steady = std::chrono::steady_clock;

namespace {

double secs(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::exit(1);
  }
}

// Runs one command as the window does and prints its total and longest step.
void measure(console::Interpreter& cli, const char* name, const char* command, double floor) {
  std::vector<std::string> out;
  const auto t0 = Steady::now();
  std::unique_ptr<console::Job> job = cli.start(command, out);
  double longest = 0;
  std::size_t lines = out.size();
  while (job) {
    const auto a = Steady::now();
    const bool done = job->step(out, 400);
    longest = std::max(longest, secs(a, Steady::now()));
    // The window appends and forgets: keep memory flat as it does.
    lines += out.size();
    out.clear();
    if (done) job.reset();
  }
  const double total = secs(t0, Steady::now());
  std::printf("%s ours=%.4f peer=%.4f ratio=%.2f\n", name, total, floor, floor > 0 ? total / floor : 0.0);
  std::printf("%s_longest_step value=%.4f unit=ms\n", name, longest * 1000);
  std::printf("%s_lines value=%zu unit=lines\n", name, lines);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long n = 100000;
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1) n = std::atol(argv[1]);
  if (n < 10) n = 10;
  if (n > 999999) n = 999999;  // a card's position is N(6): a million asked for makes 999 999 cards
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("irv-conbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  check(data::create_database(d), "create");
  std::printf("# N=%ld cards, steps of 400 records\n", n);
  {
    std::unique_ptr<data::DbfTable> baza;
    data::OpenOptions o;
    o.exclusive = true;
    check(data::DbfTable::open(d + "/BAZA.DBF", o, baza), "open");
    std::vector<data::Record> recs;
    recs.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
      data::Record r(baza->layout_ptr());
      check(r.set("pozycja", static_cast<std::int64_t>(i + 1)), "pozycja");
      check(r.set("nazwa", std::string("Środek trwały nr ") + std::to_string(i + 1)), "nazwa");
      check(r.set("wart_pocz", Money::from_grosze(100000 + i % 5000000)), "wart_pocz");
      check(r.set("wart_pdum", Money::from_grosze(100000 + i % 5000000)), "wart_pdum");
      check(r.set("umorz", Money::from_grosze(i % 90000)), "umorz");
      check(r.set("z_dnia", Date::ymd(2020, 1 + static_cast<int>(i % 12), 1)), "z_dnia");
      recs.push_back(std::move(r));
    }
    check(baza->append_many(recs), "append");
  }
  // The floor: every record read once.
  double floor = 0;
  {
    std::unique_ptr<data::DbfTable> baza;
    check(data::DbfTable::open(d + "/BAZA.DBF", {}, baza), "open");
    const auto a = Steady::now();
    std::uint64_t sum = 0;
    check(baza->scan([&](std::uint32_t, const data::Record& r) {
      sum += static_cast<std::uint64_t>(r.bytes()[1]);
      return Status::Ok();
    }),
          "scan");
    floor = secs(a, Steady::now());
    if (sum == 1) std::printf("#\n");
  }
  ProgramState st;
  st.mm_miesiac = 3;
  st.mm_rok = 2024;
  st.mm_rok_rej = true;
  fix_period_dates(st);
  ConsolePrompts prompts;
  RecordingProgramEnd end;
  SystemClock clock;
  data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
  data::TableAccess access(st, handler, prompts, d);
  console::Interpreter cli(access, st, clock);
  std::vector<std::string> out = cli.run("USE BAZA ORDER 1");
  measure(cli, "list_fields_and_formulas", "LIST pozycja, nazwa, wart_ew(), um_ak()", floor);
  measure(cli, "count_for", "COUNT FOR wart_ew() - um_ak() > 10000 .AND. year(z_dnia) = 2020", floor);
  measure(cli, "sum_formula", "SUM wart_ew(), um_ak()", floor);
  std::filesystem::remove_all(dir);
  return 0;
}
