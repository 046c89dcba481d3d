/*
 * Checks the one-shot password prompt: leave_entry judges the first text it gets and closes the
 * prompt, and is_ok then holds "X" for a match or stays empty. Closing by escape also uses up the
 * attempt. The last test covers refuse_without_general_password, which shows a message and returns
 * true when the state holds no general password.
 */
#include "users/admin_prompt.h"

#include <gtest/gtest.h>

#include <vector>

#include "general_password_state.h"
#include "support/scripted_prompts.h"

namespace irv {
namespace {

TEST(AdminPrompt, OneAttemptMatchedRegardlessOfLetterCase) {
  struct Case {
    const char* typed;
    const char* is_ok;
  };
  const std::vector<Case> cases = {
      {"żak1", "X"},
      {"ŻAK1", "X"},
      // refused
      {"", ""},
      {"ŻAK", ""},    // a character missing
      {"ŻAK1 ", ""},  // an extra character
      {"ZAK1", ""},   // the letter without its mark
  };
  for (const Case& c : cases) {
    // A fresh prompt for each case, since the first leave_entry closes it whether the text matched
    // or not.
    AdminPrompt p(test::state_with_general_password());
    EXPECT_TRUE(p.leave_entry(c.typed));
    EXPECT_TRUE(p.closed());
    EXPECT_EQ(p.is_ok(), c.is_ok) << c.typed;
  }
}

TEST(AdminPrompt, SecondAttemptChangesNothing) {
  AdminPrompt wrong_first(test::state_with_general_password());
  EXPECT_TRUE(wrong_first.leave_entry(""));
  // The right password comes too late: false means the text was not judged, so is_ok keeps the
  // refusal.
  EXPECT_FALSE(wrong_first.leave_entry("ŻAK1"));
  EXPECT_EQ(wrong_first.is_ok(), "");
}

TEST(AdminPrompt, EscLeavesIsOkEmptyWithoutEvaluating) {
  AdminPrompt p(test::state_with_general_password());
  p.escape();
  EXPECT_TRUE(p.closed());
  EXPECT_FALSE(p.leave_entry("ŻAK1"));  // the loss of focus while closing evaluates nothing
  EXPECT_EQ(p.is_ok(), "");
}

TEST(AdminPrompt, WithoutGeneralPasswordRefusesAndTellsHowToSetIt) {
  ProgramState none;
  test::ScriptedPrompts prompts;
  EXPECT_TRUE(refuse_without_general_password(none, prompts));
  ASSERT_EQ(prompts.messages().size(), 1u);
  const test::Shown m = prompts.last_message();
  EXPECT_EQ(m.title, kTitleRefusal);
  EXPECT_EQ(m.timeout_ms, kAutoCloseMs);
  EXPECT_NE(m.text.find("IRV_INST.MEM"), std::string::npos);
  EXPECT_NE(m.text.find("irvtool install"), std::string::npos);
  // Nothing typed can pass while none is set.
  AdminPrompt p(none);
  // An empty entry must not count as equal to a password that was never set.
  p.leave_entry("");
  EXPECT_EQ(p.is_ok(), "");

  test::ScriptedPrompts quiet;
  EXPECT_FALSE(refuse_without_general_password(test::state_with_general_password(), quiet));
  EXPECT_TRUE(quiet.shown.empty());
}

}  // namespace
}  // namespace irv
