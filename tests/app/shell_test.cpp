/*
 * Drives the entry and exit steps of the program shell without real windows: the version check,
 * the start entry, both ways of ending work, the main loop pass and the environment settings. Each
 * test prepares the shared state and the VERSION.MEM file, builds a context from the fixture and
 * calls one step or a few. Hooks set on that context count logins, window openings and table
 * closings, while the fakes record prompts, captions and the end of the program. The state's main
 * window pointer decides several paths, so tests set it to a fake or leave it as the fixture has
 * it.
 */
#include "app/shell.h"

#include <gtest/gtest.h>

#include "app_fakes.h"
#include "common/settings_files.h"

namespace irv::test {
namespace {

class ShellTest : public StartFolderTest {
 protected:
  // The base set-up runs first because the start folder's path is read here. Both folder settings
  // name that one folder, so the files written by a test and those written by the shell meet
  // there.
  void SetUp() override {
    StartFolderTest::SetUp();
    st.sys_dir = start.str();
    st.p_main = start.str();
  }
  void write_version(const std::string& nr, const std::string& dat) {
    ProgramState v;
    v.ver_nr = nr;
    v.ver_dat = dat;
    ASSERT_TRUE(save_mem(MemFile::version, start.str(), v).ok());
  }
  // The "?" is put in before the restore so that an empty number in the result comes from the
  // file, not from a fresh state.
  ProgramState read_version() {
    ProgramState v;
    v.ver_nr = "?";
    EXPECT_TRUE(restore_mem(MemFile::version, start.str(), v).ok());
    return v;
  }
};

struct VersionCase {
  const char* nr;
  const char* dat;
  bool accepted;
  const char* stored_nr;  // VERSION.MEM afterwards
  const char* stored_dat;
};

// The comparison covers the first six characters: "v.1.20e" and the bare "v.1.20" both match
// "v.1.20", while a leading blank turns the same number into " v.1.2" and is refused. An accepted
// folder gets this version's number and date; a refused one keeps its own, whether older or newer.
TEST_F(ShellTest, VersionCheckAcceptsTheSameSixCharactersAndRecordsThisVersion) {
  const VersionCase cases[] = {
      {"v.1.20e", "2023.11.02", true, "v.1.20f", "2024.03.14"},
      {"v.1.20f", "2024.03.14", true, "v.1.20f", "2024.03.14"},
      {"v.1.20f", "2024.01.01", true, "v.1.20f", "2024.03.14"},
      {"v.1.20", "", true, "v.1.20f", "2024.03.14"},
      {"v.1.19x", "2022.05.05", false, "v.1.19x", "2022.05.05"},
      {"v.1.21a", "2025.01.01", false, "v.1.21a", "2025.01.01"},
      {"", "", false, "", ""},
      {" v.1.20f", "2024.03.14", false, " v.1.20f", "2024.03.14"},
  };
  for (const auto& c : cases) {
    // Messages pile up across cases, so they are cleared for the count below to belong to one
    // case.
    prompts.clear();
    write_version(c.nr, c.dat);
    AppContext ctx = context();
    EXPECT_EQ(check_ver(ctx), c.accepted) << c.nr;
    EXPECT_EQ(prompts.messages().size(), c.accepted ? 0u : 1u) << c.nr;
    ProgramState v = read_version();
    EXPECT_EQ(v.ver_nr, c.stored_nr) << c.nr;
    EXPECT_EQ(v.ver_dat, c.stored_dat) << c.nr;
  }
}

TEST_F(ShellTest, AnOlderVersionIsRefusedWithTheFiveLineMessage) {
  write_version("v.1.19x", "2022.05.05");
  AppContext ctx = context();
  EXPECT_FALSE(check_ver(ctx));
  const Shown m = prompts.last_message();
  EXPECT_EQ(m.title, "NOWA WERSJA PROGRAMU Kelmor-IRV");
  EXPECT_EQ(m.timeout_ms, 10000);
  EXPECT_EQ(m.text,
            "Jest to pierwsze uruchomienie nowej wersji programu. Zakres zmian wymaga weryfikacji dotychczasowych "
            "baz danych.\n"
            "Uruchom program ponownie i zacznij od opcji 'narzędzia', 'weryfikacja struktur'...\n"
            "\n"
            "Poprzednia wersja: v.1.19x z dnia: 2022.05.05, aktualna: v.1.20f z dnia: 2024.03.14\n"
            "Folder podstawowy: " +
                start.str());
}

// The refusal must not create the file, or the next start would find a version there and could
// pass.
TEST_F(ShellTest, AWorkingFolderWithoutVersionFileIsRefused) {
  AppContext ctx = context();
  EXPECT_FALSE(check_ver(ctx));
  EXPECT_TRUE(prompts.has_message("Poprzednia wersja:  z dnia: , aktualna: v.1.20f"));
  EXPECT_FALSE(mem_exists(MemFile::version, start.str()));
}

// Stands in for the register window: it counts the calls and answers a request to end with
// may_end.
class FakeMainWindow : public MainWindowHandle {
 public:
  void focus_end_button() override { ++focused; }
  bool prepare_end() override {
    ++asked;
    return may_end;
  }
  int focused = 0;
  int asked = 0;
  bool may_end = true;
};

// No version file is written here, so a version check would have left a message; the empty prompts
// show that the entry returns before reaching it.
TEST_F(ShellTest, StartEntryWithTheMainWindowOpenOnlyFocusesItsEndButton) {
  FakeMainWindow w;
  st.main_obj = &w;
  AppContext ctx = context();
  int logins = 0;
  ctx.hooks.get_user = [&](ProgramState&) { ++logins; };
  main_irv(ctx);
  EXPECT_EQ(w.focused, 1);
  EXPECT_EQ(logins, 0);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(frame.captions.empty());
}

TEST_F(ShellTest, StartEntryAfterTheVersionCheckShowsTheRegisterCaption) {
  write_version("v.1.20e", "2023.11.02");
  st.line_adr1 = " Firma ";
  st.line_adr2 = "ul. Krótka 3";
  st.line_adr3 = "Łódź";
  AppContext ctx = context();
  int logins = 0, opened = 0;
  ctx.hooks.get_user = [&](ProgramState&) { ++logins; };
  ctx.hooks.open_main_window = [&](ProgramState&) { ++opened; };
  main_irv(ctx);
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(opened, 1);
  // The blanks around " Firma " do not double up: the address lines end up one blank apart.
  EXPECT_EQ(frame.caption(), "EWIDENCJA ŚRODKÓW TRWAŁYCH (Kelmor-IRV v.1.20f) Firma ul. Krótka 3 Łódź");
  EXPECT_FALSE(end.ended());
}

TEST_F(ShellTest, StartEntryRefusedByTheVersionCheckOffersNoLogin) {
  write_version("v.1.19x", "2022.05.05");
  AppContext ctx = context();
  int logins = 0;
  ctx.hooks.get_user = [&](ProgramState&) { ++logins; };
  main_irv(ctx);
  EXPECT_EQ(logins, 0);
  EXPECT_TRUE(frame.captions.empty());
}

TEST_F(ShellTest, ALoginLeavingBothNamesEmptyEndsTheProgram) {
  write_version("v.1.20f", "2024.03.14");
  AppContext ctx = context();
  int opened = 0;
  ctx.hooks.get_user = [](ProgramState& s) {
    s.has_imie.clear();
    s.has_nazwisko.clear();
  };
  ctx.hooks.open_main_window = [&](ProgramState&) { ++opened; };
  main_irv(ctx);
  EXPECT_TRUE(end.ended());
  EXPECT_EQ(opened, 0);
}

TEST_F(ShellTest, EndOfWorkSavesTheFrameGeometryAndTheOtherWayOutDoesNot) {
  // Four different values, so that two swapped fields would show in the checks below.
  frame.g = FrameGeometry{140, 33, 48, 777};
  {
    // This way out goes first, since the other one writes the geometry file whose absence is
    // checked here.
    AppContext ctx = context();
    int closed = 0;
    ctx.hooks.close_all_tables = [&](ProgramState&) { ++closed; };
    zakonczenie_pracy(ctx);
    EXPECT_TRUE(end.ended());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(mem_exists(MemFile::scr, start.str()));
  }
  // Without the reset the recorded end of the first exit would satisfy the check on the second.
  end.reset();
  AppContext ctx = context();
  koniec_pracy(ctx, "FULL");
  EXPECT_TRUE(end.ended());
  ProgramState s;
  ASSERT_TRUE(restore_mem(MemFile::scr, start.str(), s).ok());
  EXPECT_EQ(s.scr_t, 140);
  EXPECT_EQ(s.scr_l, 33);
  EXPECT_EQ(s.scr_h, 48);
  EXPECT_EQ(s.scr_w, 777);
}

// Both ways out of the menu let the open register window keep what is typed in it: while it
// refuses, no table closes and the program goes on; once it agrees, the program ends.
TEST_F(ShellTest, EndOfWorkFromTheMenuWaitsForTheRegisterWindow) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "koniec_pracy" : "zakonczenie_pracy");
    end.reset();
    FakeMainWindow w;
    w.may_end = false;
    st.main_obj = &w;
    AppContext ctx = context();
    int closed = 0;
    ctx.hooks.close_all_tables = [&](ProgramState&) { ++closed; };
    auto end_of_work = [&] { full ? koniec_pracy(ctx, "FULL") : zakonczenie_pracy(ctx); };
    end_of_work();
    EXPECT_EQ(w.asked, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(end.ended());
    w.may_end = true;
    end_of_work();
    EXPECT_EQ(w.asked, 2);
    EXPECT_TRUE(end.ended());
    // The fake lives for one pass of the loop, so the state must not keep its address.
    st.main_obj = nullptr;
  }
}

TEST_F(ShellTest, MainLoopClosesTheTablesOnlyWhileTheMainWindowIsClosed) {
  AppContext ctx = context();
  int closed = 0;
  ctx.hooks.close_all_tables = [&](ProgramState&) { ++closed; };
  main_loop_pass(ctx);
  EXPECT_EQ(closed, 1);
  FakeMainWindow w;
  st.main_obj = &w;
  // The count stays at 1 from the first pass: with a window registered, this pass closes nothing.
  main_loop_pass(ctx);
  EXPECT_EQ(closed, 1);
}

TEST_F(ShellTest, EnvironmentSettingsShowTheStatusBarAndClearTheErrorInfo) {
  st.err_info = "stary błąd";
  AppContext ctx = context();
  all_sets(ctx);
  EXPECT_EQ(frame.status_bar_calls, 1);
  EXPECT_TRUE(st.err_info.empty());
}

}  // namespace
}  // namespace irv::test
