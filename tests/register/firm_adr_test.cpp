/*
 * Drives the window that edits the three company address lines, with scripted prompts and a
 * temporary directory in place of a user and real data. Each test builds the window from the
 * fixture's state, edits or inspects it, then looks at the result. A save must reach both
 * ProgramState and FOA.MEM; a cancelled edit must reach neither, and a failed write must leave the
 * state as it was.
 */
#include "register/ui/firm_adr.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/settings_files.h"
#include "support/qt/keyboard_checks.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

using test::ScriptedPrompts;
using test::TempDir;

// Sends each character as the event's text with no real key code, so Polish letters such as "Ż"
// arrive intact whatever the keyboard layout.
void type_text(QWidget* w, const QString& s) {
  for (QChar ch : s) {
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

class FirmAdrTest : public ::testing::Test {
 protected:
  TempDir work;
  ProgramState st;
  ScriptedPrompts prompts;
};

TEST_F(FirmAdrTest, ShowsTheServedCompanyWithItsCaptionAndLimits) {
  FirmAdr w(st, prompts, work.str());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("NAZWA OBSŁUGIWANEJ FIRMY  (tryb pracy 'biuro rachunkowe')"));
  EXPECT_EQ(w.line(0)->text(), QStringLiteral("\"Baba Jaga\" Sp.z o.o."));
  EXPECT_EQ(w.line(2)->text(), QStringLiteral("ul.Jasia i Małgosi 13"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.line(i)->maxLength(), 200);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  // ClickFocus lets the mouse reach the button but keeps Tab from stopping on it.
  EXPECT_EQ(w.cancel_button()->focusPolicy(), Qt::ClickFocus);
}

TEST_F(FirmAdrTest, SavingWritesTheThreeLines) {
  FirmAdr w(st, prompts, work.str());
  w.show();
  // The line opens already filled, so without clearing it the typed name would mix with the old
  // one.
  w.line(0)->clear();
  type_text(w.line(0), QStringLiteral("Żółć Sp. j."));
  QTest::mouseClick(w.save_button(), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(st.foa_adr1, "Żółć Sp. j.");
  // Reading into a fresh state shows what the file holds, independently of what the window left in
  // st.
  ProgramState r;
  ASSERT_TRUE(restore_mem(MemFile::foa, work.str(), r).ok());
  EXPECT_EQ(r.foa_adr1, "Żółć Sp. j.");
  EXPECT_EQ(r.foa_adr2, "00-666 Ciemny Las");
}

TEST_F(FirmAdrTest, SavingThreeEmptyLinesStoresThemEmpty) {
  FirmAdr w(st, prompts, work.str());
  // A fresh ProgramState has non-empty address lines, so "" after the restore must have come from
  // the file.
  for (int i = 0; i < 3; ++i) w.line(i)->clear();
  ASSERT_TRUE(w.save());
  ProgramState r;
  ASSERT_TRUE(restore_mem(MemFile::foa, work.str(), r).ok());
  EXPECT_EQ(r.foa_adr1, "");
  EXPECT_EQ(r.foa_adr2, "");
  EXPECT_EQ(r.foa_adr3, "");
}

TEST_F(FirmAdrTest, RezygnacjaAndEscLeaveTheFileAndTheStateUnchanged) {
  ProgramState before;
  before.foa_adr1 = "Stara Firma";
  ASSERT_TRUE(save_mem(MemFile::foa, work.str(), before).ok());
  // Comparing the whole file catches a change to any stored value, not only to the first line.
  const std::string bytes = work.read_file("FOA.MEM");
  st.foa_adr1 = "Stara Firma";
  for (int way = 0; way < 2; ++way) {
    FirmAdr w(st, prompts, work.str());
    w.show();
    // Without a pending edit, a cancel that wrongly saved would go unnoticed.
    type_text(w.line(0), QStringLiteral(" nowa"));
    if (way == 0) {
      QTest::mouseClick(w.cancel_button(), Qt::LeftButton);
    } else {
      QTest::keyClick(w.line(0), Qt::Key_Escape);
    }
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(work.read_file("FOA.MEM"), bytes);
    EXPECT_EQ(st.foa_adr1, "Stara Firma");
  }
}

// Tab walks the three lines and "Zapisz", skipping "Rezygnacja"; Enter in a line saves.
TEST_F(FirmAdrTest, TabSkipsRezygnacjaAndEnterSaves) {
  FirmAdr w(st, prompts, work.str());
  w.show();
  EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
  const std::vector<QWidget*> tab = test::tab_order(&w);
  EXPECT_EQ(tab, (std::vector<QWidget*>{w.line(0), w.line(1), w.line(2), w.save_button()}));
  w.line(1)->setText(QStringLiteral("ul. Nowa 1"));
  EXPECT_TRUE(test::enter_clicks(w.line(1), w.save_button()));
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(st.foa_adr2, "ul. Nowa 1");
}

TEST_F(FirmAdrTest, AFileThatCannotBeWrittenIsSaidAndTheWindowStays) {
  // The subdirectory is never created, so writing there fails.
  FirmAdr w(st, prompts, (work.path() / "nie_ma").string());
  w.line(0)->setText(QStringLiteral("Nowa"));
  EXPECT_FALSE(w.save());
  EXPECT_TRUE(prompts.has_message("FOA.MEM"));
  EXPECT_EQ(st.foa_adr1, "\"Baba Jaga\" Sp.z o.o.");
  EXPECT_NE(w.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace irv
