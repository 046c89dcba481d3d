// The main register window on a register of N cards (100 000 for the goal run), made once for the
// run by `irvtool demo` in a temporary folder. Measured, each time until the window has painted
// again (the grid reads the rows it shows through the tag at paint time):
//   open         open_register_window on a new session: the tables opened, the window built and
//                shown with its first row in the detail panel;
//   row_change   the grid's current row moved to a far random row: the card read, the detail
//                panel with its history and write-off grids filled;
//   sort_name / sort_position   a click on the "Nazwa" / "Pozycja" header: the grid in the other
//                tag's order, the current card kept and found again in it;
//   scroll_end   the grid scrolled from its top to its last row.
// Each is repeated and reported as median, mean and spread in milliseconds; the goal is well
// under a second each. Then, each the median [range] of three runs, as `NAME value=… unit=ms` or
// `NAME ours=… peer=… ratio=…`:
//   open_ms                the window opened (as `open`);
//   sort_name_ms, sort_any_column_ms   a click on "Nazwa", and the slowest click on any header
//                          that sorts (from the order of positions);
//   search_keystroke_ms    the slowest keystroke of "Wyszukaj" while a name is typed with plain
//                          letters for its Polish ones (the register's names share their starts);
//   window_compute_vs_compute   "Naliczenia miesięczne" -> "Wykonaj naliczenia" until the list
//                          is shown, against the computation alone on the same tables;
//   irvtool_check_per_card `irvtool check` of the register, in microseconds per card. Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Usage: bench_main_window_bench [N] [Google Benchmark flags] (or IRV_BENCH_N); IRV_BENCH_MONTHS=M
// makes the register with `--months M` (a month of documents and a registered run; slower to
// make) instead of the plain demo (acceptance records and three months of write-offs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/database_session.h"
#include "app/register_window.h"
#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "common/settings_files.h"
#include "figures.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/main_irv.h"
#include "register/ui/rows_model.h"
#include "valuation/depreciation_run.h"
#include "valuation/period.h"
#include "valuation/ui/dk_model.h"
#include "valuation/ui/irv_licz.h"

using namespace irv;
using Steady = std::chrono::steady_clock;
using bench::line;
using bench::Runs;
using bench::value;

namespace {

namespace fs = std::filesystem;

double secs(Steady::time_point a, Steady::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Register {
  std::string dir;
  int cards = 0;
  int months = 0;
  ProgramState base;  // the program's state as the start-up leaves it in this folder
};
Register g_reg;

// Stops the run, the register's folder removed.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench_main_window_bench: %s\n", what.c_str());
  std::error_code ec;
  if (!g_reg.dir.empty()) fs::remove_all(g_reg.dir, ec);
  std::exit(1);
}

// Messages would mean the window met something wrong on the way: each is counted and shown.
class CountingPrompts : public ConsolePrompts {
 public:
  void message(std::string_view text, std::string_view title, int timeout_ms, Icon icon) override {
    ++messages;
    ConsolePrompts::message(text, title, timeout_ms, icon);
  }
  int messages = 0;
};

// Counts the paint events of a widget, so that a measurement ends when the window has drawn.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) : QObject(w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// Runs the event loop until the counter has seen a paint after `before`.
void wait_painted(const PaintCounter& c, int before) {
  const auto deadline = Steady::now() + std::chrono::seconds(30);
  while (c.paints == before) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (Steady::now() > deadline) die("the window did not paint within 30 s");
  }
}

// The program as the start-up leaves it: the working folder, a user and the working month of the
// register (the plain demo has none saved: April 2024, after its write-offs).
ProgramState startup_state(const std::string& dir) {
  ProgramState st;
  st.p_main = dir;
  st.has_folder = dir;
  st.has_user = "ANNA";
  st.has_imie = "Anna";
  st.has_nazwisko = "Nowak";
  st.has_status = "A";
  st.main_adr = "Firma Testowa Sp. z o.o.";
  if (!restore_mem(MemFile::miesiac, dir, st).ok()) {
    st.mm_rok = 2024;
    st.mm_miesiac = 4;
    st.mm_rok_rej = true;
  }
  fix_period_dates(st);
  return st;
}

// One working session with the window open, as the program has it after the start-up.
class Session {
 public:
  Session()
      : st_(g_reg.base), clock_(*DateTime::from_parts(st_.mm_rok, st_.mm_miesiac, 3, 9, 15, 0)),
        db_(std::make_unique<DatabaseSession>(st_, prompts_, end_, clock_)) {
    db_->install_error_handler();
  }
  ~Session() {
    if (main_) main_->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db_->close_all();
    if (prompts_.messages > 0) die(std::to_string(prompts_.messages) + " unexpected message(s)");
  }

  // Opens the window and waits until it has painted; answers the seconds taken.
  double open() {
    const auto t0 = Steady::now();
    open_register_window(*db_, st_, prompts_, clock_, end_, nullptr);
    main_ = dynamic_cast<MainIrv*>(st_.main_obj);
    if (!main_) die("open_register_window opened no main window");
    counter_ = new PaintCounter(main_->grid()->viewport());
    wait_painted(*counter_, 0);
    const double s = secs(t0, Steady::now());
    const int rows = main_->grid_model()->rowCount();
    if (rows <= 0 || (g_reg.months == 0 && rows != g_reg.cards))
      die("the grid counts " + std::to_string(rows) + " cards of " + std::to_string(g_reg.cards));
    if (main_->value_label(MainIrv::Value::pozycja)->text().trimmed() == QStringLiteral("0"))
      die("no card in the panel");
    return s;
  }

  MainIrv& main() { return *main_; }
  data::TableAccess& access() { return db_->access(); }
  const ProgramState& state() const { return st_; }
  Prompts& prompts() { return prompts_; }
  const Clock& clock() const { return clock_; }
  int paints() const { return counter_->paints; }
  void wait_painted_after(int before) { wait_painted(*counter_, before); }

 private:
  ProgramState st_;
  CountingPrompts prompts_;
  RecordingProgramEnd end_;
  ManualClock clock_;
  std::unique_ptr<DatabaseSession> db_;
  QPointer<MainIrv> main_;
  PaintCounter* counter_ = nullptr;
};

// The window the row, sort and scroll measurements share, opened at the first of them and closed
// before the application ends.
std::unique_ptr<Session> g_shared;
Session& shared_session() {
  if (!g_shared) {
    g_shared = std::make_unique<Session>();
    (void)g_shared->open();
  }
  return *g_shared;
}

std::string cell(MainIrv& w, int row, int col) {
  return w.grid_model()->data(w.grid_model()->index(row, col), Qt::DisplayRole).toString().trimmed().toStdString();
}

void BM_open(benchmark::State& state) {
  for (auto _ : state) {
    Session s;
    state.SetIterationTime(s.open());
  }
}

void BM_row_change(benchmark::State& state) {
  Session& s = shared_session();
  MainIrv& w = s.main();
  static std::mt19937 rng(2024);
  const int rows = w.grid_model()->rowCount();
  for (auto _ : state) {
    const int current = std::max(0, w.grid()->currentIndex().row());
    int row = 0;
    do row = static_cast<int>(rng() % static_cast<unsigned>(rows));
    while (rows > 10 && std::abs(row - current) < rows / 10);  // far from where the grid stands
    const int before = s.paints();
    const auto t0 = Steady::now();
    const QModelIndex to = w.grid_model()->index(row, 0);
    w.grid()->setCurrentIndex(to);
    w.grid()->scrollTo(to);
    s.wait_painted_after(before);
    state.SetIterationTime(secs(t0, Steady::now()));
    // The panel shows the card of the row, with its history.
    if (w.value_label(MainIrv::Value::pozycja)->text().trimmed().toStdString() != cell(w, row, 0))
      die("the panel does not show the card of row " + std::to_string(row));
    if (g_reg.months == 0 && w.history_model()->rowCount() == 0)
      die("no history for the card of row " + std::to_string(row));
  }
}

// A click on the grid's header `section`, until the window has painted again; milliseconds.
double click_header(Session& s, int section) {
  QHeaderView* h = s.main().grid()->horizontalHeader();
  const int before = s.paints();
  const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
  const auto t0 = Steady::now();
  QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  s.wait_painted_after(before);
  return secs(t0, Steady::now()) * 1e3;
}

// A click on the header of `section` after the grid was put in the order of `from_section`.
void sort_click(benchmark::State& state, int from_section, int section) {
  Session& s = shared_session();
  MainIrv& w = s.main();
  auto click = [&](int sec) { (void)click_header(s, sec); };
  for (auto _ : state) {
    click(from_section);
    const std::string kept = w.value_label(MainIrv::Value::pozycja)->text().trimmed().toStdString();
    const int order_before = w.grid_model()->order();
    const auto t0 = Steady::now();
    click(section);
    state.SetIterationTime(secs(t0, Steady::now()));
    if (w.grid_model()->order() == order_before) die("the header click did not change the order");
    const int row = w.grid()->currentIndex().row();
    if (w.value_label(MainIrv::Value::pozycja)->text().trimmed().toStdString() != kept || cell(w, row, 0) != kept)
      die("the current card was not kept across the sort");
  }
}
void BM_sort_name(benchmark::State& state) { sort_click(state, 0, 1); }
void BM_sort_position(benchmark::State& state) { sort_click(state, 1, 0); }

void BM_scroll_end(benchmark::State& state) {
  Session& s = shared_session();
  MainIrv& w = s.main();
  QTableView* g = w.grid();
  for (auto _ : state) {
    int before = s.paints();
    g->scrollToTop();
    s.wait_painted_after(before);
    const int reads = w.grid_model()->window_reads();
    before = s.paints();
    const auto t0 = Steady::now();
    g->scrollToBottom();
    s.wait_painted_after(before);
    state.SetIterationTime(secs(t0, Steady::now()));
    const int last = w.grid_model()->rowCount() - 1;
    const int y = g->rowViewportPosition(last);
    if (y < 0 || y >= g->viewport()->height()) die("the grid does not show its last row");
    if (w.grid_model()->window_reads() == reads) die("the end of the grid was drawn without reading it");
  }
}

// ------------------------------------------------------------------ figures of three runs

// The window opened three times.
void figure_open() {
  Runs r;
  for (int k = 0; k < 3; ++k) {
    Session s;
    r.v.push_back(s.open() * 1e3);
  }
  value("open_ms", r, "ms");
}

// A click on each header that sorts, from the order of positions, three times.
void figure_sort() {
  Session& s = shared_session();
  MainIrv& w = s.main();
  auto click = [&](int sec) { return click_header(s, sec); };
  Runs name, any;
  for (int k = 0; k < 3; ++k) {
    double slowest = 0;
    for (int section : {1, 2, 6, 7}) {
      w.grid()->scrollTo(w.grid_model()->index(0, section));
      (void)click(0);
      const double ms = click(section);
      if (section == 1) name.v.push_back(ms);
      slowest = std::max(slowest, ms);
    }
    any.v.push_back(slowest);
  }
  (void)click(0);
  value("sort_name_ms", name, "ms");
  value("sort_any_column_ms", any, "ms");
}

// A name of the register typed into "Wyszukaj" a key at a time, plain letters for its Polish ones,
// three times; each keystroke until the window has taken it and drawn what it changed.
void figure_search() {
  Session& s = shared_session();
  MainIrv& w = s.main();
  QLineEdit* field = w.search_field();
  const std::string typed = "samochod ciezarowy zolty nr 1";
  Runs slowest, typical;
  for (int k = 0; k < 3; ++k) {
    field->clear();
    std::vector<double> each;
    for (char ch : typed) {
      const auto t0 = Steady::now();
      QTest::keyClick(field, ch);
      QApplication::processEvents();
      each.push_back(secs(t0, Steady::now()) * 1e3);
    }
    std::sort(each.begin(), each.end());
    slowest.v.push_back(each.back());
    typical.v.push_back(each[each.size() / 2]);
    const std::string shown = w.value_label(MainIrv::Value::pozycja)->text().trimmed().toStdString();
    if (shown == "0" || shown.empty()) die("the search found no card for \"" + typed + "\"");
  }
  field->clear();
  value("search_keystroke_ms", slowest, "ms");
  value("search_keystroke_median_ms", typical, "ms");
}

// "Wykonaj naliczenia" in the monthly window over the session's tables until the list is shown,
// and the computation alone on the same tables, three times each.
void figure_window_compute() {
  Session& s = shared_session();
  data::TableAccess& ta = s.access();
  ProgramState st = s.state();
  Runs window, alone;
  std::size_t rows = 0;
  for (int k = 0; k < 3; ++k) {
    RunClaim claim;
    if (!claim.acquire(ta.folder()).ok()) die("the run claim was refused");
    IrvLicz licz(ta, st, s.prompts(), s.clock(), std::move(claim));
    licz.show();
    QApplication::processEvents();
    auto t0 = Steady::now();
    QTest::mouseClick(licz.compute_button(), Qt::LeftButton);
    QApplication::processEvents();
    window.v.push_back(secs(t0, Steady::now()));
    if (licz.model()->rowCount() == 0 || licz.model()->rowCount() != static_cast<int>(licz.list().size()))
      die("the monthly window shows no list");
    rows = licz.list().size();
    licz.close();
    RunTables t = run_tables(ta);
    DkList list;
    t0 = Steady::now();
    if (!compute_on_tables(t, st, list).ok()) die("the computation failed");
    alone.v.push_back(secs(t0, Steady::now()));
    if (list.size() != licz.list().size() || !(list.totals == licz.list().totals))
      die("the window and the computation differ");
  }
  std::printf("# the monthly list: %zu rows of %d cards\n", rows, g_reg.cards);
  line("window_compute_vs_compute", window, alone);
}

// `irvtool check` over the register (its container, every table and every tag against the
// records), three times: microseconds per card.
void figure_check() {
  const std::string cmd = std::string("'") + IRVTOOL_PATH + "' check '" + g_reg.dir + "' >/dev/null";
  Runs r;
  for (int k = 0; k < 3; ++k) {
    const auto t0 = Steady::now();
    if (std::system(cmd.c_str()) != 0) die("irvtool check failed: " + cmd);
    r.v.push_back(secs(t0, Steady::now()) / static_cast<double>(g_reg.cards) * 1e6);
  }
  value("irvtool_check_per_card", r, "us");
}

// The offscreen platform warns of every window it cannot size by hints; the rest goes through.
QtMessageHandler g_default_handler = nullptr;
void quiet_handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  if (msg.contains(QStringLiteral("does not support propagateSizeHints"))) return;
  g_default_handler(type, ctx, msg);
}

double stat_min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double stat_max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void add(const char* name, void (*fn)(benchmark::State&), int repetitions) {
  benchmark::RegisterBenchmark(name, fn)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->ComputeStatistics("min", stat_min)
      ->ComputeStatistics("max", stat_max)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  long n = 100000;
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1 && argv[1][0] != '-') {
    n = std::atol(argv[1]);
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  if (n < 10) n = 10;
  if (const char* e = std::getenv("IRV_BENCH_MONTHS")) g_reg.months = std::atoi(e);
  g_default_handler = qInstallMessageHandler(quiet_handler);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // The register, made once for the run.
  const fs::path dir = fs::temp_directory_path() / ("irv-mwbench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  g_reg.dir = dir.string();
  // A million asked for makes the 999 999 cards the position can number.
  g_reg.cards = static_cast<int>(std::min<long>(n, 999999));
  std::string cmd = std::string("'") + IRVTOOL_PATH + "' demo '" + g_reg.dir + "' --cards " + std::to_string(n);
  if (g_reg.months > 0) cmd += " --months " + std::to_string(g_reg.months);
  cmd += " >/dev/null";
  const auto t0 = Steady::now();
  if (std::system(cmd.c_str()) != 0) die("irvtool demo failed: " + cmd);
  const double demo_s = secs(t0, Steady::now());
  g_reg.base = startup_state(g_reg.dir);
  std::printf("# N=%ld cards by irvtool demo%s in %.1f s; working month %04d.%02d; platform %s\n", n,
              g_reg.months > 0 ? (" --months " + std::to_string(g_reg.months)).c_str() : "", demo_s, g_reg.base.mm_rok,
              g_reg.base.mm_miesiac, qPrintable(QApplication::platformName()));
  std::printf("demo_seconds value=%.3f unit=s\n", demo_s);
  std::fflush(stdout);

  add("main_window/open", BM_open, 7);
  add("main_window/row_change", BM_row_change, 25);
  add("main_window/sort_name", BM_sort_name, 7);
  add("main_window/sort_position", BM_sort_position, 7);
  add("main_window/scroll_end", BM_scroll_end, 7);
  benchmark::RunSpecifiedBenchmarks();
  if (g_shared) std::printf("# grid rows: %d\n", g_shared->main().grid_model()->rowCount());
  figure_open();
  figure_sort();
  figure_search();
  figure_window_compute();
  figure_check();
  g_shared.reset();
  benchmark::Shutdown();

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
