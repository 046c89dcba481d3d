// scripts/run.sh as a newcomer runs it from the checkout: the program starts in a folder of its
// own outside the checkout (or in IRV_START_DIR when one is given), and the terminal names that
// folder and says what the first start will show. The script builds build/ of the checkout and
// starts the real program offscreen; the folder it runs in is read from /proc while it waits in
// its installation window, and it is ended then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace irv::test {
namespace {

namespace fs = std::filesystem;

struct Started {
  std::string cwd;       // where the program runs; empty when it never came up
  std::string terminal;  // what the script printed
};

// Runs the script from `from` with HOME at `home` and IRV_START_DIR `given` (unset when empty),
// on the program this suite's build made (IRV_NO_BUILD: no install, no rebuild under other tests),
// waits up to two minutes for the program to come up, reads its folder and ends it.
Started run_script(const TempDir& io, const std::string& from, const std::string& home, const std::string& given) {
  const std::string out = (io / "terminal.txt").string();
  const std::string script = std::string(IRV_SOURCE_DIR) + "/scripts/run.sh";
  std::string env = "env -u IRV_START_DIR -u DISPLAY -u WAYLAND_DISPLAY HOME=" + shell_quoted(home) +
                    " QT_QPA_PLATFORM=offscreen IRV_BUILD_DIR=build IRV_NO_BUILD=1";
  if (!given.empty()) env += " IRV_START_DIR=" + shell_quoted(given);
  // The script ends by replacing itself with the program: the same process, whose executable
  // then is kelmor-irv.
  const std::string cmd = "cd " + shell_quoted(from) + " && { " + env + " bash " + shell_quoted(script) + " > " +
                          shell_quoted(out) +
                          " 2>&1 < /dev/null & pid=$!; "
                          "for i in $(seq 1200); do "
                          "case \"$(readlink /proc/$pid/exe)\" in */kelmor-irv) break;; esac; "
                          "[ -d /proc/$pid ] || break; sleep 0.1; done; "
                          "case \"$(readlink /proc/$pid/exe)\" in */kelmor-irv) readlink /proc/$pid/cwd;; esac; "
                          "kill $pid 2>/dev/null; wait $pid 2>/dev/null; true; }";
  Started s;
  s.cwd = run_command(cmd).out;
  while (!s.cwd.empty() && s.cwd.back() == '\n') s.cwd.pop_back();
  s.terminal = io.read_file("terminal.txt");
  return s;
}

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "tylko Linux: skrypt bash i /proc";
#endif
    std::error_code ec;
    if (fs::weakly_canonical(IRV_BINARY_DIR, ec) != fs::weakly_canonical(fs::path(IRV_SOURCE_DIR) / "build", ec))
      GTEST_SKIP() << "the script builds build/ of the checkout; this suite was built in " << IRV_BINARY_DIR;
  }
  bool left_in_checkout() const {
    for (const char* name : {"IRV_INST.MEM", "WIN_IRV.MEM", "dane"})
      if (fs::exists(fs::path(IRV_SOURCE_DIR) / name)) return true;
    return false;
  }
};

TEST_F(RunScript, StartsInAFolderOfItsOwnOutsideTheCheckoutAndSaysWhich) {
  TempDir io, home;
  const bool before = left_in_checkout();
  for (const std::string& from : {std::string(IRV_SOURCE_DIR), std::string(IRV_SOURCE_DIR) + "/docs"}) {
    SCOPED_TRACE(from);
    const Started s = run_script(io, from, home.str(), "");
    const std::string own = fs::weakly_canonical(home.path() / "kelmor-irv").string();
    ASSERT_EQ(s.cwd, own) << s.terminal;
    EXPECT_NE(s.terminal.find("Folder startowy programu: " + own + "\n"), std::string::npos) << s.terminal;
    EXPECT_NE(s.terminal.find("IRV_START_DIR="), std::string::npos) << s.terminal;
    EXPECT_NE(s.terminal.find("okno instalacji"), std::string::npos) << s.terminal;
    EXPECT_NE(s.terminal.find(own + "/dane"), std::string::npos) << s.terminal;
  }
  EXPECT_EQ(left_in_checkout(), before);
}

TEST_F(RunScript, StartsInTheFolderGiven) {
  TempDir io, home, given;
  const std::string folder = (given.path() / "stanowisko 1").string();  // made when missing
  const Started s = run_script(io, IRV_SOURCE_DIR, home.str(), folder);
  ASSERT_EQ(s.cwd, fs::weakly_canonical(folder).string()) << s.terminal;
  EXPECT_NE(s.terminal.find("Folder startowy programu: " + s.cwd + "\n"), std::string::npos) << s.terminal;
  EXPECT_FALSE(fs::exists(home.path() / "kelmor-irv"));
}

}  // namespace
}  // namespace irv::test
