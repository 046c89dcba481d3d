/*
 * Exercises the file that remembers a login and password for one day. write clears old day files,
 * then stores the trimmed login readably and the password in protected form; read returns both, or
 * empty fields for what it cannot find or open. The tests run on real files in a temporary folder
 * with a hand-moved clock, and several damage the file or the key between a write and a read.
 * Those that tamper with the key or the protected value are skipped on Windows.
 */
#include "users/day_file.h"

#include <gtest/gtest.h>
#include <sodium.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"

namespace irv {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact, since tests compare whole files. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces the content of an existing file but leaves its permission bits, so a key overwritten
// this way stays at 0600. The stream closes on return, so a read that follows sees all the bytes.
void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

#ifndef _WIN32
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}
#endif

// A workstation with its logs folder and a per-user key location inside the test's folder.
class DayFileTest : public ::testing::Test {
 protected:
  DayFileTest()
      : clock_(DateTime(Date::ymd(2024, 3, 5), 9 * 3600)), logs_(tmp_ / "logs"),
        key_(tmp_ / "data" / "kelmor" / "day.key"), day_({logs_.string(), key_.string()}, clock_) {
    fs::create_directory(logs_);
    fs::permissions(logs_, fs::perms::all);  // a folder anybody could read, as a wide umask leaves it
  }
  // Stays at the starting date: it does not follow clock_ when a test advances it.
  fs::path today() const { return logs_ / "20240305.has"; }

  // Rewrites the day_has_pass value of today's file through `edit`.
  void tamper_pass(const std::function<void(std::string&)>& edit) {
    // Cuts out the value from its S1: tag up to the closing quote, so edit sees the tag as
    // characters 0 to 2 and the data from 3 on. A failed assertion leaves only this helper; the
    // calling test goes on.
    std::string text = slurp(today());
    const std::size_t at = text.find("S1:");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t end = text.find('"', at);
    std::string value = text.substr(at, end - at);
    edit(value);
    spit(today(), text.substr(0, at) + value + text.substr(end));
  }

  // Declaration order matters: logs_ and key_ are paths under tmp_, and day_ is built from both
  // and from clock_.
  test::TempDir tmp_;
  ManualClock clock_;
  fs::path logs_;
  fs::path key_;
  DayFile day_;
};

TEST(DayFileName, IsTheDateAsEightDigits) {
  EXPECT_EQ(day_file_name(Date::ymd(2024, 3, 5)), "20240305.has");
  EXPECT_EQ(day_file_name(Date::ymd(1999, 12, 31)), "19991231.has");
}

TEST_F(DayFileTest, RemembersLoginAndPasswordWithoutKeepingItInClear) {
  ASSERT_TRUE(day_.write(" ab ", "  Żółw-7 ").ok());
  ASSERT_TRUE(fs::exists(today()));
  const std::string bytes = slurp(today());
  EXPECT_EQ(bytes.find("Żółw-7"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("Ż"), std::string::npos) << bytes;

  // The blanks around both values are gone, so " ab " comes back as "ab"; letter case is kept.
  const RememberedLogin r = day_.read();
  EXPECT_EQ(r.day_has_login, "ab");
  EXPECT_EQ(r.day_has_pass, "Żółw-7");

#ifndef _WIN32
  // The day file and its folder are the user's alone, like the key.
  EXPECT_EQ(mode_of(today()), 0600u);
  EXPECT_EQ(mode_of(logs_), 0700u);
  // The key is the user's alone.
  EXPECT_EQ(mode_of(key_), 0600u);
  EXPECT_EQ(mode_of(key_.parent_path()), 0700u);
  EXPECT_EQ(fs::file_size(key_), crypto_secretbox_KEYBYTES);
#endif
}

TEST_F(DayFileTest, FileAloneGivesNothingWithoutTheKey) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: klucz użytkownika w pliku (w Windows dane chroni system)";
#else
  ASSERT_TRUE(day_.write("ABCD", "tajne").ok());
  // Kept aside because the other user's write below erases every day file in the shared folder.
  const std::string file = slurp(today());
  // Another user (another key) reading the same file.
  DayFile other({logs_.string(), (tmp_ / "other" / "kelmor" / "day.key").string()}, clock_);
  ASSERT_TRUE(other.write("XYZ", "cokolwiek").ok());  // makes the other key
  spit(today(), file);
  const RememberedLogin r = other.read();
  // The login is stored unprotected, so it comes back even though the password cannot be opened.
  EXPECT_EQ(r.day_has_login, "ABCD");
  EXPECT_EQ(r.day_has_pass, "");
  // Reading never makes a key.
  fs::remove(key_);
  EXPECT_EQ(day_.read().day_has_pass, "");
  EXPECT_FALSE(fs::exists(key_));
#endif
}

TEST_F(DayFileTest, TamperedPasswordGivesEmptyPassword) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: klucz użytkownika w pliku (w Windows dane chroni system)";
#else
  const std::vector<std::pair<const char*, std::function<void(std::string&)> > > tampers = {
      {"one character changed", [](std::string& v) { v[10] = v[10] == 'A' ? 'B' : 'A'; }},
      {"cut short", [](std::string& v) { v.resize(v.size() - 4); }},
      {"only the tag", [](std::string& v) { v = "S1:"; }},
      {"tag removed", [](std::string& v) { v.erase(0, 3); }},
      {"other platform's tag", [](std::string& v) { v[0] = 'D'; }},
      {"not base64", [](std::string& v) { v[8] = '*'; }},
      {"clear password", [](std::string& v) { v = "tajne"; }},
  };
  for (const auto& [what, edit] : tampers) {
    // Each round needs a fresh file: tamper_pass looks for S1:, which some edits remove.
    ASSERT_TRUE(day_.write("ABCD", "tajne").ok());
    tamper_pass(edit);
    const RememberedLogin r = day_.read();
    EXPECT_EQ(r.day_has_pass, "") << what;
    EXPECT_EQ(r.day_has_login, "ABCD") << what;
  }
#endif
}

TEST_F(DayFileTest, UntrustworthyKeyIsNeverUsed) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: klucz użytkownika w pliku (w Windows dane chroni system)";
#else
  struct Fault {
    const char* what;
    std::function<void()> make;
    bool key_usable_afterwards;  // a key that is simply another one still protects new files
  };
  const std::vector<Fault> faults = {
      {"key readable by others", [&] { fs::permissions(key_, fs::perms(0644)); }, false},
      {"folder writable by others", [&] { fs::permissions(key_.parent_path(), fs::perms(0777)); }, false},
      {"another key", [&] { spit(key_, std::string(crypto_secretbox_KEYBYTES, 'k')); }, true},
      {"key too short", [&] { fs::resize_file(key_, 8); }, false},
      {"key is a link",
       [&] {
         fs::rename(key_, key_.parent_path() / "real.key");
         fs::create_symlink(key_.parent_path() / "real.key", key_);
       },
       false},
  };
  for (const auto& [what, fault, usable] : faults) {
    // Removing the folder also removes the damaged key, so the write below makes a new one.
    fs::remove_all(key_.parent_path());
    ASSERT_TRUE(day_.write("ABCD", "tajne").ok()) << what;
    ASSERT_EQ(day_.read().day_has_pass, "tajne") << what;
    fault();
    EXPECT_EQ(day_.read().day_has_pass, "") << what;
    // Nor is a password remembered under such a key, and the key is left as it was.
    const std::string key_before = fs::is_regular_file(key_) ? slurp(key_) : "";
    ASSERT_TRUE(day_.write("ABCD", "tajne").ok()) << what;
    // The write succeeds for each fault; the S1: tag tells whether the password went in. With the
    // key at 0644 it is left out, while the replaced key, of full length and still at 0600,
    // protects a new one.
    EXPECT_EQ(slurp(today()).find("S1:") != std::string::npos, usable) << what;
    EXPECT_EQ(fs::is_regular_file(key_) ? slurp(key_) : "", key_before) << what;
    fs::permissions(key_.parent_path(), fs::perms(0700));
  }
#endif
}

TEST_F(DayFileTest, ErasesEveryDayFileBeforeWriting) {
  // Matching is by extension without regard to letter case, and the name need not be a date:
  // INNY.HAS goes, while 20240301.has.bak stays because its last extension is .bak.
  spit(logs_ / "20240301.has", "stary");
  spit(logs_ / "INNY.HAS", "stary");
  spit(logs_ / "notatki.txt", "zostaje");
  spit(logs_ / "20240301.has.bak", "zostaje");
  ASSERT_TRUE(day_.write("ABCD", "tajne").ok());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(logs_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"20240301.has.bak", "20240305.has", "notatki.txt"}));
}

TEST_F(DayFileTest, FileOfAnotherDayIsIgnoredAndGoesWithTheNext) {
  ASSERT_TRUE(day_.write("ABCD", "tajne").ok());
  // Moves 5 March 09:00 to 6 March 09:00, so day_ now looks for 20240306.has; it asks the clock
  // again instead of keeping the date it started with.
  clock_.advance_seconds(24 * 3600);
  const RememberedLogin r = day_.read();
  EXPECT_EQ(r.day_has_login, "");
  EXPECT_EQ(r.day_has_pass, "");
  ASSERT_TRUE(day_.write("EFGH", "inne").ok());
  EXPECT_FALSE(fs::exists(logs_ / "20240305.has"));
  EXPECT_TRUE(fs::exists(logs_ / "20240306.has"));
  EXPECT_EQ(day_.read().day_has_login, "EFGH");
}

TEST_F(DayFileTest, WithoutTheFolderNothingIsRemembered) {
  fs::remove_all(logs_);
  EXPECT_FALSE(day_.folder_exists());
  EXPECT_FALSE(day_.can_write());
  EXPECT_EQ(day_.write("ABCD", "tajne").cond(), Cond::not_found);
  EXPECT_FALSE(fs::exists(logs_));
  EXPECT_EQ(day_.read().day_has_login, "");
  EXPECT_TRUE(day_.erase_today().ok());
}

TEST_F(DayFileTest, TheProgramsOwnFolderIsCreatedByTheFirstWrite) {
  // Takes away the parent as well, so the write has to make three levels: logs, Kelmor-IRV and
  // logs.
  fs::remove_all(logs_);
  DayFileLocations own{(logs_ / "Kelmor-IRV" / "logs").string(), key_.string()};
  own.create_folder = true;
  const DayFile day(own, clock_);
  EXPECT_TRUE(day.can_write());
  ASSERT_TRUE(day.write("ABCD", "tajne").ok());
  EXPECT_TRUE(fs::exists(logs_ / "Kelmor-IRV" / "logs" / "20240305.has"));
  const RememberedLogin r = day.read();
  EXPECT_EQ(r.day_has_login, "ABCD");
  EXPECT_EQ(r.day_has_pass, "tajne");
}

TEST_F(DayFileTest, DamagedOrForeignFileGivesNothing) {
  const std::vector<std::string> bad = {
      "", "śmieci\x01\x02",
      "KELMOR-MEM 1 MIESIAC\nday_has_login = \"ABCD\"\n",  // another kind of file
      "KELMOR-MEM 1 DAY_HAS\nday_has_login = 7\n",         // a number where text belongs
  };
  for (const std::string& text : bad) {
    // The text goes under today's name, so the name alone gives read no reason to ignore it; the
    // content must be rejected.
    spit(today(), text);
    const RememberedLogin r = day_.read();
    EXPECT_EQ(r.day_has_login, "") << text;
    EXPECT_EQ(r.day_has_pass, "") << text;
  }
}

TEST_F(DayFileTest, EmptyPasswordIsNotProtected) {
  ASSERT_TRUE(day_.write("ABCD", "   ").ok());
  const RememberedLogin r = day_.read();
  EXPECT_EQ(r.day_has_login, "ABCD");
  EXPECT_EQ(r.day_has_pass, "");
  EXPECT_FALSE(fs::exists(key_));
}

TEST_F(DayFileTest, EraseTodayLeavesOtherFiles) {
  spit(logs_ / "20240301.has", "stary");
  ASSERT_TRUE(day_.write("ABCD", "tajne").ok());
  // Put back because the write above erased the first copy.
  spit(logs_ / "20240301.has", "stary");
  EXPECT_TRUE(day_.erase_today().ok());
  EXPECT_FALSE(fs::exists(today()));
  EXPECT_TRUE(fs::exists(logs_ / "20240301.has"));
  EXPECT_TRUE(day_.erase_today().ok());  // already gone: no error
}

TEST(DayFileNeedsWriting, WhenAnythingChangedOrWasMissing) {
  struct Case {
    const char *pre_login, *pre_pass, *login, *pass;
    bool want;
  };
  // Values are compared after trimming, so "ABCD " equals "ABCD", but letter case counts. An empty
  // earlier value counts as missing: the last row asks for a write although nothing differs.
  const std::vector<Case> cases = {
      {"ABCD", "tajne", "ABCD", "tajne", false}, {"ABCD", "tajne", "ABCD ", " tajne ", false},
      {"ABCD", "tajne", "ABCE", "tajne", true},  {"ABCD", "tajne", "ABCD", "TAJNE", true},  // exact comparison
      {"", "tajne", "ABCD", "tajne", true},      {"ABCD", "", "ABCD", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(day_file_needs_writing(c.pre_login, c.pre_pass, c.login, c.pass), c.want)
        << c.pre_login << "/" << c.pre_pass << " -> " << c.login << "/" << c.pass;
}

}  // namespace
}  // namespace irv
