// The import window driven as a user drives it: its labels and options, the refusal of an empty
// folder, and an import that leaves the DOS bytes as they were with the third option.
#include "data/ui/imp_irv.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "common/paths.h"
#include "data/database.h"
#include "engine/dbf_table.h"
#include "support/qt/keyboard_checks.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv {
namespace {

struct Station {
  explicit Station(const std::string& dir) : m{st, prompts, end, dir, {}, {}, nullptr} { st.p_main = dir; }
  ProgramState st;
  test::ScriptedPrompts prompts;
  RecordingProgramEnd end;
  data::MaintEnv m;
};

// A DOS BAZA with one record in code page 852: POZYCJA N6, NAZWA C20.
std::string dos_baza() {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[4] = 1;
  h[8] = static_cast<char>(32 + 64 + 1);
  h[10] = 27;
  auto field = [](const std::string& name, char type, int width) {
    std::string d(32, '\0');
    d.replace(0, name.size(), name);
    d[11] = type;
    d[16] = static_cast<char>(width);
    return d;
  };
  return h + field("POZYCJA", 'N', 6) + field("NAZWA", 'C', 20) + "\x0D" + " " + "     5" + "Wi\x98nia              " +
         "\x1A";
}

TEST(ImpIrv, ShowsItsLabelsAndOptions) {
  test::TempDir work;
  Station s(work.str());
  ImpIrv w(s.m);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Import danych do WIN_IRV"));
  EXPECT_TRUE(w.latin2()->isChecked());
  EXPECT_EQ(w.mazovia()->text(), QStringLiteral(" w formacie Mazowia (mało prawdopodobne ale...)"));
  EXPECT_EQ(w.question_label()->text(), QStringLiteral("Czy na pewno chcesz kontynuować?"));
  EXPECT_TRUE(w.table_label()->text().isEmpty());
  EXPECT_TRUE(w.work_folder()->isReadOnly());
  EXPECT_EQ(w.work_folder()->text().toStdString(), work.str());
  EXPECT_EQ(w.import_button()->text(), QStringLiteral("TAK - import"));
  EXPECT_EQ(w.cancel_button()->text(), QStringLiteral("REZYGNACJA"));
}

// Tab follows the window; Enter in the folder moves on, so a folder half typed is never imported
// nor a file dialog opened by it; Enter on "TAK - import" imports; Esc leaves.
TEST(ImpIrv, Keyboard) {
  test::TempDir work;
  Station s(work.str());
  ImpIrv w(s.m);
  w.show();
  EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
  QTest::keyClicks(w.dos_folder(), "/mnt/st");
  QWidget* next = test::press_key_in(w.dos_folder(), Qt::Key_Return);
  EXPECT_NE(next, w.dos_folder());
  EXPECT_NE(next, w.import_button());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(s.prompts.messages().empty());
  EXPECT_TRUE(test::escape_closes(&w, w.latin2()));
  w.show();
  w.dos_folder()->clear();
  EXPECT_TRUE(test::enter_clicks(w.import_button(), w.import_button()));
  EXPECT_EQ(s.prompts.last_message().title, "CHYBA WPISAŁEŚ ZŁY KATALOG !");
}

TEST(ImpIrv, EmptyFolderIsRefusedAndTheWindowCloses) {
  test::TempDir work;
  Station s(work.str());
  ImpIrv w(s.m);
  w.show();
  w.dos_folder()->setText(QStringLiteral("   "));
  QTest::mouseClick(w.import_button(), Qt::LeftButton);
  EXPECT_EQ(s.prompts.last_message().title, data::kTitleWrongFolder);
  EXPECT_TRUE(w.question_label()->text().isEmpty());
  EXPECT_FALSE(w.isVisible());
}

TEST(ImpIrv, ThirdOptionImportsTheDosBytesUnchanged) {
  test::TempDir work, dos;
  ASSERT_TRUE(data::create_database(work.str()).ok());
  dos.write_file("BAZA.DBF", dos_baza());
  Station s(work.str());
  ImpIrv w(s.m);
  w.show();
  w.dos_folder()->setText(QString::fromStdString(dos.str()));
  QTest::mouseClick(w.none(), Qt::LeftButton);
  ASSERT_TRUE(w.none()->isChecked());
  QTest::mouseClick(w.import_button(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_TRUE(w.import_button()->isHidden());
  EXPECT_EQ(w.folder_label()->text().toStdString(), "Pliki - Import danych z katalogu: " + dos.str());
  EXPECT_NE(work.read_file("BAZA.DBF").find("     5Wi\x98nia"), std::string::npos);
}

}  // namespace
}  // namespace irv
