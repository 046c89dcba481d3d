// Runs a shell command as the administrator would, for the tests of irvtool and of files read
// back by other programs (xlrd, dbfread, pdftotext): its exit status and what it printed.
#pragma once

#include <string>

#include <gtest/gtest.h>

// A test that needs a program only Linux has at hand here (xlrd, dbfread, pdftotext, a forked
// station, /proc) says so and skips itself in the Windows run.
#ifdef _WIN32
#define IRV_LINUX_ONLY(why) GTEST_SKIP() << "tylko Linux: " << (why)
#else
#define IRV_LINUX_ONLY(why) static_cast<void>(why)
#endif

namespace irv::test {

struct CommandRun {
  int status = -1;  // exit status; -1 when the command could not run or was killed
  std::string out;  // standard output (and standard error when asked for)
};

// `with_stderr`: standard error is kept too; otherwise it is discarded.
CommandRun run_command(const std::string& cmd, bool with_stderr = false);
// The text between single quotes, for a shell command line (the text holds no single quote).
inline std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace irv::test
