#include "app/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app_fakes.h"
#include "common/paths.h"
#include "common/settings_files.h"
#include "valuation/depreciation_run.h"

namespace irv::test {
namespace {

namespace fs = std::filesystem;

class StartupTest : public StartFolderTest {
 protected:
  // Context and Startup live for one call; what a test can inspect afterwards is st, the fakes,
  // the files and the current folder of the process. The answers in ui must therefore be set
  // before the call.
  bool run_startup() {
    AppContext ctx = context();
    Startup s(ctx, ui);
    return s.run();
  }
  ScriptedStartupUi ui;
};

TEST_F(StartupTest, FirstStartInAnEmptyFolderSettlesTheWorkingFolderAndCreatesTheSettings) {
  // With an installation in place the run goes straight to the folder window; the tests without
  // this call get the installation window first.
  install();
  const std::string proposal = (start.path() / "dane").string();
  ui.sys_dir_answer = proposal;

  ASSERT_TRUE(run_startup());
  EXPECT_FALSE(end.ended());

  ASSERT_EQ(ui.proposals.size(), 1u);
  EXPECT_EQ(ui.proposals[0], proposal);
  EXPECT_EQ(ui.installation_asked, 0);
  // The start folder remembers the working folder; the working folder is now current.
  ProgramState again;
  ASSERT_TRUE(restore_mem(MemFile::win_irv, start.str(), again).ok());
  EXPECT_EQ(again.sys_dir, proposal);
  EXPECT_EQ(fs::current_path(), fs::path(proposal));
  EXPECT_EQ(st.p_main, proposal);
  EXPECT_EQ(st.cur_dir, start.str());

  // January of the calendar year, not yet opened; the other files with their defaults.
  ProgramState m;
  // Values that start-up would not write, so the January 2025 and the false flag found below must
  // come from the file.
  m.mm_miesiac = 7;
  m.mm_rok = 1999;
  m.mm_rok_rej = true;
  ASSERT_TRUE(restore_mem(MemFile::miesiac, proposal, m).ok());
  EXPECT_EQ(m.mm_miesiac, 1);
  EXPECT_EQ(m.mm_rok, 2025);
  EXPECT_FALSE(m.mm_rok_rej);
  EXPECT_TRUE(mem_exists(MemFile::wyp, proposal));
  EXPECT_TRUE(mem_exists(MemFile::num_par, proposal));
  EXPECT_FALSE(mem_exists(MemFile::version, proposal));
  // The period dates span the month before the current one: January 2025 gives 1 to 31 December
  // 2024.
  EXPECT_EQ(st.dat_1, Date::ymd(2024, 12, 1));
  EXPECT_EQ(st.dat_2, Date::ymd(2024, 12, 31));

  // No database: no splash, and the warning that closes after 2 seconds.
  EXPECT_EQ(ui.splashes, 0);
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.last_message().text, "Skorzystaj z opcji 'weryfikacja struktur");
  EXPECT_EQ(prompts.last_message().title, "UWAGA");
  EXPECT_EQ(prompts.last_message().timeout_ms, 2000);

  // Captions in their order, the bar-shaped frame, the stop monitor.
  ASSERT_GE(frame.captions.size(), 4u);
  EXPECT_EQ(frame.captions.front(), "Kelmor-IRV   v.1.20f   2024.03.14");
  // size() is unsigned; the check for at least four captions above keeps size() - 2 from wrapping
  // round.
  EXPECT_EQ(frame.captions[frame.captions.size() - 2], "Testowanie systemu - C Z E K A J ...");
  EXPECT_EQ(frame.caption(), "(Kelmor-IRV v.1.20f)  Firma Testowa Sp. z o.o.     00-001 Warszawa ul. Prosta 1 ");
  ASSERT_TRUE(frame.shaped.has_value());
  EXPECT_EQ(frame.shaped->top, 100);
  EXPECT_EQ(frame.shaped->left, 20);
  EXPECT_EQ(frame.shaped->width, 750);
  EXPECT_EQ(frame.shaped->height, 60);
  // The recorded shape and the frame's own geometry are checked apart because their heights
  // differ: 60 in the one, 50 in the other.
  EXPECT_EQ(frame.g.height, 50);
  EXPECT_EQ(frame.g.width, 750);
  EXPECT_TRUE(frame.visible);
  EXPECT_EQ(ui.monitors, std::vector<std::string>{"IRV"});
  EXPECT_EQ(st.glob_open, "NOSELECT");
}

// Accountants name their folders in Polish: the start folder and the working folder both may
// have Polish letters, and each is remembered and reached as it was named.
TEST_F(StartupTest, FoldersWithPolishLettersAreCreatedRememberedAndMadeCurrent) {
  const fs::path plain_start = fs::current_path();
  // Paths stay UTF-8 strings and pass through utf8_path and fs_path, because on Windows the plain
  // narrow conversion of a path uses the system code page and could lose letters such as "Ł" or
  // "ź".
  const std::string start_folder = path_join(utf8_path(plain_start), "Start Łódź");
  ASSERT_TRUE(fs::create_directory(fs_path(start_folder)));
  // Start-up takes the current folder as its start folder, so the change has to come before
  // run_startup; the installation is written there for the same reason.
  fs::current_path(fs_path(start_folder));
  ASSERT_TRUE(write_installation(start_folder, base_installation()).ok());
  const std::string proposal = path_join(utf8_path(plain_start), "Księgowość Żółć");
  ui.sys_dir_answer = proposal;

  ASSERT_TRUE(run_startup());
  EXPECT_FALSE(end.ended());
  EXPECT_EQ(ui.installation_asked, 0);
  EXPECT_EQ(st.cur_dir, start_folder);
  EXPECT_EQ(st.p_main, proposal);
  EXPECT_EQ(fs::current_path(), fs_path(proposal));
  ProgramState again;
  ASSERT_TRUE(restore_mem(MemFile::win_irv, start_folder, again).ok());
  EXPECT_EQ(again.sys_dir, proposal);
  EXPECT_TRUE(mem_exists(MemFile::wyp, proposal));
  EXPECT_TRUE(mem_exists(MemFile::miesiac, proposal));
}

TEST_F(StartupTest, CancellingTheFolderWindowAtFirstStartEndsTheProgramWithoutWriting) {
  install();
  // An answer without a value stands for the cancelled window. Nothing may be left behind then: no
  // WIN_IRV.MEM, no "dane" folder, no change of the current folder and no stop monitor.
  ui.sys_dir_answer.reset();

  EXPECT_FALSE(run_startup());
  EXPECT_TRUE(end.ended());
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.last_message().text, "Wcisnij ENTER...");
  EXPECT_EQ(prompts.last_message().title, "Niezdefiniowany folder podstawowy systemu IRV");
  EXPECT_FALSE(mem_exists(MemFile::win_irv, start.str()));
  EXPECT_FALSE(fs::exists(start.path() / "dane"));
  EXPECT_EQ(fs::current_path(), start.path());
  EXPECT_TRUE(ui.monitors.empty());
}

TEST_F(StartupTest, AnEmptyFolderTextCountsAsNoFolder) {
  install();
  // Blanks alone are a given answer but name no folder, so the outcome is the same as for a
  // cancelled window.
  ui.sys_dir_answer = "   ";
  EXPECT_FALSE(run_startup());
  EXPECT_TRUE(end.ended());
  EXPECT_TRUE(prompts.has_message("Wcisnij ENTER..."));
}

TEST_F(StartupTest, AWorkingFolderThatCannotBeCreatedIsRefusedAndForgotten) {
  install();
  start.write_file("plik", "to nie jest folder");
  // "plik" is a file, so no folder can be created below it, whatever rights the test runs with. A
  // folder with restricted rights would not stop a privileged account.
  ui.sys_dir_answer = (start.path() / "plik" / "dane").string();

  EXPECT_FALSE(run_startup());
  EXPECT_TRUE(end.ended());
  EXPECT_TRUE(prompts.has_message("Nie można utworzyć folderu roboczego"));
  EXPECT_TRUE(prompts.has_message("ponownie zapyta"));
  // The next start asks again: the folder chosen this time is not remembered.
  EXPECT_FALSE(mem_exists(MemFile::win_irv, start.str()));
  EXPECT_EQ(fs::current_path(), start.path());
  EXPECT_EQ(start.read_file("plik"), "to nie jest folder");
}

TEST_F(StartupTest, AKnownWorkingFolderWithADatabaseShowsTheSplashAndKeepsItsSettings) {
  install();
  const fs::path work = start.path() / "baza";
  fs::create_directory(work);
  // One byte of content is enough: it is the presence of the database files that brings the splash
  // and keeps the warning away.
  for (const char* f : {"IRV.DBC", "IRV.DCT", "IRV.DCX"}) std::ofstream(work / f) << "x";
  // One state object feeds four files, so the values for a file are set before its save_mem.
  // WIN_IRV.MEM goes to the start folder, because it is what leads to the working folder; the
  // other three go to the working folder itself.
  ProgramState prepared;
  prepared.sys_dir = work.string();
  ASSERT_TRUE(save_mem(MemFile::win_irv, start.str(), prepared).ok());
  prepared.mm_miesiac = 5;
  prepared.mm_rok = 2024;
  prepared.mm_rok_rej = true;
  ASSERT_TRUE(save_mem(MemFile::miesiac, work.string(), prepared).ok());
  prepared.scr_t = 300;
  prepared.scr_l = 5;
  prepared.scr_h = 45;
  prepared.scr_w = 900;
  ASSERT_TRUE(save_mem(MemFile::scr, work.string(), prepared).ok());
  prepared.enum_ot = 17;
  ASSERT_TRUE(save_mem(MemFile::num_par, work.string(), prepared).ok());

  ASSERT_TRUE(run_startup());
  EXPECT_TRUE(ui.proposals.empty());
  EXPECT_EQ(ui.splashes, 1);
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_EQ(st.mm_miesiac, 5);
  EXPECT_EQ(st.mm_rok, 2024);
  EXPECT_TRUE(st.mm_rok_rej);
  // May 2024 is restored, so the period begins on 1 April 2024.
  EXPECT_EQ(st.dat_1, Date::ymd(2024, 4, 1));
  // The saved place, but not above 100 or left of 20; the bar at most 800 wide.
  ASSERT_TRUE(frame.shaped.has_value());
  // The saved top of 300 is kept, the left edge of 5 is raised to 20, the width of 900 is cut to
  // 800 and the height of 45 is kept.
  EXPECT_EQ(frame.shaped->top, 300);
  EXPECT_EQ(frame.shaped->left, 20);
  EXPECT_EQ(frame.g.width, 800);
  EXPECT_EQ(frame.g.height, 45);
  // NUM_PAR.MEM is not restored at start-up and not overwritten either.
  EXPECT_EQ(st.enum_ot, 0);
  ProgramState n;
  ASSERT_TRUE(restore_mem(MemFile::num_par, work.string(), n).ok());
  EXPECT_EQ(n.enum_ot, 17);
}

// Nothing is installed beforehand, so the answer given here must end up both in the installation
// file and in st.
TEST_F(StartupTest, MissingInstallationIsAskedForAndWrittenBeforeTheFolderWindow) {
  InstallationInput in;
  in.adr1 = "Biuro Rachunkowe Bilans";
  in.adr2 = "30-001 Kraków";
  in.adr3 = "ul. Długa 2";
  in.biuro = true;
  in.general_password = "tajne";
  in.special_password = "bardzo";
  ui.installation_answer = in;
  ui.sys_dir_answer = (start.path() / "dane").string();

  ASSERT_TRUE(run_startup());
  EXPECT_EQ(ui.installation_asked, 1);
  ASSERT_TRUE(installation_exists(start.str()));
  EXPECT_EQ(st.line_adr1, "Biuro Rachunkowe Bilans");
  EXPECT_EQ(st.line_biuro, "1");
  // The password was typed in lower case and is accepted in upper case, which is why the file is
  // searched below for both spellings of it.
  EXPECT_TRUE(check_general_password(st, "TAJNE"));
  // Office mode with the default served company: its lines lead the caption.
  EXPECT_EQ(st.main_adr, "\"Baba Jaga\" Sp.z o.o. 00-666 Ciemny Las ul.Jasia i Małgosi 13");
  // In office mode the office's own lines move to bri_adr and leave main_adr to the served
  // company.
  EXPECT_EQ(st.bri_adr, "Biuro Rachunkowe Bilans 30-001 Kraków ul. Długa 2");
  // Neither password in clear in the file.
  const std::string file = start.read_file(kInstallationFile);
  EXPECT_EQ(file.find("tajne"), std::string::npos);
  EXPECT_EQ(file.find("TAJNE"), std::string::npos);
  EXPECT_EQ(file.find("BARDZO"), std::string::npos);
}

// The start settings live in a start folder of their own (on Windows the shared application
// data), not in the folder the program was started in: it is made at the first start, holds the
// installation and WIN_IRV.MEM, and a relative working folder lies inside it; a later start from
// any other folder finds both and asks for nothing.
TEST_F(StartupTest, AStartFolderOtherThanTheCurrentOneIsMadeAndFoundFromAnyFolder) {
  const std::string own = (start.path() / "ProgramData" / "Kelmor-IRV").string();
  InstallationInput in;
  in.adr1 = "Firma Testowa Sp. z o.o.";
  in.adr2 = "00-001 Warszawa";
  in.adr3 = "ul. Prosta 1";
  in.general_password = "tajne";
  in.special_password = "bardzo";
  ui.installation_answer = in;
  ui.sys_dir_answer = "dane";
  {
    AppContext ctx = context();
    ctx.start_folder = own;
    Startup s(ctx, ui);
    ASSERT_TRUE(s.run());
  }
  EXPECT_EQ(ui.installation_asked, 1);
  EXPECT_TRUE(installation_exists(own));
  EXPECT_TRUE(mem_exists(MemFile::win_irv, own));
  EXPECT_EQ(st.cur_dir, own);
  EXPECT_EQ(fs::current_path(), fs::path(own) / "dane");
  // Nothing of the start settings in the folder the program was started in.
  EXPECT_FALSE(installation_exists(start.str()));
  EXPECT_FALSE(mem_exists(MemFile::win_irv, start.str()));

  // Started again from an unrelated folder.
  TempDir elsewhere;
  fs::current_path(elsewhere.path());
  ProgramState again_st;
  ScriptedStartupUi again_ui;
  AppContext again{again_st, frame, prompts, end, clock, {}, {}};
  again.start_folder = own;
  Startup s(again, again_ui);
  ASSERT_TRUE(s.run());
  EXPECT_EQ(again_ui.installation_asked, 0);
  EXPECT_TRUE(again_ui.proposals.empty());
  EXPECT_EQ(again_st.p_main, utf8_path(fs::path(own) / "dane"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// A start folder that cannot be made is said so, and nothing is asked.
TEST_F(StartupTest, AStartFolderThatCannotBeMadeEndsTheProgramWithAMessage) {
  start.write_file("plik", "to nie folder");
  AppContext ctx = context();
  ctx.start_folder = (start.path() / "plik" / "Kelmor-IRV").string();
  Startup s(ctx, ui);
  EXPECT_FALSE(s.run());
  EXPECT_TRUE(end.ended());
  EXPECT_EQ(ui.installation_asked, 0);
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_NE(prompts.last_message().text.find("Nie można utworzyć folderu ustawień początkowych"), std::string::npos);
}

TEST_F(StartupTest, CancellingTheInstallationWindowEndsTheProgram) {
  // No answer is scripted, which counts as a cancelled installation window. The folder window is
  // not reached and the start folder stays empty.
  EXPECT_FALSE(run_startup());
  EXPECT_TRUE(end.ended());
  EXPECT_EQ(ui.installation_asked, 1);
  EXPECT_TRUE(ui.proposals.empty());
  EXPECT_FALSE(installation_exists(start.str()));
  EXPECT_TRUE(fs::is_empty(start.path()));
}

TEST_F(StartupTest, MiesiacWithoutTheYearFlagLeavesItFalse) {
  install();
  const fs::path work = start.path() / "dane";
  fs::create_directory(work);
  ProgramState p;
  p.mm_miesiac = 3;
  p.mm_rok = 2024;
  // Saved as true, so that the false expected at the end can come only from the missing line and
  // not from the stored value.
  p.mm_rok_rej = true;
  ASSERT_TRUE(save_mem(MemFile::miesiac, work.string(), p).ok());
  // Take the flag's line out of the file.
  std::ifstream in(work / "MIESIAC.MEM");
  std::string line, kept;
  while (std::getline(in, line)) {
    // The file holds a field per line under its name, so dropping the line with the name removes
    // the flag and leaves month and year readable.
    if (line.find("mm_rok_rej") == std::string::npos) kept += line + "\n";
  }
  in.close();
  // The temporary stream is flushed and closed at the end of this statement, before start-up reads
  // the file.
  std::ofstream(work / "MIESIAC.MEM", std::ios::trunc) << kept;
  ui.sys_dir_answer = work.string();

  ASSERT_TRUE(run_startup());
  EXPECT_EQ(st.mm_miesiac, 3);
  EXPECT_EQ(st.mm_rok, 2024);
  EXPECT_FALSE(st.mm_rok_rej);
}

// A missing MIESIAC.MEM is written as a run writes the month: only under the run's claim and
// only while no run cut short waits to be settled; the temporary files of settings that a station
// killed before their rename left behind are removed at the start.
TEST_F(StartupTest, AMissingMonthIsWrittenOnlyUnderTheRunsClaimAndLeftTemporariesGo) {
  install();
  const fs::path work = start.path() / "dane";
  fs::create_directory(work);
  ui.sys_dir_answer = work.string();
  const fs::path left = work / ".MIESIAC.MEM.4242.7.tmp", young = work / ".MIESIAC.MEM.4243.0.tmp";
  std::ofstream(left) << "KELMOR-MEM 1 MIESIAC\n";
  std::ofstream(young) << "KELMOR-MEM 1 MIESIAC\n";
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(2));
  {
    // Another station holds the claim of the run: this one works with January in memory only.
    RunClaim other;
    ASSERT_TRUE(other.acquire(work.string()).ok());
    ASSERT_TRUE(run_startup());
    EXPECT_FALSE(mem_exists(MemFile::miesiac, work.string()));
  }
  {
    // A registration cut short waits to be settled: its month is not overwritten.
    std::ofstream(work / "NALICZ.JRN") << "KELMOR-JRN 1\n";
    fs::current_path(start.path());  // started again from the start folder
    ASSERT_TRUE(run_startup());
    EXPECT_FALSE(mem_exists(MemFile::miesiac, work.string()));
    fs::remove(work / "NALICZ.JRN");
  }
  fs::current_path(start.path());
  ASSERT_TRUE(run_startup());
  EXPECT_TRUE(mem_exists(MemFile::miesiac, work.string()));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(young));  // perhaps another station's write in progress
  EXPECT_EQ(st.mm_miesiac, 1);
}

// foa holds the three lines of the served company; the firm's own three lines are the same for all
// cases and are set in the loop.
struct CompanyCase {
  const char* name;
  const char* biuro;
  const char* foa[3];
  const char* main_adr;
  const char* bri_adr;
};

TEST(CompanyLine, FollowsTheOfficeFlagAndTheServedCompany) {
  // The served company leads only when the flag is exactly "1" and at least one of its lines is
  // more than blanks; otherwise the own lines fill main_adr and bri_adr is empty. Lines are
  // trimmed one by one and then joined by blanks, and the result is not trimmed again: "",
  // "Adres", "" gives " Adres ".
  const CompanyCase cases[] = {
      {"own company", "", {"Klient", "Adres", "Miasto"}, "Firma A ul. B 1 00-000 C", ""},
      {"office with client", "1", {" Klient ", "Adres", "Miasto"}, "Klient Adres Miasto", "Firma A ul. B 1 00-000 C"},
      {"office, client lines empty", "1", {"", "  ", ""}, "Firma A ul. B 1 00-000 C", ""},
      {"flag other than 1", "T", {"Klient", "Adres", "Miasto"}, "Firma A ul. B 1 00-000 C", ""},
      {"office, only one client line", "1", {"", "Adres", ""}, " Adres ", "Firma A ul. B 1 00-000 C"},
  };
  for (const auto& c : cases) {
    ProgramState st;
    st.line_adr1 = "Firma A ";
    st.line_adr2 = " ul. B 1";
    st.line_adr3 = "00-000 C";
    st.line_biuro = c.biuro;
    st.foa_adr1 = c.foa[0];
    st.foa_adr2 = c.foa[1];
    st.foa_adr3 = c.foa[2];
    compute_company_line(st);
    EXPECT_EQ(st.main_adr, c.main_adr) << c.name;
    EXPECT_EQ(st.bri_adr, c.bri_adr) << c.name;
  }
}

TEST(SysDirProposal, IsTheSubfolderDaneUnlessAFolderIsSet) {
  ProgramState st;
  // In the system's own separators.
  const std::string want = native_path("/srv/irv/dane");
  EXPECT_EQ(sys_dir_proposal(st, "/srv/irv"), want);
  EXPECT_EQ(sys_dir_proposal(st, "/srv/irv/"), want);
  EXPECT_EQ(sys_dir_proposal(st, "/srv/irv\\"), want);
  st.sys_dir = "/mnt/dane_firmy";
  EXPECT_EQ(sys_dir_proposal(st, "/srv/irv"), "/mnt/dane_firmy");
}

}  // namespace
}  // namespace irv::test
