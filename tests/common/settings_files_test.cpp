/*
 * Checks that groups of ProgramState variables survive a trip through their own .MEM text files,
 * and that numbers can be drawn from such a file by several stations. The usual path is save_mem
 * from one state, restore_mem into another and a comparison through settings_of. Files that are
 * missing or damaged must leave the state as it was. The locked update is tried first within one
 * process and then, on Linux, from several processes sharing one folder.
 */
#include "common/settings_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <vector>

#include "common/mem_file.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

using test::TempDir;

// A state in which every settings variable differs from its default.
ProgramState changed_state() {
  // The values also try the file's text format: quotes, backslashes, Polish letters, an empty text
  // and a negative number must all come back unchanged.
  ProgramState s;
  s.sys_dir = "c:\\irv\\dane";
  s.foa_adr1 = "Firma \"Ąś\"";
  s.foa_adr2 = "";
  s.foa_adr3 = "ul. Długa 1\\2";
  s.ver_nr = "v.1.19";
  s.ver_dat = "2023.01.02";
  s.scr_h = 61, s.scr_w = 800, s.scr_t = -5, s.scr_l = 0;
  s.mm_miesiac = 11, s.mm_rok = 2023, s.mm_rok_rej = true;
  s.ulm_pth = "d:\\fk\\dekrety", s.ulm_typ = 2;
  s.wyp_pth = "/srv/kadry", s.wyp_typ = "K";
  s.enum_ot = 5, s.enum_zw = 6, s.enum_wz = 7, s.enum_bo = 8;
  s.flt_nu = "N", s.flt_um = "N", s.flt_wc = "T", s.flt_nw = "N";
  s.flt_st = "A",
  s.flt_kr =
      "491-???"
      "?-??",
  s.flt_dz = "BIUR";
  return s;
}

// The settings variables only: what the files carry.
auto settings_of(const ProgramState& s) {
  // A settings variable added to the program must be added here and in changed_state; otherwise
  // the comparisons pass without looking at it.
  return std::make_tuple(s.sys_dir, s.foa_adr1, s.foa_adr2, s.foa_adr3, s.ver_nr, s.ver_dat, s.scr_h, s.scr_w, s.scr_t,
                         s.scr_l, s.mm_miesiac, s.mm_rok, s.mm_rok_rej, s.ulm_pth, s.ulm_typ, s.wyp_pth, s.wyp_typ,
                         s.enum_ot, s.enum_zw, s.enum_wz, s.enum_bo, s.flt_nu, s.flt_um, s.flt_wc, s.flt_nw, s.flt_st,
                         s.flt_kr, s.flt_dz);
}

// The order is tied to the names table in the next test, which pairs the two by index.
const MemFile kAll[] = {MemFile::win_irv, MemFile::foa, MemFile::version, MemFile::scr, MemFile::miesiac,
                        MemFile::ulm,     MemFile::wyp, MemFile::num_par, MemFile::flt};

TEST(SettingsFiles, NamesAreTheProgramsFileNames) {
  const char* names[] = {"WIN_IRV.MEM", "FOA.MEM", "VERSION.MEM", "SCR.MEM", "MIESIAC.MEM",
                         "ULM.MEM",     "WYP.MEM", "NUM_PAR.MEM", "FLT.MEM"};
  for (std::size_t i = 0; i < std::size(kAll); ++i) EXPECT_STREQ(mem_file_name(kAll[i]), names[i]);
}

TEST(SettingsFiles, SavedFilesRestoreEveryVariableOfTheirGroupOnly) {
  TempDir dir;
  const ProgramState saved = changed_state();
  for (MemFile f : kAll) {
    // Each file must still be absent just before its own save, so a save that also wrote a later
    // group's file is caught here.
    ASSERT_FALSE(mem_exists(f, dir.str()));
    ASSERT_TRUE(save_mem(f, dir.str(), saved).ok()) << mem_file_name(f);
    ASSERT_TRUE(mem_exists(f, dir.str()));
  }
  // One file at a time: each brings its own group and nothing else.
  ProgramState st;
  ASSERT_TRUE(restore_mem(MemFile::miesiac, dir.str(), st).ok());
  EXPECT_EQ(st.mm_miesiac, 11);
  EXPECT_EQ(st.mm_rok, 2023);
  EXPECT_TRUE(st.mm_rok_rej);
  // The saved state holds 5 and "N" here, so 0 and "T" show that restoring the month file left the
  // other groups at their defaults.
  EXPECT_EQ(st.enum_ot, 0);
  EXPECT_EQ(st.flt_nu, "T");

  for (MemFile f : kAll) ASSERT_TRUE(restore_mem(f, dir.str(), st).ok()) << mem_file_name(f);
  EXPECT_EQ(settings_of(st), settings_of(saved));
}

TEST(SettingsFiles, VersionFileCarriesTheProductConstants) {
  TempDir dir;
  ASSERT_TRUE(save_mem(MemFile::version, dir.str(), ProgramState()).ok());
  const std::string text = dir.read_file("VERSION.MEM");
  EXPECT_NE(text.find("ver_sys = \"IRV\""), std::string::npos);
  EXPECT_NE(text.find("ver_opis = \"Ewidencja środków trwałych\""), std::string::npos);
  EXPECT_NE(text.find("ver_nr = \"v.1.20f\""), std::string::npos);
  // Another description in the file changes nothing of the program's own.
  dir.write_file("VERSION.MEM", "KELMOR-MEM 1 VERSION\nver_nr = \"v.1.18\"\nver_sys = \"XYZ\"\nver_opis = \"inny\"\n");
  ProgramState st;
  ASSERT_TRUE(restore_mem(MemFile::version, dir.str(), st).ok());
  EXPECT_EQ(st.ver_nr, "v.1.18");
  // The file written above has no ver_dat line, so the date is the one a new ProgramState starts
  // with.
  EXPECT_EQ(st.ver_dat, "2024.03.14");
}

TEST(SettingsFiles, MissingVariablesKeepTheirValuesUnknownOnesAreIgnored) {
  TempDir dir;
  dir.write_file("MIESIAC.MEM", "KELMOR-MEM 1 MIESIAC\nmm_miesiac = 4\nmm_rok = 2025\nmm_nowa = \"x\"\n");
  ProgramState st;
  // Set by hand so that the last check does not depend on the default: the file has no mm_rok_rej
  // line, and false must survive.
  st.mm_rok_rej = false;
  ASSERT_TRUE(restore_mem(MemFile::miesiac, dir.str(), st).ok());
  EXPECT_EQ(st.mm_miesiac, 4);
  EXPECT_EQ(st.mm_rok, 2025);
  EXPECT_FALSE(st.mm_rok_rej);
}

// Several rows put a good line before the bad one. With "month 13" the year 2030 is read first,
// yet the state must keep 2024, so the whole file has to be judged before any value is applied.
TEST(SettingsFiles, ADamagedFileIsReportedAndNothingOfItApplied) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"text for a number", "KELMOR-MEM 1 MIESIAC\nmm_miesiac = 4\nmm_rok = \"2025\"\n"},
      {"number for a logical", "KELMOR-MEM 1 MIESIAC\nmm_miesiac = 4\nmm_rok_rej = 1\n"},
      {"month 13", "KELMOR-MEM 1 MIESIAC\nmm_rok = 2030\nmm_miesiac = 13\n"},
      {"month 0", "KELMOR-MEM 1 MIESIAC\nmm_miesiac = 0\n"},
      {"fraction of a month", "KELMOR-MEM 1 MIESIAC\nmm_miesiac = 4.5\n"},
      {"another file's header", "KELMOR-MEM 1 NUM_PAR\nmm_miesiac = 4\n"},
      {"garbage after good lines", "KELMOR-MEM 1 MIESIAC\nmm_miesiac = 4\n@@@@\n"},
      {"binary", "\x03\x18\x01\x0f\x00\x00"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write_file("MIESIAC.MEM", c.text);
    ProgramState st;
    // These starting values differ from those in the rows, so a value that slipped through would
    // show.
    st.mm_miesiac = 2, st.mm_rok = 2024, st.mm_rok_rej = true;
    Status s = restore_mem(MemFile::miesiac, dir.str(), st);
    EXPECT_EQ(s.cond(), Cond::bad_format) << c.what;
    // The file's name must be in the detail, so that a message built from it can say which file is
    // damaged.
    EXPECT_NE(s.detail().find("MIESIAC.MEM"), std::string::npos) << c.what << ": " << s.detail();
    EXPECT_EQ(st.mm_miesiac, 2) << c.what;
    EXPECT_EQ(st.mm_rok, 2024) << c.what;
    EXPECT_TRUE(st.mm_rok_rej) << c.what;
  }
}

TEST(SettingsFiles, MissingFileIsNotFoundAndChangesNothing) {
  TempDir dir;
  // Starts from changed values, because a reset to defaults would go unnoticed on a new state.
  ProgramState st = changed_state();
  EXPECT_EQ(restore_mem(MemFile::flt, dir.str(), st).cond(), Cond::not_found);
  EXPECT_EQ(settings_of(st), settings_of(changed_state()));
}

TEST(SettingsFiles, LockedUpdateWritesOnlyWhatSucceeded) {
  TempDir dir;
  ProgramState st;
  // A missing file counts as the state's values.
  st.enum_zw = 3;
  // With no file to read, the count starts from the state's 3; the change makes it 4, which goes
  // both to the file and back to st.
  ASSERT_TRUE(update_mem_locked(MemFile::num_par, dir.str(), st, [](ProgramState& s) {
                ++s.enum_zw;
                return Status::Ok();
              }).ok());
  EXPECT_EQ(st.enum_zw, 4);

  // Another station drew numbers meanwhile: the re-read sees them.
  ProgramState other;
  ASSERT_TRUE(restore_mem(MemFile::num_par, dir.str(), other).ok());
  // st still holds 4 while the file now says 10. The next draw must give 11; a result of 5 would
  // mean that the number came from memory and repeated one already used.
  other.enum_zw = 10;
  ASSERT_TRUE(save_mem(MemFile::num_par, dir.str(), other).ok());
  ASSERT_TRUE(update_mem_locked(MemFile::num_par, dir.str(), st, [](ProgramState& s) {
                ++s.enum_zw;
                return Status::Ok();
              }).ok());
  EXPECT_EQ(st.enum_zw, 11);

  // A refusal of the change: neither the file nor the state moves.
  Status s = update_mem_locked(MemFile::num_par, dir.str(), st, [](ProgramState& p) {
    // The change works on a copy that is dropped when it returns an error, so this increment
    // reaches neither st nor the file and both stay at 11.
    ++p.enum_zw;
    return Status::Error(Cond::cancelled, "numeracja");
  });
  EXPECT_EQ(s.cond(), Cond::cancelled);
  EXPECT_EQ(st.enum_zw, 11);
  ProgramState check;
  ASSERT_TRUE(restore_mem(MemFile::num_par, dir.str(), check).ok());
  EXPECT_EQ(check.enum_zw, 11);

  // A damaged file is not overwritten.
  dir.write_file("NUM_PAR.MEM", "KELMOR-MEM 1 NUM_PAR\nenum_zw = -1\n");
  // The change itself would succeed, so bad_format can come only from reading the file, where a
  // negative number is refused before anything is written.
  s = update_mem_locked(MemFile::num_par, dir.str(), st, [](ProgramState&) { return Status::Ok(); });
  EXPECT_EQ(s.cond(), Cond::bad_format);
  EXPECT_EQ(dir.read_file("NUM_PAR.MEM"), "KELMOR-MEM 1 NUM_PAR\nenum_zw = -1\n");
}

// Several processes drawing numbers at once never draw the same one twice.
TEST(SettingsFiles, StationsDrawingNumbersAtOnceNeverCollide) {
#ifdef _WIN32
  GTEST_SKIP() << "tylko Linux: stanowiska w procesach z fork()";
#else
  TempDir dir;
  // The file exists before the first fork, so every station starts from the same stored zero.
  ASSERT_TRUE(save_mem(MemFile::num_par, dir.str(), ProgramState()).ok());
  constexpr int kStations = 4, kDraws = 25;
  std::vector<pid_t> kids;
  for (int k = 0; k < kStations; ++k) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ProgramState st;
      // A failed check in a child would be recorded only in the child's memory, so failures are
      // counted and passed to the parent through the exit code.
      int failures = 0;
      for (int i = 0; i < kDraws; ++i) {
        Status s = update_mem_locked(MemFile::num_par, dir.str(), st, [](ProgramState& p) {
          ++p.enum_ot;
          return Status::Ok();
        });
        if (!s.ok()) ++failures;
      }
      // _exit keeps the child from returning into the test runner and from running exit handlers
      // or flushing output buffers inherited from the parent.
      _exit(failures == 0 ? 0 : 1);
    }
    kids.push_back(pid);
  }
  // The total is read only after all the children have ended. WIFEXITED also catches a child
  // killed by a signal, which has no exit code.
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ProgramState st;
  ASSERT_TRUE(restore_mem(MemFile::num_par, dir.str(), st).ok());
  // 4 stations with 25 draws each must leave 100. If two of them read the same number and both
  // wrote the next one, a draw would be lost and the total would fall short.
  EXPECT_EQ(st.enum_ot, kStations * kDraws);
#endif
}

}  // namespace
}  // namespace irv
