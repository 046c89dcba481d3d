// How often the long maintenance work tells its progress on N cards (goal: N = 100000, the
// longest pause between two updates below 0.5 s, so that the bar never stands still): the
// re-indexing, the structure verification (every tag built again) and the repair of BAZA.
// Usage: bench_maintenance_progress_bench [N] (or IRV_BENCH_N).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/program_end.h"
#include "common/progress.h"
#include "data/database.h"
#include "data/repair.h"
#include "data/schema.h"
#include "data/wer_struc.h"
#include "engine/dbf_table.h"

using namespace irv;
using namespace irv::data;
using Clock = std::chrono::steady_clock;

namespace {

// Ends the program with code 1 on a failed status. Only the making of the register goes through
// it; a failed maintenance step in main prints its message and the run goes on to the next figure.
void check(const Status& s, const char* what) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::exit(1);
  }
}

void value(const char* name, double v, const char* unit) {
  std::printf("%s value=%.3f unit=%s\n", name, v, unit);
  std::fflush(stdout);
}

// The longest time without an update, from the start of the work to its end.
class Gaps : public Progress {
 public:
  // Call it right before each piece of work, since one object serves all three. Both instants get
  // the same value, so the wait for the first update counts as a pause too.
  void start() {
    last_ = begin_ = Clock::now();
    longest_ = 0;
    where_.clear();
    updates_ = 0;
  }
  // Measures the time since the previous update. The label belongs to the update that ended the
  // pause, so the slow work lies before the place it names. Of equal pauses the first is kept.
  void update(std::uint64_t done, std::uint64_t, std::string_view text) override {
    const auto now = Clock::now();
    const double pause = std::chrono::duration<double>(now - last_).count();
    if (pause > longest_) {
      longest_ = pause;
      where_ = std::string(text) + " @" + std::to_string(done);
    }
    last_ = now;
    ++updates_;
  }
  void report(const char* name) {
    // The closing update turns the stretch after the last real one into a pause and sets last_ to
    // the end of the work, which the total below needs. It is counted as well: work that told
    // nothing shows 1 update and a pause as long as the whole run.
    update(0, 0, {});
    value((std::string(name) + "_seconds").c_str(), std::chrono::duration<double>(last_ - begin_).count(), "s");
    value((std::string(name) + "_longest_pause").c_str(), longest_, "s");
    value((std::string(name) + "_updates").c_str(), static_cast<double>(updates_), "n");
    std::printf("# %s: the longest pause ended at \"%s\"\n", name, where_.c_str());
  }

 private:
  Clock::time_point begin_, last_;
  double longest_ = 0;
  std::uint64_t updates_ = 0;
  std::string where_;
};

// Nobody sits at the bench, so a question is answered at once with no.
class Quiet : public Prompts {
 public:
  void message(std::string_view, std::string_view, int, Icon) override {}
  bool question(std::string_view, std::string_view, bool, Icon, int) override { return false; }
  void status(std::string_view) override {}
};

}  // namespace

int main(int argc, char** argv) {
  long n = 100000;
  if (const char* e = std::getenv("IRV_BENCH_N")) n = std::atol(e);
  if (argc > 1) n = std::atol(argv[1]);
  if (n < 10) n = 10;
  if (n > 999999) n = 999999;  // a card's position is N(6): a million asked for makes 999 999 cards
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("irv-bench-maint-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  check(create_database(dir.string()), "database");
  const std::string baza = table_path(dir.string(), "BAZA");
  {
    OpenOptions o;
    o.exclusive = true;
    std::unique_ptr<DbfTable> t;
    check(DbfTable::open(baza, o, t), "open");
    std::vector<Record> cards;
    cards.reserve(static_cast<std::size_t>(n));
    for (long i = 1; i <= n; ++i) {
      Record r(t->layout_ptr());
      check(r.set("pozycja", std::to_string(i)), "pozycja");
      check(r.set("nazwa", "Środek trwały " + std::to_string(i * 7919 % 100003)), "nazwa");
      check(r.set("krst", "491-0000-0" + std::to_string(i % 10)), "krst");
      check(r.set("dzial", i % 3 ? "ADM" : "PROD"), "dzial");
      check(r.set("numer", "INW/" + std::to_string(i)), "numer");
      cards.push_back(std::move(r));
    }
    check(t->append_many(cards), "append");
  }
  std::printf("# N=%ld cards; goal: longest pause below 0.5 s\n", n);

  Quiet prompts;
  Gaps gaps;
  {
    ProgramState st;
    st.glob_open = "SELECT";
    RecordingProgramEnd end;
    MaintEnv m{st, prompts, end, dir.string(), {}, {}, nullptr};
    m.progress = &gaps;
    gaps.start();
    if (!reindex(m) || st.rep_this) std::fprintf(stderr, "reindex failed\n");
    gaps.report("reindex");
    gaps.start();
    if (!wer_struc(m).version_written) std::fprintf(stderr, "verification failed\n");
    gaps.report("verification");
  }
  {
    // A header that promises more cards than there are: the repair copies and re-indexes all.
    std::fstream f(baza, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4);
    const std::uint32_t c = static_cast<std::uint32_t>(n + 5);
    const char b[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                       static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
    f.write(b, 4);
  }
  gaps.start();
  const RepairResult r = repair_table_file(baza, 1234, nullptr, &gaps);
  if (!r.ok) std::fprintf(stderr, "repair failed: %s\n", r.failure.c_str());
  gaps.report("repair");
  std::filesystem::remove_all(dir);
  return 0;
}
