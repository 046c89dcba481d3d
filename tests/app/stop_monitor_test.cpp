/*
 * Drives the stop monitor with real STOP.IRV files in temporary folders and a clock moved by hand,
 * so a twenty-minute countdown takes no real time. A station calls at_creation() once to learn
 * whether it may start, then tick() repeatedly; a tick reads the file, plans or cancels the end,
 * and shows the time left. The first two bytes of the file are the state stations share: the
 * remaining minutes are written back there, and -1 once the end has come.
 */
#include "app/stop_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/paths.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::test {
namespace {

namespace fs = std::filesystem;

// Two bytes count at most, so "123" gives 12, and a blank or sign may be the first of them.
// Content without a leading number gives 0, not an error. The whole length matters too: 126 bytes
// are still read, 127 give 0.
TEST(StopValue, ReadsTheNumberInTheFirstTwoBytes) {
  struct Case {
    std::string bytes;
    int value;
  };
  const Case cases[] = {
      {"20", 20},
      {" 5", 5},
      {"5", 5},
      {"5 ", 5},
      {"-1", -1},
      {"99", 99},
      {"1", 1},
      {"07", 7},
      {"123", 12},
      {"20\r\n", 20},
      {"+5", 5},
      // Malformed: no number at the start, empty, too long.
      {"", 0},
      {"ab", 0},
      {"  ", 0},
      {"x5", 0},
      {"-", 0},
      {" -", 0},
      {std::string(126, '3'), 33},
      {std::string(127, '3'), 0},
      {"4" + std::string(200, ' '), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(stop_value_of(c.bytes), c.value) << '"' << c.bytes << '"';
}

// A fixed width of two lets the value be written over the start of the file without shifting what
// follows.
TEST(StopValue, IsWrittenRightAlignedInTwoCharacters) {
  EXPECT_EQ(stop_bytes(20), "20");
  EXPECT_EQ(stop_bytes(5), " 5");
  EXPECT_EQ(stop_bytes(-1), "-1");
  EXPECT_EQ(stop_bytes(98), "98");
}

// The seconds are padded on the left and the minutes are not: 295 follows eight blanks here, 1195
// follows seven in the countdown test below.
TEST(StopStatus, ShowsMinutesAndSeconds) {
  EXPECT_EQ(stop_status_text(295, 5),
            "Krótka przerwa techniczna, wyjdź z programu...  (pozostało minut: 5)        295");
}

class StopMonitorTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so monitor has to stay last: it takes the
  // folders, clock, prompts and end declared before it.
  StopMonitorTest() : monitor("IRV", work.str(), root.str(), clock, prompts, end) {}

  void stop_file(const std::string& bytes, const TempDir& where) { where.write_file("STOP.IRV", bytes); }
  std::string stop_bytes_now(const TempDir& where) { return where.read_file("STOP.IRV"); }
  void tick_after(long long seconds) {
    clock.advance_seconds(seconds);
    monitor.tick();
  }

  TempDir work, root;
  ManualClock clock{DateTime::from_parts(2025, 3, 10, 12, 0, 0).value()};
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  StopMonitor monitor;
};

TEST_F(StopMonitorTest, WithoutAStopFileItLooksEveryThirtySeconds) {
  EXPECT_TRUE(monitor.at_creation());
  monitor.tick();
  EXPECT_EQ(monitor.interval_ms(), 30000);
  EXPECT_FALSE(end.ended());
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_FALSE(fs::exists(work / "STOP.IRV"));
}

// The first tick only turns the empty file into "20"; the countdown starts at the next one, which
// reads that number, so the twenty minutes run from there. Later checks follow the seconds left:
// 1200 - 5 = 1195, then 1050, then 31, 1 and 0. The station ends at 0, without a message.
TEST_F(StopMonitorTest, AnEmptyStopFileStartsTheDefaultCountdownAndTheStationEndsTwentyMinutesLater) {
  stop_file("", work);
  ASSERT_TRUE(monitor.at_creation());
  monitor.tick();
  EXPECT_EQ(stop_bytes_now(work), "20");
  EXPECT_TRUE(monitor.planned_end().empty());
  tick_after(30);
  EXPECT_EQ(monitor.planned_end(), clock.now().add_seconds(20 * 60));
  EXPECT_EQ(monitor.interval_ms(), 5000);
  tick_after(5);
  EXPECT_EQ(prompts.status_line, "Krótka przerwa techniczna, wyjdź z programu...  (pozostało minut: 20)       1195");
  // Two and a half minutes on, the remaining minutes are written back (rounded: 17.5 -> 18).
  tick_after(145);
  EXPECT_EQ(stop_bytes_now(work), "18");
  EXPECT_NE(prompts.status_line.find("(pozostało minut: 18)"), std::string::npos);
  // 31 seconds before the end one minute is left (rounded), written with a blank before it.
  tick_after(17 * 60 - 1);
  EXPECT_FALSE(end.ended());
  EXPECT_EQ(stop_bytes_now(work), " 1");
  tick_after(30);
  EXPECT_FALSE(end.ended());
  tick_after(1);
  EXPECT_TRUE(end.ended());
  EXPECT_TRUE(monitor.closed());
  EXPECT_EQ(stop_bytes_now(work), "-1");
  EXPECT_TRUE(prompts.messages().empty());
}

// A number already in the file starts the countdown at the first tick. After 59 steps of 5 seconds
// 295 have passed and the station still runs; the 60th reaches 300.
TEST_F(StopMonitorTest, AFileHoldingFiveLetsTheStationStartAndEndsItFiveMinutesLater) {
  stop_file(" 5", work);
  ASSERT_TRUE(monitor.at_creation());
  EXPECT_FALSE(end.ended());
  monitor.tick();
  EXPECT_EQ(monitor.planned_end(), clock.now().add_seconds(300));
  for (int i = 0; i < 59; ++i) tick_after(5);
  EXPECT_FALSE(end.ended());
  tick_after(5);
  EXPECT_TRUE(end.ended());
  EXPECT_EQ(stop_bytes_now(work), "-1");
}

// Two blanks count as 0, so the default 20 replaces just them.
TEST_F(StopMonitorTest, TheRestOfTheFileStaysAsItWas) {
  stop_file("  komunikat administratora", work);
  monitor.tick();
  EXPECT_EQ(stop_bytes_now(work), "20komunikat administratora");
}

// The result turns on the number: 1 and below refuse, except 0, which also stands for empty or
// malformed content; 2 and above let the station start. The fakes are shared by all rounds, so
// they are reset before each.
TEST_F(StopMonitorTest, AStopInForceRefusesTheStart) {
  for (const char* bytes : {"-1", "1", " 1", "-5"}) {
    end.reset();
    prompts.clear();
    stop_file(bytes, work);
    StopMonitor m("IRV", work.str(), root.str(), clock, prompts, end);
    EXPECT_FALSE(m.at_creation()) << bytes;
    EXPECT_TRUE(end.ended()) << bytes;
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last_message().title, "TRWA KRÓTKA PRZERWA TECHNICZNA (kod.1)");
    EXPECT_EQ(prompts.last_message().text, "Przepraszam ale spróbuj ponownie za kilka minut...");
    EXPECT_EQ(prompts.last_message().timeout_ms, 5000);
  }
  // Values that let a station start.
  for (const char* bytes : {"", "0", " 2", "20", "99", "ab"}) {
    end.reset();
    stop_file(bytes, work);
    StopMonitor m("IRV", work.str(), root.str(), clock, prompts, end);
    EXPECT_TRUE(m.at_creation()) << bytes;
    EXPECT_FALSE(end.ended()) << bytes;
  }
}

// The stop file of a working folder named with Polish letters is found, read and written.
TEST_F(StopMonitorTest, AStopFileInAFolderWithPolishLettersIsHonoured) {
  const std::string folder = path_join(utf8_path(work.path()), "Księgowość Żółć");
  ASSERT_TRUE(fs::create_directory(fs_path(folder)));
  {
    std::ofstream f(fs_path(path_join(folder, "STOP.IRV")), std::ios::binary);
    f << "-1";
  }
  StopMonitor refused("IRV", folder, "", clock, prompts, end);
  EXPECT_FALSE(refused.at_creation());
  EXPECT_TRUE(end.ended());

  end.reset();
  {
    std::ofstream f(fs_path(path_join(folder, "STOP.IRV")), std::ios::binary | std::ios::trunc);
    f << " 5";
  }
  StopMonitor counting("IRV", folder, "", clock, prompts, end);
  ASSERT_TRUE(counting.at_creation());
  counting.tick();
  EXPECT_EQ(counting.planned_end(), clock.now().add_seconds(300));
  for (int i = 0; i < 60; ++i) {
    clock.advance_seconds(5);
    counting.tick();
  }
  EXPECT_TRUE(end.ended());
  std::ifstream in(fs_path(path_join(folder, "STOP.IRV")), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "-1");
}

// Unlike an empty file, 99 is neither rewritten nor counted down.
TEST_F(StopMonitorTest, NinetyNineStartsNothing) {
  stop_file("99", work);
  ASSERT_TRUE(monitor.at_creation());
  for (int i = 0; i < 5; ++i) tick_after(30);
  EXPECT_TRUE(monitor.planned_end().empty());
  EXPECT_EQ(monitor.interval_ms(), 30000);
  EXPECT_EQ(stop_bytes_now(work), "99");
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_FALSE(end.ended());
}

// The file is the only thing that keeps a countdown alive: once it is gone, the next tick clears
// the planned end and the status line and returns to the slow interval.
TEST_F(StopMonitorTest, RemovingTheFileDuringACountdownCancelsIt) {
  stop_file("10", work);
  monitor.tick();
  tick_after(5);
  EXPECT_FALSE(prompts.status_line.empty());
  fs::remove(work / "STOP.IRV");
  tick_after(5);
  EXPECT_TRUE(monitor.planned_end().empty());
  EXPECT_EQ(monitor.interval_ms(), 30000);
  EXPECT_TRUE(prompts.status_line.empty());
  // A new stop file starts a new countdown from its own value.
  stop_file(" 3", work);
  tick_after(30);
  EXPECT_EQ(monitor.planned_end(), clock.now().add_seconds(180));
}

// The planned end is still far off; the marker overrides it. Code 3 tells this end from the
// refused start, which shows code 1.
TEST_F(StopMonitorTest, AnotherStationsEndMarkerEndsThisOneWithAMessage) {
  stop_file("15", work);
  monitor.tick();
  stop_file("-1", work);
  tick_after(5);
  EXPECT_TRUE(end.ended());
  EXPECT_EQ(prompts.last_message().title, "TRWA KRÓTKA PRZERWA TECHNICZNA (kod.3)");
  EXPECT_EQ(prompts.last_message().timeout_ms, 5000);
  // Once closed the monitor does nothing more.
  const auto shown = prompts.shown.size();
  tick_after(5);
  EXPECT_EQ(prompts.shown.size(), shown);
}

TEST_F(StopMonitorTest, AStopFileInTheRootFolderCountsLikeOneInTheWorkingFolder) {
  stop_file("", root);
  monitor.tick();
  EXPECT_EQ(stop_bytes_now(root), "20");
  tick_after(30);
  EXPECT_FALSE(monitor.planned_end().empty());
  // The working folder's file is looked at first.
  stop_file("99", work);
  // The 99 in the working folder hides this end marker, so the station goes on.
  stop_file("-1", root);
  tick_after(5);
  EXPECT_FALSE(end.ended());
}

TEST_F(StopMonitorTest, AnUnreadableFileLetsARunningCountdownGoOn) {
  stop_file(" 2", work);
  monitor.tick();
  fs::permissions(work / "STOP.IRV", fs::perms::none);
  // Removed permissions do not stop a privileged user from reading, and the case cannot be set up
  // then.
  if (read_stop_value((work / "STOP.IRV").string()) != kStopUnreadable) {
    GTEST_SKIP() << "running with rights that read any file";
  }
  tick_after(5);
  EXPECT_EQ(monitor.value_read(), kStopUnreadable);
  EXPECT_FALSE(monitor.planned_end().empty());
  // The end was planned 120 seconds after the first tick; this one comes at 125, so passing the
  // moment is enough.
  tick_after(120);
  EXPECT_TRUE(end.ended());
}

}  // namespace
}  // namespace irv::test
