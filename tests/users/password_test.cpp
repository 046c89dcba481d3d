/*
 * Exercises the password routines from both sides: turning typed text into the stored form, then
 * classifying stored values and comparing typed text with them. The fixture tests share one real
 * hash made by protect_password and work on copies when they need to alter it, so they can run in
 * any order. The remaining tests supply their own data: a hash at libsodium's minimum cost, clear
 * values, malformed bytes and refused input. Three outcomes of decr_pas are told apart: a match, a
 * match whose stored value should be replaced by a stronger form, and no match.
 */
#include "users/password.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace irv {
namespace {

// One Argon2id hash made once for the suite: each costs a noticeable fraction of a second.
class ProtectedPassword : public ::testing::Test {
 protected:
  // Twelve characters, eighteen bytes: the limit counts characters.
  static constexpr const char* kTyped = "Żółć-Gęś 123";
  // GoogleTest calls this once before the first test of the suite, which is why the hash sits in a
  // static member. The tests must leave it unchanged, since they read the same string.
  static void SetUpTestSuite() { ASSERT_TRUE(protect_password(kTyped, stored_).ok()); }
  static std::string stored_;
};
std::string ProtectedPassword::stored_;

TEST_F(ProtectedPassword, FormHasMarkerFitsFieldAndHidesPassword) {
  EXPECT_EQ(stored_.substr(0, kProtectedPasswordMarker.size()), kProtectedPasswordMarker);
  EXPECT_LE(stored_.size(), kProtectedPasswordMaxLength);
  EXPECT_EQ(stored_.find("123"), std::string::npos);
  // Comparison ignores letter case, so a copy folded to capitals would reveal the password as much
  // as the typed spelling.
  EXPECT_EQ(stored_.find("ŻÓŁĆ"), std::string::npos);
  EXPECT_EQ(classify_stored_password(stored_), StoredPassword::protected_form);
  // Blank padding of a wider field is not part of the value.
  EXPECT_EQ(classify_stored_password(stored_ + std::string(9, ' ')), StoredPassword::protected_form);
}

TEST_F(ProtectedPassword, SaltMakesEveryFormDifferent) {
  std::string again;
  // The input is the same as for stored_, so the random salt accounts for the difference. Two
  // stored forms therefore cannot be compared as strings; the check has to go through decr_pas.
  ASSERT_TRUE(protect_password(kTyped, again).ok());
  EXPECT_NE(again, stored_);
}

TEST_F(ProtectedPassword, VerifiesRegardlessOfCaseAndOuterBlanks) {
  struct Case {
    const char* typed;
    PasswordMatch want;
  };
  const std::vector<Case> cases = {
      {"żółć-gęś 123", PasswordMatch::match},  // lower case, Polish letters included
      {"ŻÓŁĆ-GĘŚ 123", PasswordMatch::match},
      {"Żółć-Gęś 12", PasswordMatch::no_match},    // a character missing
      {"Żółć-Gęś  123", PasswordMatch::no_match},  // inner blank doubled: 13 characters
      {"Zolc-Ges 123", PasswordMatch::no_match},   // letters without their marks
      {"", PasswordMatch::no_match},
  };
  // The three added blanks imitate field padding, so the two matching rows also require the stored
  // form to be trimmed before the hash is verified.
  for (const Case& c : cases) EXPECT_EQ(decr_pas(c.typed, stored_ + "   "), c.want) << c.typed;
}

TEST_F(ProtectedPassword, DamagedFormNeverMatches) {
  std::string damaged = stored_;
  // An 'A' becomes 'B' and anything else becomes 'A', so the character is sure to change while
  // staying within the Base64 alphabet.
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(decr_pas(kTyped, damaged), PasswordMatch::no_match);
  // Without the marker the hash is neither the protected form nor a clear value.
  const std::string bare = stored_.substr(kProtectedPasswordMarker.size());
  EXPECT_EQ(classify_stored_password(bare), StoredPassword::unreadable);
  // The typed password is right and the hash is intact, so the missing marker alone causes the
  // refusal.
  EXPECT_EQ(decr_pas(kTyped, bare), PasswordMatch::no_match);
}

TEST(Password, WeakerHashMatchesAndAsksForUpgrade) {
  // The result is 0 on the first initialisation and 1 when it was done before; only a negative
  // value is a failure.
  ASSERT_GE(sodium_init(), 0);
  char weak[crypto_pwhash_STRBYTES];
  // The hash is taken over capitals, yet "tajne" has to match below, so typed text must be folded
  // to upper case before verification.
  const std::string text = "TAJNE";
  ASSERT_EQ(crypto_pwhash_str(weak, text.data(), text.size(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
            0);
  // crypto_pwhash_str ends its text with a NUL, so the buffer can be appended as a C string. The
  // hash carries its own cost settings, which lets it verify and still be recognised as weaker.
  const std::string stored = std::string(kProtectedPasswordMarker) + weak;
  EXPECT_EQ(decr_pas("tajne", stored), PasswordMatch::match_needs_upgrade);
  EXPECT_EQ(decr_pas("tajny", stored), PasswordMatch::no_match);
}

// The marker alone does not decide the class. "#A2$abc" has seven characters and passes as clear
// text, while the marker followed by forty 'x' is too long for clear text and holds no Argon2id
// hash.
TEST(Password, ClassifiesStoredValues) {
  struct Case {
    std::string stored;
    StoredPassword want;
  };
  // A hex escape swallows the hex digits after it, so "\x01" and "c" are separate literals. The
  // value with an inner NUL needs the explicit length 4, or it would end after "ab".
  const std::vector<Case> cases = {
      {"", StoredPassword::none},
      {"            ", StoredPassword::none},
      {"abc", StoredPassword::clear_text},
      {"ABCDEFGHIJKL", StoredPassword::clear_text},
      {"zażółć gęślą", StoredPassword::clear_text},  // 12 characters, more bytes
      {"#A2$abc", StoredPassword::clear_text},       // too short to be a protected form
      // malformed
      {"ABCDEFGHIJKLM", StoredPassword::unreadable},  // 13 characters
      {"ab\x01"
       "c",
       StoredPassword::unreadable},
      {"ab\x7F", StoredPassword::unreadable},
      {"ab\xC2\x81", StoredPassword::unreadable},  // an undefined Windows-1250 code
      {"ab\xC3", StoredPassword::unreadable},      // cut UTF-8
      {"ab\xC0\x80", StoredPassword::unreadable},  // overlong NUL
      {std::string("ab\0c", 4), StoredPassword::unreadable},
      {"#A2$" + std::string(40, 'x'), StoredPassword::unreadable},
      {"#A2$$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaGhhc2g", StoredPassword::unreadable},
      {"#A2$$argon2id$v=19$m=65536,t=2,p=1$\x01", StoredPassword::unreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_stored_password(c.stored), c.want) << '"' << c.stored << '"';
}

// Whole values are compared, not prefixes: against "tajne" both "TAJN" and "TAJNEE" fail. Equal
// text is not enough either, as the thirteen-character pair shows.
TEST(Password, ClearValueOfEarlierEditionMatchesAndAsksForUpgrade) {
  struct Case {
    const char* typed;
    const char* stored;
    PasswordMatch want;
  };
  const std::vector<Case> cases = {
      {"TAJNE", "tajne       ", PasswordMatch::match_needs_upgrade},
      {"  tajne ", "TAJNE", PasswordMatch::match_needs_upgrade},
      {"ZAŻÓŁĆ", "zażółć", PasswordMatch::match_needs_upgrade},
      {"TAJN", "tajne", PasswordMatch::no_match},
      {"TAJNEE", "tajne", PasswordMatch::no_match},
      {"TAJ NE", "tajne", PasswordMatch::no_match},
      {"", "tajne", PasswordMatch::no_match},
      {"   ", "   ", PasswordMatch::no_match},  // no password yet: nothing to match
      {"", "", PasswordMatch::no_match},
      {"ab\x01", "ab\x01", PasswordMatch::no_match},  // odd bytes are refused, not compared
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM", PasswordMatch::no_match},
  };
  for (const Case& c : cases) EXPECT_EQ(decr_pas(c.typed, c.stored), c.want) << c.typed << " / " << c.stored;
}

TEST(Password, ProtectRefusesEmptyAndTooLong) {
  const std::vector<std::string> refused = {"", "    ", "ABCDEFGHIJKLM", "zażółć gęśląj", "ab\xC3"};
  for (const std::string& typed : refused) {
    // The preset text proves that a refusal leaves the output alone, so a caller's previous value
    // survives.
    std::string out = "untouched";
    const Status s = protect_password(typed, out);
    EXPECT_EQ(s.cond(), Cond::invalid_argument) << typed;
    EXPECT_EQ(out, "untouched");
  }
}

TEST(Password, LengthRuleCountsCharacters) {
  // The rule is an upper limit only: empty text passes here although protect_password refuses it.
  EXPECT_TRUE(password_length_ok(""));
  EXPECT_TRUE(password_length_ok("ABCDEFGHIJKL"));
  // Twelve letters of two bytes each make 24 bytes, which a byte count would refuse.
  EXPECT_TRUE(password_length_ok("ąęśćżźółńĄĘŚ"));
  EXPECT_FALSE(password_length_ok("ABCDEFGHIJKLM"));
  EXPECT_FALSE(password_length_ok("ąęśćżźółńĄĘŚŻ"));
}

TEST(Password, WipeClearsTheBuffer) {
  std::string s = "TAJNE HASLO";
  const char* data = s.data();
  // The length is saved before the wipe, because the emptied string reports size 0 and the loop
  // would then check nothing.
  const std::size_t n = s.size();
  wipe_secret(s);
  EXPECT_TRUE(s.empty());
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(data[i], '\0');
}

}  // namespace
}  // namespace irv
