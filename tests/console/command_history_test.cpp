// The completion of the command window's history: the newest command that begins with what is
// typed (letter case aside), then the older ones in turn; a text that is a whole command, or
// that no command begins with, completes to nothing.
#include "console/command_history.h"

#include <gtest/gtest.h>

namespace irv::console {
namespace {

TEST(CommandHistory, CompletesWithTheNewestMatchingCommandThenTheOlderOnes) {
  CommandHistory h;
  for (const char* c : {"USE DZ", "DELETE NEXT 3", "GO 5", "DELETE", "delete all", "LIST kod"}) h.add(c);
  const std::size_t all = h.commands().size();
  EXPECT_EQ(h.complete("DEL", all), 4u);  // "delete all": letter case aside
  EXPECT_EQ(h.complete("DEL", 4), 3u);    // then "DELETE"
  EXPECT_EQ(h.complete("DEL", 3), 1u);    // then "DELETE NEXT 3"
  EXPECT_EQ(h.complete("DEL", 1), CommandHistory::npos);
  // A whole command typed is not replaced by a longer one, only completed by it.
  EXPECT_EQ(h.complete("DELETE", all), 4u);
  EXPECT_EQ(h.complete("DELETE", 4), 1u);
  EXPECT_EQ(h.complete("LIST kod", all), CommandHistory::npos);
  EXPECT_EQ(h.complete("SKIP", all), CommandHistory::npos);
  EXPECT_EQ(h.complete("", all), 5u);
  EXPECT_EQ(CommandHistory().complete("D", 0), CommandHistory::npos);
}

}  // namespace
}  // namespace irv::console
