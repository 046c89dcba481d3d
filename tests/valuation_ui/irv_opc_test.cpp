// The working-parameters and numbering windows: what they load when they open, the "ok"/"brak"
// label of the employee-register folder, "Zapisz" with its refusals, the year reset with its
// caption and question, and the numbering window closing by itself without saving.
#include "valuation/ui/irv_opc.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "documents/numbering.h"
#include "support/qt/keyboard_checks.h"
#include "valuation/card_table.h"
#include "valuation/depreciation_run.h"
#include "valuation/period_files.h"
#include "valuation/period_settings.h"
#include "valuation/preparation_journal.h"
#include "valuation/preparation_rebuild.h"
#include "valuation/ui/opc_num.h"
#include "valuation_ui/run_fixture.h"

namespace irv::test {
namespace {

// The files are written from a copy holding month 5 while reg.st still says 3, so a 5 in the field
// and in reg.st can only come from the window reading MIESIAC.MEM when it opens. The register
// settings take the same path from file to fields.
TEST(IrvOpc, LoadsTheFilesOfAnotherStationAndShowsThem) {
  RunFixture reg;
  reg.start_at(2024, 3, true);
  ProgramState other = reg.st;  // another station moves the month and sets the register
  other.mm_miesiac = 5;
  // The folder is named here but not created on disk, which is why the label read at the end of
  // the test is "brak".
  other.wyp_pth = (reg.dir / "kadry").string();
  other.wyp_typ = "PAQ";
  ASSERT_TRUE(save_mem(MemFile::miesiac, reg.dir.str(), other).ok());
  ASSERT_TRUE(save_mem(MemFile::wyp, reg.dir.str(), other).ok());

  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "Parametry pracy systemu IRV");
  ASSERT_EQ(w.pages()->count(), 2);
  EXPECT_EQ(w.pages()->tabText(0).toStdString(), "Parametry - 1");
  EXPECT_EQ(w.pages()->tabText(1).toStdString(), "Parametry - 2");
  EXPECT_EQ(reg.st.mm_miesiac, 5);
  EXPECT_EQ(w.year_field()->text(), "2024");
  EXPECT_EQ(w.month_field()->text(), "5");
  EXPECT_EQ(w.folder_field()->text().toStdString(), other.wyp_pth);
  // The stored type PAQ belongs to option 1. The other tests pair option 0 with HEB and option 2
  // with KRX, so the order of the options is tied to the text kept in the file.
  EXPECT_FALSE(w.kind_option(0)->isChecked());
  EXPECT_TRUE(w.kind_option(1)->isChecked());
  EXPECT_FALSE(w.kind_option(2)->isChecked());
  EXPECT_EQ(w.reset_button()->text().toStdString(), "Rok: 2024 - wykonaj zerowanie roku");
  EXPECT_EQ(w.folder_state()->text(), "brak");
}

TEST(IrvOpc, FolderLabelFollowsTheField) {
  RunFixture reg;
  std::filesystem::create_directories(reg.dir / "kadry");
  std::filesystem::create_directories(reg.dir / "male");
  std::filesystem::create_directories(reg.dir / "folder" / "PRAC.DBF");  // a folder, not the file
  reg.dir.write_file("kadry/PRAC.DBF", "x");
  reg.dir.write_file("male/prac.dbf", "x");
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  struct Case {
    std::string folder;
    const char* label;
  };
  // A path counts with or without a trailing slash and with the file name in either case. A
  // directory called PRAC.DBF does not count, nor does a missing folder or an empty path.
  const Case cases[] = {
      {(reg.dir / "kadry").string(), "ok"},    {(reg.dir / "kadry").string() + "/", "ok"},
      {(reg.dir / "male").string(), "ok"},     {(reg.dir / "folder").string(), "brak"},
      {(reg.dir / "nie_ma").string(), "brak"}, {"", "brak"},
  };
  for (const Case& c : cases) {
    // The label is read straight after setText, with no event loop in between, so it has to be
    // updated synchronously on the text change and not when the field loses focus.
    w.folder_field()->setText(QString::fromStdString(c.folder));
    EXPECT_EQ(w.folder_state()->text().toStdString(), c.label) << c.folder;
  }
}

TEST(IrvOpc, SaveWritesTheMonthAndTheEmployeeRegisterOrRefusesImpossibleValues) {
  struct Case {
    const char* year;
    const char* month;
    bool saved;
    // Null for the cases that save; it is read only in the refusal branch.
    const char* refusal;
  };
  // The month is tested on both sides of its limits: 12 is saved, 13 and 0 are refused. An empty
  // field is refused with the same message as a number out of range, for the month and for the
  // year alike.
  const Case cases[] = {
      {"2024", "5", true, nullptr},       {"2024", "12", true, nullptr},     {"2024", "13", false, kMsgBadMonth},
      {"2024", "0", false, kMsgBadMonth}, {"2024", "", false, kMsgBadMonth}, {"1957", "5", false, kMsgBadYear},
      {"", "5", false, kMsgBadYear},
  };
  RunFixture reg;
  reg.add_card(1, "2024.01.15", "1200.00", "12.00", "ADM", "491-0001-00");
  const Card before = reg.card(1);
  for (const Case& c : cases) {
    // Earlier cases that saved have moved the month to 5 or 12, in memory and in the file, so each
    // case is put back to March. Without this the check for month 3 after a refusal would fail.
    reg.start_at(2024, 3, true);
    // A settings file left by an earlier saved case would defeat the check that a refusal writes
    // none.
    std::filesystem::remove(mem_path(MemFile::wyp, reg.dir.str()));
    reg.prompts.clear();
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    w.year_field()->setText(c.year);
    w.month_field()->setText(c.month);
    w.folder_field()->setText("/srv/kadry");
    QTest::mouseClick(w.kind_option(2), Qt::LeftButton);
    QTest::mouseClick(w.save_button(), Qt::LeftButton);
    ProgramState f = reg.month_file();
    if (c.saved) {
      EXPECT_FALSE(w.isVisible()) << c.year << "." << c.month;
      EXPECT_EQ(f.mm_miesiac, std::atoi(c.month));
      EXPECT_TRUE(f.mm_rok_rej);  // as loaded
      // Read into a fresh state, so the folder and type compared below come from the file and not
      // from what the window left in reg.st.
      ProgramState wyp;
      ASSERT_TRUE(restore_mem(MemFile::wyp, reg.dir.str(), wyp).ok());
      EXPECT_EQ(wyp.wyp_pth, "/srv/kadry");
      EXPECT_EQ(wyp.wyp_typ, "KRX");
      EXPECT_TRUE(reg.prompts.messages().empty());
    } else {
      EXPECT_TRUE(w.isVisible()) << c.year << "." << c.month;
      EXPECT_EQ(reg.prompts.last_message().text, c.refusal);
      EXPECT_EQ(reg.prompts.last_message().title, kTitleRefusal);
      EXPECT_EQ(f.mm_miesiac, 3);
      EXPECT_FALSE(mem_exists(MemFile::wyp, reg.dir.str()));
    }
    // Setting the month moves only the period; no card changes.
    EXPECT_EQ(reg.card(1).umorz, before.umorz);
    // The card's amounts are compared with those taken before the loop, so a change made by one
    // case would also show in the cases after it.
    EXPECT_EQ(reg.card(1).z_w, before.z_w);
  }
}

TEST(IrvOpc, AFolderWithoutAnEmployeeRegisterGetsOneWhenTheUserSaysSo) {
  RunFixture reg;
  reg.start_at(2024, 3, true);
  const std::string kadry = (reg.dir / "kadry").string();
  // The order matters: No leaves the folder without PRAC.DBF, so the second pass is asked again.
  // With Yes first the file would exist and the second pass would have no question to check.
  for (bool yes : {false, true}) {
    reg.prompts.clear();
    reg.prompts.answer({yes});
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    // The test never creates this folder, so after Yes both the folder and PRAC.DBF in it have to
    // come from the save.
    w.folder_field()->setText(QString::fromStdString(kadry));
    QTest::mouseClick(w.kind_option(0), Qt::LeftButton);
    QTest::mouseClick(w.save_button(), Qt::LeftButton);
    ASSERT_EQ(reg.prompts.questions().size(), 1u);
    EXPECT_NE(reg.prompts.questions()[0].text.find("typu HEB"), std::string::npos);
    EXPECT_FALSE(reg.prompts.questions()[0].default_yes);
    EXPECT_EQ(std::filesystem::exists(reg.dir / "kadry" / "PRAC.DBF"), yes);
    EXPECT_EQ(reg.ta->used("PRAC"), yes);  // opened at once, without reopening the register
    if (yes) {
      EXPECT_EQ(reg.prompts.last_message().title, kTitleDone);
    }
  }
  // There now: saving asks nothing.
  reg.prompts.clear();
  // No field is filled in this time: the folder comes from the settings saved by the Yes pass, and
  // the label already finds the register there.
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  w.show();
  EXPECT_EQ(w.folder_state()->text(), QStringLiteral("ok"));
  QTest::mouseClick(w.save_button(), Qt::LeftButton);
  EXPECT_TRUE(reg.prompts.questions().empty());
}

TEST(IrvOpc, NoKindChosenSavesAnEmptyKindAndCancelSavesNothing) {
  RunFixture reg;
  reg.start_at(2024, 3, true);
  {
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    w.month_field()->setText("7");
    QTest::mouseClick(w.cancel_button(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(reg.month_file().mm_miesiac, 3);
  }
  {
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    w.month_field()->setText("7");
    // The key goes to the window itself here; the keyboard test below sends Esc from inside a
    // field.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(reg.month_file().mm_miesiac, 3);
  }
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  // Called directly on a window that was never shown, with no kind clicked. The two cancelled
  // windows above wrote nothing, so the settings restored next come from this save.
  w.save();
  ProgramState wyp;
  ASSERT_TRUE(restore_mem(MemFile::wyp, reg.dir.str(), wyp).ok());
  EXPECT_EQ(wyp.wyp_typ, "");
}

// June 2024 with the year opened: a card with the year's write-offs and changes, a value change
// of January in the history, write-off records of 2023 and 2024.
struct JuneRegister : RunFixture {
  // The figures agree with each other: 1200.00 at 10% a year is 10.00 a month, and January to May
  // makes the 50.00 in umorz. EXPECT is used throughout because the ASSERT macros return from the
  // function and cannot be used in a constructor.
  JuneRegister() {
    add_card(1, "2023.05.10", "1200.00", "10.00", "ADM", "491-0001-00");
    set_card(1, [](Card& c) {
      c.umorz = zl("50.00");
      // The same 300.00 as the January record put in OBR below. The pending z_w is given a
      // different amount, 20.00, so that after a reset a z_w of 300.00 shows it was taken from the
      // history and not merely left alone.
      c.z_wartosc = zl("300.00");
      c.z_w = zl("20.00");
    });
    data::DbfTable* obr = ta->table("OBR");
    data::Record r(obr->layout_ptr());
    EXPECT_TRUE(r.set("pozycja", 1).ok());
    EXPECT_TRUE(r.set("rodzaj", std::string("ZW")).ok());
    EXPECT_TRUE(r.set("rok", 2024).ok());
    EXPECT_TRUE(r.set("miesiac", 1).ok());
    EXPECT_TRUE(r.set("data", Date::ymd(2024, 1, 10)).ok());
    EXPECT_TRUE(r.set("z_w", zl("300.00")).ok());
    EXPECT_TRUE(obr->append(r).ok());
    // One record before the opened year and two within it, January included. A reset must drop
    // both 2024 records and keep December 2023, taking the ODP count from 3 to 1.
    for (auto [rok, mies] : {std::pair{2023, 12}, std::pair{2024, 1}, std::pair{2024, 5}}) {
      OdpisRecord o;
      o.pozycja = 1;
      o.rok = rok;
      o.miesiac = mies;
      o.kwota = zl("10.00");
      EXPECT_TRUE(append_odpis(*ta->table("ODP"), o).ok());
    }
    start_at(2024, 6, true);
  }
};

TEST(IrvOpc, YearResetAskedNoChangesNothing) {
  JuneRegister reg;
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  w.show();
  // The answer is queued before the click because the question is asked while the click is being
  // handled.
  reg.prompts.answer({false});
  QTest::mouseClick(w.reset_button(), Qt::LeftButton);
  ASSERT_EQ(reg.prompts.questions().size(), 1u);
  EXPECT_EQ(reg.prompts.questions()[0].text, kQuestionYearReset);
  EXPECT_EQ(reg.prompts.questions()[0].title, "Powrót do bilansu otwarcia roku 2024...");
  EXPECT_FALSE(reg.prompts.questions()[0].default_yes);  // Enter does not reset a year
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(reg.month_file().mm_miesiac, 6);
  EXPECT_EQ(reg.card(1).umorz, zl("50.00"));
  EXPECT_EQ(reg.count("ODP"), 3u);
}

TEST(IrvOpc, YearResetGoesBackToJanuaryAndClosesWithoutAMessage) {
  JuneRegister reg;
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  w.show();
  reg.prompts.answer({true});
  QTest::mouseClick(w.reset_button(), Qt::LeftButton);
  EXPECT_TRUE(reg.prompts.messages().empty()) << reg.prompts.last_message().text;
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.year_was_reset());
  ProgramState f = reg.month_file();
  // The month goes from 6 to 1 while the year and its opened flag stay, so the period returns to
  // the start of the same year and not to the one before.
  EXPECT_EQ(f.mm_miesiac, 1);
  EXPECT_EQ(f.mm_rok, 2024);
  EXPECT_TRUE(f.mm_rok_rej);
  Card c = reg.card(1);
  EXPECT_EQ(c.umorz, Money());
  EXPECT_EQ(c.z_wartosc, Money());
  EXPECT_EQ(c.z_w, zl("300.00"));   // January's value change pending again
  EXPECT_EQ(reg.count("ODP"), 1u);  // only December 2023's record stays
}

// A preparation journal that cannot be read: after the reset's question the damage is named and
// the way out asked (No by default). No leaves the register and the journal as they were; Yes
// rebuilds the cards from June's documents and the reset then runs as on a sound register.
TEST(IrvOpc, YearResetOffersTheWayOutOfADamagedJournal) {
  for (const bool rebuild : {false, true}) {
    SCOPED_TRACE(rebuild ? "Tak" : "Nie");
    JuneRegister reg;
    {
      // The inner block closes the stream, so the journal is on disk before the window can read
      // it.
      std::ofstream f(preparation_path(reg.dir.str()), std::ios::binary);
      f << "KELMOR-PRZ 1\nmiesiac 2024 6\nkarta 1 1 0 0";  // cut short
    }
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    // The first answer confirms the reset, the second goes to the question about the damaged
    // journal. Both passes agree to the reset, so they differ only in whether the cards are
    // rebuilt.
    reg.prompts.answer({true, rebuild});
    QTest::mouseClick(w.reset_button(), Qt::LeftButton);
    ASSERT_EQ(reg.prompts.questions().size(), 2u);
    EXPECT_EQ(reg.prompts.questions()[1].title, kTitlePreparationDamaged);
    EXPECT_FALSE(reg.prompts.questions()[1].default_yes);
    EXPECT_NE(reg.prompts.questions()[1].text.find("NALICZ.PRZ"), std::string::npos) << reg.prompts.questions()[1].text;
    if (!rebuild) {
      // Although the reset itself was confirmed, refusing the rebuild stops it before the month,
      // the card or the ODP records are touched, and the journal stays pending.
      EXPECT_EQ(reg.prompts.last_message().text, kMsgPreparationLeftDamaged);
      EXPECT_TRUE(w.isVisible());
      EXPECT_FALSE(w.year_was_reset());
      EXPECT_TRUE(preparation_pending(reg.dir.str()));
      EXPECT_EQ(reg.month_file().mm_miesiac, 6);
      const Card c = reg.card(1);
      EXPECT_EQ(c.umorz, zl("50.00"));
      EXPECT_EQ(c.z_wartosc, zl("300.00"));
      EXPECT_EQ(c.z_w, zl("20.00"));
      EXPECT_EQ(reg.count("ODP"), 3u);
    } else {
      // The journal has to be gone once the rebuild and reset are through. The figures checked
      // below are the same as after a reset with no journal: z_w of 300.00 and one ODP record.
      EXPECT_FALSE(preparation_pending(reg.dir.str()));
      EXPECT_FALSE(w.isVisible());
      EXPECT_TRUE(w.year_was_reset());
      const ProgramState f = reg.month_file();
      EXPECT_EQ(f.mm_miesiac, 1);
      EXPECT_EQ(f.mm_rok, 2024);
      const Card c = reg.card(1);
      EXPECT_EQ(c.umorz, Money());
      EXPECT_EQ(c.z_wartosc, Money());
      EXPECT_EQ(c.z_w, zl("300.00"));
      EXPECT_EQ(reg.count("ODP"), 1u);
    }
  }
}

TEST(IrvOpc, YearResetIsRefusedWhileAnotherStationRuns) {
  JuneRegister reg;
  // A second claim on the same register folder, held to the end of the test, plays the other
  // station.
  RunClaim other;
  ASSERT_TRUE(other.acquire(reg.dir.str()).ok());
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  w.show();
  // A Yes is queued so that the unchanged register is due to the busy claim and not to a declined
  // question.
  reg.prompts.answer({true});
  w.reset_year();
  EXPECT_EQ(reg.prompts.last_message().text, kMsgRunBusy);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(reg.month_file().mm_miesiac, 6);
  EXPECT_EQ(reg.count("ODP"), 3u);
}

// "Zapisz" beside another station: refused under "Nic z tego..." with the window left open and
// neither settings file written, while that station runs the month and after it moved the month.
TEST(IrvOpc, SaveIsRefusedWhileAnotherStationRunsOrAfterItMovedTheMonth) {
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "running");
    RunFixture reg;
    reg.start_at(2024, 3, true);
    // The window must open before the other station acts. Opened afterwards it would load April
    // from the file, and there would be no difference left to refuse.
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    RunClaim other;
    if (moved) {
      // Only the file moves to April; reg.st and the window still hold March. Saving from that
      // state would put the register back a month.
      ProgramState b = reg.st;
      b.mm_miesiac = 4;
      ASSERT_TRUE(save_mem(MemFile::miesiac, reg.dir.str(), b).ok());
    } else {
      ASSERT_TRUE(other.acquire(reg.dir.str()).ok());
    }
    // Taken after the other station's change and compared byte for byte later, so a rewrite of
    // fields other than the month would be noticed too.
    const std::string miesiac = reg.dir.read_file(mem_file_name(MemFile::miesiac));
    ASSERT_FALSE(mem_exists(MemFile::wyp, reg.dir.str()));
    w.folder_field()->setText("/srv/nowe");
    QTest::mouseClick(w.kind_option(1), Qt::LeftButton);
    QTest::mouseClick(w.save_button(), Qt::LeftButton);
    ASSERT_EQ(reg.prompts.messages().size(), 1u);
    // The expected text is built from the month the file holds now, April, and not from the March
    // still in memory.
    EXPECT_EQ(reg.prompts.last_message().text,
              moved ? month_moved_message(reg.month_file()) : std::string(kMsgRunBusy));
    EXPECT_EQ(reg.prompts.last_message().title, kTitleRefusal);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(reg.dir.read_file(mem_file_name(MemFile::miesiac)), miesiac);
    EXPECT_FALSE(mem_exists(MemFile::wyp, reg.dir.str()));
    // A refused save does not take over the other station's month in memory either.
    EXPECT_EQ(reg.st.mm_miesiac, 3);
  }
}

TEST(IrvOpc, EntryCallsBackWhenClosed) {
  RunFixture reg;
  // The call below does not return until the window is closed, so the key press has to be
  // scheduled first; the zero timer fires once the window's own event loop runs.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, Qt::Key_Escape);
  });
  int closed = 0;
  // The counter is read right after the return, so the callback must have run by then, and exactly
  // once.
  EXPECT_FALSE(irv_opc(*reg.ta, reg.st, reg.prompts, nullptr, [&] { ++closed; }));
  EXPECT_EQ(closed, 1);
}

// Tab follows the page, Enter in a field saves as "Zapisz" does, Esc leaves without saving.
TEST(IrvOpc, Keyboard) {
  RunFixture reg;
  reg.start_at(2024, 3, true);
  {
    IrvOpc w(*reg.ta, reg.st, reg.prompts);
    w.show();
    EXPECT_TRUE(tab_order_follows_reading_order(&w));
    w.month_field()->setText("4");
    EXPECT_TRUE(escape_closes(&w, w.month_field()));
    EXPECT_EQ(reg.st.mm_miesiac, 3);
  }
  // The first window threw its 4 away and left March in place, so the 4 found at the end comes
  // from Enter in this one.
  IrvOpc w(*reg.ta, reg.st, reg.prompts);
  w.show();
  w.month_field()->setText("4");
  EXPECT_TRUE(enter_clicks(w.month_field(), w.save_button()));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(reg.st.mm_miesiac, 4);
}

TEST(OpcNum, EnterSavesEscLeaves) {
  RunFixture reg;
  {
    OpcNum w(reg.dir.str(), reg.st, reg.prompts);
    w.show();
    EXPECT_TRUE(tab_order_follows_reading_order(&w));
    w.number_field()->setText("100");
    EXPECT_TRUE(escape_closes(&w, w.number_field()));
    // The register starts without a numbering file, so the mere presence of one would show that
    // Esc had saved.
    EXPECT_FALSE(mem_exists(MemFile::num_par, reg.dir.str()));
  }
  OpcNum w(reg.dir.str(), reg.st, reg.prompts);
  w.show();
  w.number_field()->setText("100");
  EXPECT_TRUE(enter_clicks(w.number_field(), w.save_button()));
  ProgramState f;
  ASSERT_TRUE(restore_mem(MemFile::num_par, reg.dir.str(), f).ok());
  EXPECT_EQ(f.enum_ot, 100);
}

TEST(OpcNum, ShowsTheStoredNumberAndSavesIt) {
  RunFixture reg;
  ProgramState other;
  other.enum_ot = 41;
  // Set in the file and not in reg.st. A save that took the other counters from memory would lose
  // the 7, so the window has to carry over what the file holds.
  other.enum_zw = 7;
  ASSERT_TRUE(save_mem(MemFile::num_par, reg.dir.str(), other).ok());
  OpcNum w(reg.dir.str(), reg.st, reg.prompts);
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "Numeracja dokumentów");
  EXPECT_EQ(w.number_field()->text(), "41");
  // The default delay is 20 seconds, in milliseconds, and the timer is already running once the
  // window is shown.
  EXPECT_EQ(w.close_timer()->interval(), 20000);
  EXPECT_TRUE(w.close_timer()->isActive());
  w.number_field()->setText("100");
  QTest::mouseClick(w.save_button(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  ProgramState f;
  ASSERT_TRUE(restore_mem(MemFile::num_par, reg.dir.str(), f).ok());
  EXPECT_EQ(f.enum_ot, 100);
  EXPECT_EQ(f.enum_zw, 7);  // the other counters as the file held them
}

TEST(OpcNum, FieldTakesSixDigitsAtMostAndAnEmptyFieldIsRefused) {
  RunFixture reg;
  OpcNum w(reg.dir.str(), reg.st, reg.prompts);
  w.show();
  w.number_field()->clear();
  // Typed key by key, because setText bypasses an input validator. Of "12a34567" the letter is
  // dropped, leaving 1234567, and the seventh digit no longer fits, which gives 123456.
  QTest::keyClicks(w.number_field(), "12a34567");
  EXPECT_EQ(w.number_field()->text(), "123456");
  w.number_field()->clear();
  // An empty field is not read as zero: the save is refused, the window stays open and no file is
  // written.
  w.save();
  EXPECT_EQ(reg.prompts.last_message().text, kMsgBadOtNumber);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(mem_exists(MemFile::num_par, reg.dir.str()));
}

TEST(OpcNum, ClosesByItselfWithoutSaving) {
  RunFixture reg;
  // The last argument replaces the 20000 ms default, so the test need not wait 20 seconds.
  OpcNum w(reg.dir.str(), reg.st, reg.prompts, nullptr, 50);
  w.show();
  w.number_field()->setText("999");
  // The timer can fire only when events are processed, which happens in wait(), so a spy attached
  // after show() still catches the signal. Waiting for rejected also shows that the timer leaves
  // by the cancelling way.
  QSignalSpy rejected(&w, &QDialog::rejected);
  // The wait ends as soon as the signal arrives; 5000 ms is just the limit for a slow machine.
  EXPECT_TRUE(rejected.wait(5000));
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(mem_exists(MemFile::num_par, reg.dir.str()));
}

}  // namespace
}  // namespace irv::test
