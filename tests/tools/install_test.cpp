// irvtool install, run as a process in a folder of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "common/installation.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

using test::TempDir;

// Unlike CommandRun, this keeps the two streams apart, so a test can tell an error text from
// normal output.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs "irvtool install ARGS" in `folder` with `input` on standard input.
ToolRun install_in(const TempDir& io, const std::string& folder, const std::string& input,
                   const std::string& args = "") {
  // The input and both captured streams live in io, apart from the folder the tool works in, so
  // they never mix with what it writes there.
  io.write_file("in.txt", input);
  // The redirections need full paths because cd comes first. args stays unquoted, so an empty one
  // adds no argument. folder is pasted between single quotes as it stands, which
  // UnwritableFolderFails uses to slip in a second command.
  const std::string cmd = "cd '" + folder + "' && '" + IRVTOOL_PATH + "' install " + args + " < '" +
                          (io / "in.txt").string() + "' > '" + (io / "out.txt").string() + "' 2> '" +
                          (io / "err.txt").string() + "'";
  ToolRun r;
  int rc = std::system(cmd.c_str());
  // system() returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256 and
  // is unpacked to 1 here.
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = io.read_file("out.txt");
  r.err = io.read_file("err.txt");
  return r;
}

// Six answers, one a line: three address lines, the biuro line, the general password and the
// special one. The general password must have 4 characters, not bytes: ząb1 takes 5 bytes in
// UTF-8.
const char* kGood = "Firma Łąka Sp. z o.o.\r\nul. Polna 1\n00-001 Wieś\n1\nząb1\nŹródło\n";

TEST(IrvtoolInstall, WritesTheFileWithHashedPasswords) {
  TempDir io, work;
  ToolRun r = install_in(io, work.str(), kGood);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("IRV_INST.MEM"), std::string::npos);

  const std::string file = work.read_file(kInstallationFile);
  // The capitals are searched for too, since a password stored in upper case would otherwise slip
  // past.
  for (const std::string& text : {file, r.out, r.err})
    for (const char* clear : {"ząb1", "ZĄB1", "Źródło", "ŹRÓDŁO"})
      EXPECT_EQ(text.find(clear), std::string::npos) << clear;

  Installation inst;
  ASSERT_TRUE(read_installation(work.str(), inst).ok());
  EXPECT_EQ(inst.line_adr1, "Firma Łąka Sp. z o.o.");  // the Windows line end is not part of it
  EXPECT_EQ(inst.line_adr3, "00-001 Wieś");
  EXPECT_EQ(inst.line_biuro, "1");
  ProgramState st;
  apply_installation(inst, st);
  // The general password was typed as ząb1, so letter case must not matter. The special one also
  // passes with more text after it.
  EXPECT_TRUE(check_general_password(st, "ZĄB1"));
  EXPECT_TRUE(check_special_password(st, "źródło i więcej"));

  // A second run does not replace the installation unless told to.
  ToolRun again = install_in(io, work.str(), "A\nB\nC\n0\nABCD\nXYZ\n");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("--force"), std::string::npos);
  EXPECT_EQ(work.read_file(kInstallationFile), file);

  ToolRun forced = install_in(io, work.str(), "A\nB\nC\n0\nABCD\nXYZ\n", "--force");
  ASSERT_EQ(forced.status, 0) << forced.err;
  ASSERT_TRUE(read_installation(work.str(), inst).ok());
  EXPECT_EQ(inst.line_adr1, "A");
  // The answer 0 is read back as an empty line, while 1 above stays "1".
  EXPECT_EQ(inst.line_biuro, "");
}

TEST(IrvtoolInstall, RefusesBadAnswersAndWritesNothing) {
  struct Case {
    const char* what;
    std::string input;
    std::string args;
    std::string message;  // part of the error text
  } cases[] = {
      {"no input", "", "", "brak wiersza 1"},
      {"three lines only", "A\nB\nC\n", "", "brak wiersza 4"},
      {"no special password line", "A\nB\nC\n1\nABCD\n", "", "brak wiersza 6"},
      {"empty general password", "A\nB\nC\n1\n\nXYZ\n", "", "hasło ogólne nie może być puste"},
      {"general password too long", "A\nB\nC\n1\nABCDE\nXYZ\n", "", "dokładnie 4 znaki"},
      {"general password too short", "A\nB\nC\n1\nABC\nXYZ\n", "", "dokładnie 4 znaki"},
      {"blank at the end", "A\nB\nC\n1\nABC \nXYZ\n", "", "odstępem"},
      {"empty special password", "A\nB\nC\n1\nABCD\n\n", "", "hasło specjalne nie może być puste"},
      {"Windows-1250 bytes", "A\nB\nC\n1\nAB\xb9\xea\nXYZ\n", "", "UTF-8"},
      {"unknown argument", kGood, "--cicho", "nieznany argument"},
  };
  // New folders for each case, so a file left by one cannot affect the next.
  for (const auto& c : cases) {
    TempDir io, work;
    ToolRun r = install_in(io, work.str(), c.input, c.args);
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(work / kInstallationFile)) << c.what;
    // An error must not repeat a password; ABC also catches ABCD and ABCDE, which begin with it.
    EXPECT_EQ(r.err.find("XYZ"), std::string::npos) << c.what;
    EXPECT_EQ(r.err.find("ABC"), std::string::npos) << c.what;
  }
}

TEST(IrvtoolInstall, UnwritableFolderFails) {
  TempDir io, work;
  std::filesystem::create_directory(work / "znika");
  // The tool's current folder is removed before it writes.
  const std::string folder = (work / "znika").string() + "' && rmdir '" + (work / "znika").string();
  ToolRun r = install_in(io, folder, "A\nB\nC\n1\nABCD\nXYZ\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nie można zapisać pliku IRV_INST.MEM"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace irv
