/*
 * Checks how an installation's address lines and two passwords are turned into a record, kept in a
 * file and used to check typed passwords. The order is make_installation, optionally a write and a
 * read, then apply_installation to a ProgramState, which the password checks consult. The
 * fixture's tests share one record and only read it, while each works on a state of its own. Files
 * that cannot be accepted must leave the caller's record as it was.
 */
#include "common/installation.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace irv {
namespace {

using test::TempDir;

// Hashing costs a fifth of a second: one installation serves all checks of the suite.
class InstallationTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; inst_ is null until then, so state() may be
  // called only from inside the tests.
  static void SetUpTestSuite() {
    inst_ = new Installation(make_installation("Firma Łąka", "ul. Polna 1", "00-001 Wieś", "1", "ząb1", "Źródło"));
  }
  static void TearDownTestSuite() { delete inst_; }
  static ProgramState state() {
    ProgramState st;
    apply_installation(*inst_, st);
    return st;
  }
  static Installation* inst_;
};
Installation* InstallationTest::inst_ = nullptr;

// The password was set as "ząb1". Letter case is ignored for Polish letters too, but ą is not
// taken for a, and neither a leading blank nor an extra character is forgiven.
TEST_F(InstallationTest, GeneralPasswordMatchesExactlyInAnyLetterCase) {
  const ProgramState st = state();
  struct Case {
    const char* typed;
    bool ok;
  } cases[] = {{"ZĄB1", true}, {"ząb1", true},   {"ZąB1", true},   {"ZAB1", false},
               {"ZĄB", false}, {"ZĄB12", false}, {" ZĄB1", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(check_general_password(st, c.typed), c.ok) << c.typed;
}

TEST_F(InstallationTest, SpecialPasswordIsAPrefixRule) {
  const ProgramState st = state();
  // The length counts letters, not bytes: "Źródło" has six letters but nine bytes in UTF-8. It is
  // kept beside the hash because a hash alone cannot tell where the prefix in a longer typed text
  // ends.
  EXPECT_EQ(st.line_spec_len, 6);
  struct Case {
    const char* typed;
    bool ok;
  } cases[] = {{"ŹRÓDŁO", true}, {"źródło", true},  {"źródłoXYZ", true}, {"ŹródŁo i coś", true},
               {"ŹRÓDŁ", false}, {"ZRÓDŁO", false}, {"xŹRÓDŁO", false},  {"", false}};
  for (const auto& c : cases) EXPECT_EQ(check_special_password(st, c.typed), c.ok) << c.typed;
}

TEST_F(InstallationTest, FileKeepsHashesNeverThePasswords) {
  TempDir dir;
  EXPECT_FALSE(installation_exists(dir.str()));
  ASSERT_TRUE(write_installation(dir.str(), *inst_).ok());
  EXPECT_TRUE(installation_exists(dir.str()));
  const std::string text = dir.read_file(kInstallationFile);
  // The text is searched for the passwords as given and in other letter cases, so that a folded
  // copy would be noticed as well.
  for (const char* clear : {"ząb1", "ZĄB1", "Źródło", "ŹRÓDŁO", "źródło"})
    EXPECT_EQ(text.find(clear), std::string::npos) << clear;
  EXPECT_NE(text.find("$argon2id$"), std::string::npos);

  Installation back;
  ASSERT_TRUE(read_installation(dir.str(), back).ok());
  EXPECT_EQ(back.line_adr1, "Firma Łąka");
  EXPECT_EQ(back.line_adr3, "00-001 Wieś");
  EXPECT_EQ(back.line_biuro, "1");
  ProgramState st;
  apply_installation(back, st);
  EXPECT_EQ(st.line_adr2, "ul. Polna 1");
  EXPECT_TRUE(check_general_password(st, "ZĄB1"));
  // The extra "!" passes only if the prefix length came back from the file together with the hash.
  EXPECT_TRUE(check_special_password(st, "źródło!"));
}

// A password left empty is stored as an empty hash, which means "not set" and not "matches empty
// text", so even an empty entry is refused.
TEST(Installation, NoPasswordSetMatchesNothing) {
  Installation none = make_installation("A", "B", "C", "", "", "");
  EXPECT_TRUE(none.haslo_hash.empty());
  EXPECT_TRUE(none.spec_hash.empty());
  ProgramState st;
  apply_installation(none, st);
  EXPECT_FALSE(check_general_password(st, ""));
  EXPECT_FALSE(check_general_password(st, "ABCD"));
  EXPECT_FALSE(check_special_password(st, ""));
  EXPECT_FALSE(check_special_password(st, "cokolwiek"));
}

TEST(Installation, DamagedFileIsRefusedWhole) {
  const std::string hash =
      "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHRzb21lc2FsdA$0123456789abcdef0123456789abcdef0123456789a";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"other kind", "KELMOR-MEM 1 WIN_IRV\nline_adr1 = \"X\"\n"},
      {"number for a line", "KELMOR-MEM 1 IRV_INST\nline_adr1 = 5\n"},
      {"password in clear", "KELMOR-MEM 1 IRV_INST\nline_haslo = \"ABCD\"\n"},
      {"special hash without length", "KELMOR-MEM 1 IRV_INST\nline_spec_haslo = \"" + hash + "\"\n"},
      {"length without hash", "KELMOR-MEM 1 IRV_INST\nline_spec_len = 4\n"},
      {"negative length", "KELMOR-MEM 1 IRV_INST\nline_spec_haslo = \"" + hash + "\"\nline_spec_len = -4\n"},
      {"garbage", "\x01\x02\x03"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write_file(kInstallationFile, c.text);
    Installation out;
    // A marker that no row contains. The first row carries a readable line_adr1 under a wrong
    // header, so a reader that stored values before judging the whole file would replace the
    // marker with "X".
    out.line_adr1 = "nietknięte";
    Status s = read_installation(dir.str(), out);
    EXPECT_EQ(s.cond(), Cond::bad_format) << c.what;
    EXPECT_NE(s.detail().find(kInstallationFile), std::string::npos) << c.what;
    EXPECT_EQ(out.line_adr1, "nietknięte") << c.what;
  }
  TempDir empty;
  Installation out;
  // A missing file has its own condition, so a caller can tell "not installed yet" from "damaged".
  EXPECT_EQ(read_installation(empty.str(), out).cond(), Cond::not_found);
}

}  // namespace
}  // namespace irv
