// Document numbers drawn from NUM_PAR.MEM: format, the counters per kind, the OT counter set by
// hand, and two real processes drawing at once.
#include "documents/numbering.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "common/settings_files.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

TEST(Numbering, KindsAndFormat) {
  struct Case {
    const char* rodzaj;
    bool known;
    DocKind kind;
  };
  // Codes match exactly: lower case, a trailing space and "OT" itself are refused, since OT is the
  // kind that PZ, PW and M+ share and not a code. The kind in the refused rows is a filler that is
  // not compared.
  const Case cases[] = {{"PZ", true, DocKind::ot},  {"PW", true, DocKind::ot},  {"M+", true, DocKind::ot},
                        {"ZW", true, DocKind::zw},  {"WZ", true, DocKind::wz},  {"BO", true, DocKind::bo},
                        {"", false, DocKind::ot},   {"pz", false, DocKind::ot}, {"OT", false, DocKind::ot},
                        {"PZ ", false, DocKind::ot}};
  for (const Case& c : cases) {
    // Starting from bo makes a result left unwritten show up for the ot, zw and wz codes.
    DocKind k = DocKind::bo;
    EXPECT_EQ(doc_kind_of(c.rodzaj, k), c.known) << c.rodzaj;
    if (c.known) {
      EXPECT_EQ(k, c.kind) << c.rodzaj;
    }
  }
  EXPECT_EQ(format_document_number(7, 2024), "7 / 2024");
  EXPECT_EQ(format_document_number(123456, 2025), "123456 / 2025");
}

TEST(Numbering, EachKindCountsOnItsOwnWithTheYearOfTheDayOfRegistration) {
  test::TempDir dir;
  ProgramState s;
  // The file starts with the zero counters of a fresh state, so the first draw of a kind gives 1.
  ASSERT_TRUE(save_mem(MemFile::num_par, dir.str(), s).ok());
  std::string n;
  ASSERT_TRUE(draw_number(dir.str(), DocKind::ot, s, Date::ymd(2024, 3, 14), n).ok());
  EXPECT_EQ(n, "1 / 2024");
  ASSERT_TRUE(draw_number(dir.str(), DocKind::ot, s, Date::ymd(2024, 3, 14), n).ok());
  EXPECT_EQ(n, "2 / 2024");
  // Two acceptances are already numbered, yet the first ZW gets 1.
  ASSERT_TRUE(draw_number(dir.str(), DocKind::zw, s, Date::ymd(2025, 1, 2), n).ok());
  EXPECT_EQ(n, "1 / 2025");  // the computer's year, whatever the operation date
  ASSERT_TRUE(draw_number(dir.str(), DocKind::bo, s, Date::ymd(2025, 1, 2), n).ok());
  EXPECT_EQ(n, "1 / 2025");

  // Another station's draw is seen: the file, not this station's memory, holds the counter.
  ProgramState other;
  // This state has drawn nothing, but the file already stands at 2, so it gets 3; the first
  // station, which remembers 2, then gets 4.
  ASSERT_TRUE(draw_number(dir.str(), DocKind::ot, other, Date::ymd(2024, 3, 14), n).ok());
  EXPECT_EQ(n, "3 / 2024");
  ASSERT_TRUE(draw_number(dir.str(), DocKind::ot, s, Date::ymd(2024, 3, 14), n).ok());
  EXPECT_EQ(n, "4 / 2024");
  EXPECT_EQ(s.enum_zw, 1);
  EXPECT_EQ(s.enum_wz, 0);
}

TEST(Numbering, TheOtCounterSetByHandAndItsRefusals) {
  test::TempDir dir;
  ProgramState s;
  std::string n;
  // The folder has no NUM_PAR.MEM yet: a missing file does not stop a draw, unlike the damaged one
  // in the next test.
  ASSERT_TRUE(draw_number(dir.str(), DocKind::zw, s, Date::ymd(2024, 5, 5), n).ok());
  // The value set is the last number used, so the next acceptance gets 100 + 1.
  ASSERT_TRUE(save_ot_counter(dir.str(), s, 100).ok());
  ASSERT_TRUE(draw_number(dir.str(), DocKind::ot, s, Date::ymd(2024, 5, 5), n).ok());
  EXPECT_EQ(n, "101 / 2024");
  EXPECT_EQ(s.enum_zw, 1);  // the other counters kept as the file held them
  for (int bad : {-1, 1000000}) {
    Status st = save_ot_counter(dir.str(), s, bad);
    EXPECT_EQ(st.cond(), Cond::invalid_argument) << bad;
    EXPECT_EQ(st.detail(), kMsgBadOtNumber);
  }
  // Read back into a fresh state, the file still says 101, so neither refused value reached it.
  ProgramState fresh;
  ASSERT_TRUE(load_numbering(dir.str(), fresh).ok());
  EXPECT_EQ(fresh.enum_ot, 101);
}

TEST(Numbering, ADamagedFileGivesNoNumberAndStaysAsItWas) {
  test::TempDir dir;
  // Counting from 1 again over an unreadable file would repeat numbers already given out, so the
  // draw has to fail and leave the file, the counter and the output string alone.
  dir.write_file("NUM_PAR.MEM", "to nie jest plik ustawień\n\x01\x02");
  const std::string before = dir.read_file("NUM_PAR.MEM");
  ProgramState s;
  std::string n = "x";
  EXPECT_FALSE(draw_number(dir.str(), DocKind::ot, s, Date::ymd(2024, 1, 1), n).ok());
  EXPECT_EQ(n, "x");
  EXPECT_EQ(s.enum_ot, 0);
  EXPECT_EQ(dir.read_file("NUM_PAR.MEM"), before);
}

// Two stations each drawing 500 acceptance numbers at the same time get 1 000 distinct numbers.
TEST(Numbering, TwoProcessesDrawingAtOnceNeverShareANumber) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  test::TempDir dir;
  ProgramState s0;
  ASSERT_TRUE(save_mem(MemFile::num_par, dir.str(), s0).ok());
  // The pipe is a starting gate: both children block on reading it until the parent has forked
  // them both, so that their draws overlap.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      // Without closing its own copy of the write end, a child would never see end of file and
      // would hang if the parent went away before opening the gate.
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(10);
      // Forked processes share no memory, so each child hands its numbers back through a file of
      // its own.
      std::ofstream out(dir.str() + "/drawn" + std::to_string(k) + ".txt");
      ProgramState s;
      for (int i = 0; i < 500; ++i) {
        std::string n;
        if (!draw_number(dir.str(), DocKind::ot, s, Date::ymd(2024, 6, 1), n, 60000).ok()) _exit(11);
        out << n << "\n";
      }
      out.close();
      // _exit runs no destructors and flushes no streams, so the file is closed first and its
      // state then tells whether every line was written. The distinct codes 10, 11 and 12 show
      // which step failed.
      _exit(out ? 0 : 12);
    }
  }
  close(go[0]);
  // One byte for each child, as each reads exactly one.
  ASSERT_EQ(write(go[1], "gg", 2), 2);
  close(go[1]);
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // Lines count every draw and the set only the distinct ones, so a shared number would make the
  // set smaller than 1000.
  std::set<std::string> all;
  std::size_t lines = 0;
  for (int k = 0; k < 2; ++k) {
    std::ifstream in(dir.str() + "/drawn" + std::to_string(k) + ".txt");
    for (std::string line; std::getline(in, line); ++lines) all.insert(line);
  }
  EXPECT_EQ(lines, 1000u);
  EXPECT_EQ(all.size(), 1000u);
  EXPECT_TRUE(all.count("1 / 2024"));
  EXPECT_TRUE(all.count("1000 / 2024"));
  // A final counter of 1000 after 1000 draws shows that no draw was lost or skipped a number.
  ProgramState fin;
  ASSERT_TRUE(load_numbering(dir.str(), fin).ok());
  EXPECT_EQ(fin.enum_ot, 1000);
#endif
}

}  // namespace
}  // namespace irv
