// The progress line's text, and the throttle that keeps a loop over every record from repainting
// for every record while still passing the end and every change of text.
#include "common/progress.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace irv {
namespace {

struct Recorder : Progress {
  std::vector<std::uint64_t> done;
  std::vector<std::string> texts;
  void update(std::uint64_t d, std::uint64_t, std::string_view text) override {
    done.push_back(d);
    texts.emplace_back(text);
  }
};

TEST(Progress, LineText) {
  const struct {
    std::uint64_t done, total;
    const char* want;
  } cases[] = {
      {0, 100000, "Karty: 0 z 100 000 (0%)"},
      {45000, 100000, "Karty: 45 000 z 100 000 (45%)"},
      {100000, 100000, "Karty: 100 000 z 100 000 (100%)"},
      {7, 0, "Karty: 7"},
      {1234567, 0, "Karty: 1 234 567"},
      {5, 3, "Karty: 5 z 3 (100%)"},  // a count past its total is never shown above 100%
  };
  for (const auto& c : cases) EXPECT_EQ(progress_line(c.done, c.total, "Karty"), c.want);
}

TEST(Progress, ThrottlePassesTheFirstTheEndAndEveryNewText) {
  Recorder r;
  ThrottledProgress t(r, std::chrono::hours(1));
  for (std::uint64_t i = 1; i <= 100000; ++i) t.update(i, 100000, "Karty");
  t.update(1, 10, "Odpisy");
  EXPECT_EQ(r.done, (std::vector<std::uint64_t>{1, 100000, 1}));
  EXPECT_EQ(r.texts.back(), "Odpisy");
}

TEST(Progress, ThrottlePassesAgainOnceTheIntervalHasGoneBy) {
  Recorder r;
  ThrottledProgress t(r, std::chrono::milliseconds(5));
  t.update(1, 0, "Praca");
  t.update(2, 0, "Praca");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  t.update(3, 0, "Praca");
  EXPECT_EQ(r.done, (std::vector<std::uint64_t>{1, 3}));
}

}  // namespace
}  // namespace irv
