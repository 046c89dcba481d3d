// A demo register made by irvtool opens at once: its user logs in with the password given (or the
// one the tool printed), the database counts as verified by this version, and the start folder
// beside it names the working folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/installation.h"
#include "common/settings_files.h"
#include "kody_fixture.h"
#include "support/run_command.h"
#include "users/login.h"

namespace irv {
namespace {

namespace fs = std::filesystem;

std::string tool() { return std::string("'") + IRVTOOL_PATH + "'"; }

LoginAnswer log_in(const std::string& dir, const std::string& login, const std::string& password) {
  test::KodyStation station(dir);
  test::TempDir logs;
  Login l({station.st, station.access, station.prompts, station.clock, {logs.str(), (logs / "day.key").string()}});
  l.open();
  l.leave_login(login);
  return l.confirm(login, password, "");
}

TEST(DemoRegister, OpensAtOnceWithTheGivenOrPrintedUser) {
  test::TempDir dir;
  const std::string reg = (dir / "rejestr").string();
  auto made = test::run_command(tool() + " demo '" + reg + "' --cards 3 --user anna --password Tajne1");
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_EQ(log_in(reg, "ANNA", "tajne1").step, LoginStep::accepted);
  EXPECT_NE(log_in(reg, "ANNA", "inne").step, LoginStep::accepted);

  ProgramState st;
  ASSERT_TRUE(restore_mem(MemFile::version, reg, st).ok());
  EXPECT_EQ(st.ver_nr, ap_ver);
  const fs::path start = dir / "rejestr_start";
  ASSERT_TRUE(restore_mem(MemFile::win_irv, start.string(), st).ok());
  EXPECT_TRUE(fs::equivalent(fs::path(st.sys_dir), fs::path(reg)));
  EXPECT_TRUE(installation_exists(start.string()));

  // Made up and printed when not given.
  const std::string reg2 = (dir / "drugi").string();
  made = test::run_command(tool() + " demo '" + reg2 + "' --cards 1 --start '" + (dir / "s2").string() + "'");
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string marker = "Hasło: ";
  const auto at = made.out.find(marker);
  ASSERT_NE(at, std::string::npos) << made.out;
  const auto from = at + marker.size();
  const std::string password = made.out.substr(from, made.out.find(' ', from) - from);
  EXPECT_EQ(log_in(reg2, "DEMO", password).step, LoginStep::accepted) << made.out;
  EXPECT_TRUE(installation_exists((dir / "s2").string()));
}

TEST(DemoRegister, RefusesALoginOrPasswordTheLoginCannotTake) {
  test::TempDir dir;
  for (const std::string& args : {std::string("--user ABCDE"), std::string("--password 1234567890123"),
                                  std::string("--user Ж"), std::string("--user")}) {
    auto r = test::run_command(tool() + " demo '" + (dir / "x").string() + "' --cards 1 " + args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
  }
  EXPECT_FALSE(fs::exists(dir / "x" / "KODY.DBF"));
}

}  // namespace
}  // namespace irv
