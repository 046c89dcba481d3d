// The reports window: its opening values, the mirrored month and year, the exclusive grouping
// boxes, the refusals with their self-closing messages, the patterns read with their blanks, the
// two grids and the posting export's settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <filesystem>

#include "common/settings_files.h"
#include "reports/ui/irv_rap.h"
#include "reports/ui/rap_models.h"
#include "support/qt/keyboard_checks.h"
#include "valuation_ui/run_fixture.h"

namespace irv {
namespace {

class IrvRapTest : public ::testing::Test, public test::RunFixture {
 protected:
  void SetUp() override {
    add_card(1, "2023.05.10", "1200.00", "30", "ADM", "491-0000-00");
    add_card(2, "2023.05.10", "2400.00", "20", "PROD", "741-0000-00");
    for (int m = 1; m <= 2; ++m) {
      for (int p = 1; p <= 2; ++p) {
        OdpisRecord o;
        o.pozycja = p;
        o.rok = 2024;
        o.miesiac = m;
        o.kwota = test::zl(p == 1 ? "30.00" : "40.00");
        o.kwota_nk = test::zl(p == 1 ? "0.00" : "10.00");
        o.krst = p == 1 ? "491-0000-00" : "741-0000-00";
        o.dzial = p == 1 ? "ADM" : "PROD";
        o.stawka = Decimal::parse(p == 1 ? "30" : "20").value();
        ASSERT_TRUE(append_odpis(*ta->table("ODP"), o).ok());
      }
    }
    start_at(2024, 3, true);
    st.has_folder = (dir / "raporty").string();
    std::filesystem::create_directories(dir / "raporty");
    st.ulm_pth = (dir / "dekrety").string();
    st.flt_wc = "T";
    w = std::make_unique<IrvRap>(*ta, st, prompts, clock);
    report::PrintOptions po;
    po.pdf_folder = (dir / "pdf").string();
    w->set_print_options(po);
    w->set_show_progress(false);
  }

  std::unique_ptr<IrvRap> w;
};

TEST_F(IrvRapTest, OpeningValues) {
  EXPECT_EQ(w->windowTitle(), "Raporty");
  EXPECT_FALSE(w->isModal());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w->month_field(i)->text(), "2");
    EXPECT_EQ(w->year_field(i)->text(), "2024");
  }
  EXPECT_EQ(w->folder_field()->text().toStdString(), st.has_folder);
  EXPECT_EQ(w->ulm_folder_field()->text().toStdString(), st.ulm_pth);
  EXPECT_TRUE(w->ulm_type(1)->isChecked());
  EXPECT_EQ(w->realised_year()->value(), 2023);  // the clock says April 2024
  EXPECT_EQ(w->realised_section()->title(), "Umorzenia zrealizowane: 2023");
  EXPECT_TRUE(w->filter_box(0)->isChecked());
  EXPECT_TRUE(w->filter_box(2)->isChecked()) << "FLT.MEM's values";
  EXPECT_EQ(w->krst_field()->displayText(), "\?\?\?-\?\?\?\?-\?\?");
  for (int i : {IrvRap::kKsiega, IrvRap::kStan, IrvRap::kNal, IrvRap::kRealised})
    EXPECT_TRUE(w->copy_box(i)->isChecked());
  EXPECT_FALSE(w->copy_box(IrvRap::kPlan)->isChecked());
  EXPECT_TRUE(w->print_button(IrvRap::kPlan)->isEnabled());
  EXPECT_TRUE(w->by_dzial_box()->isChecked());
  EXPECT_FALSE(w->by_krst_box()->isChecked());
  EXPECT_EQ(w->grid(1)->model()->rowCount(), 0);
  EXPECT_EQ(w->grid(2)->model()->rowCount(), 0);
  EXPECT_EQ(w->grid(1)->model()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), "Konto ULM");
  EXPECT_EQ(w->grid(2)->model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Opis dod.");
}

TEST_F(IrvRapTest, MirroredFieldsAndExclusiveBoxes) {
  w->show();
  w->month_field(0)->selectAll();
  QTest::keyClicks(w->month_field(0), "1");
  EXPECT_EQ(w->month_field(1)->text(), "1");
  w->year_field(1)->selectAll();
  QTest::keyClicks(w->year_field(1), "2023");
  EXPECT_EQ(w->year_field(0)->text(), "2023");
  EXPECT_EQ(w->fields().rok, 2023);
  EXPECT_EQ(w->fields().miesiac, 1);

  QTest::mouseClick(w->by_krst_box(), Qt::LeftButton);
  EXPECT_TRUE(w->by_krst_box()->isChecked());
  EXPECT_FALSE(w->by_dzial_box()->isChecked());
  EXPECT_FALSE(w->fields().by_dzial);
  QTest::mouseClick(w->by_krst_box(), Qt::LeftButton);
  EXPECT_TRUE(w->by_dzial_box()->isChecked());

  w->realised_year()->setValue(2021);
  EXPECT_EQ(w->realised_section()->title(), "Umorzenia zrealizowane: 2021");

  // A department pattern typed short keeps its blanks: it matches only codes with blanks there.
  w->dzial_field()->setText("AD");
  EXPECT_EQ(w->fields().filter.dz, "AD  ");
  w->hide();
}

TEST_F(IrvRapTest, RefusalsCloseByThemselves) {
  w->month_field(0)->setText("3");
  w->year_field(0)->setText("2024");
  w->month_field(1)->setText("3");
  w->year_field(1)->setText("2024");
  EXPECT_EQ(w->print_nal(), RunOutcome::refused);
  EXPECT_EQ(prompts.last_message().text, kMsgMonthNotComputed);
  EXPECT_EQ(prompts.last_message().title, "Nic z tego...");
  EXPECT_EQ(prompts.last_message().timeout_ms, 4000);
  EXPECT_EQ(w->generate(), RunOutcome::refused);
  EXPECT_FALSE(mem_exists(MemFile::ulm, dir.str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "pdf"));
  w->month_field(0)->setText("13");
  EXPECT_EQ(w->print_nal(), RunOutcome::refused);
  EXPECT_EQ(prompts.last_message().text, kMsgBadMonth);
  w->realised_year()->setValue(2020);
  EXPECT_EQ(w->print_realised(), RunOutcome::refused);
  EXPECT_EQ(prompts.last_message().text, "Nie ma nic do drukowania w roku: 2020");
}

// Another station registered its way to January 2025 since this window opened on March 2024:
// "Drukuj" of the plan is refused naming the month in the file, and the plan's header names the
// year the station now works in.
TEST_F(IrvRapTest, AMonthMovedElsewhereIsNamedAndTheHeaderFollows) {
  ASSERT_EQ(w->plan_section()->title(), "Plan amortyzacji na rok: 2024");
  ProgramState other = st;
  other.mm_rok = 2025;
  other.mm_miesiac = 1;
  other.mm_rok_rej = false;
  ASSERT_TRUE(save_mem(MemFile::miesiac, dir.str(), other).ok());
  QTest::mouseClick(w->print_button(IrvRap::kPlan), Qt::LeftButton);
  EXPECT_EQ(prompts.last_message().text, report_month_moved_message(WorkingMonth{1, 2025, false}));
  EXPECT_EQ(prompts.last_message().title, "Nic z tego...");
  EXPECT_EQ(w->plan_section()->title(), "Plan amortyzacji na rok: 2025");
  EXPECT_EQ(st.mm_rok, 2025);
}

TEST_F(IrvRapTest, MonthReportGridAndPostings) {
  // The month's list is in grid 1 while the report runs and gone after it.
  EXPECT_EQ(w->print_nal(), RunOutcome::done);
  EXPECT_TRUE(std::filesystem::exists(dir / "raporty" / "nal_2024_02.xls"));
  EXPECT_TRUE(std::filesystem::exists(dir / "pdf" / "nal_mies1.pdf"));
  EXPECT_EQ(w->grid(1)->model()->rowCount(), 0);
  EXPECT_TRUE(prompts.has_message("Lista umorzeń bieżącego miesiąca została wyeksportowana do pliku: "));

  QTest::mouseClick(w->ulm_type(2), Qt::LeftButton);
  prompts.answer({true});  // the debit accounts are empty: no class in KRST
  EXPECT_EQ(w->generate(), RunOutcome::done);
  QAbstractItemModel* m = w->grid(2)->model();
  ASSERT_EQ(m->rowCount(), 5);  // card 1: WN, MA; card 2: WN, WN, MA
  EXPECT_EQ(m->data(m->index(0, 0)).toString(), "30,00");
  EXPECT_EQ(m->data(m->index(0, 1)).toString(), "");
  EXPECT_EQ(m->data(m->index(1, 1)).toString(), "30,00");
  EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0));
  EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 255));
  EXPECT_EQ(m->data(m->index(0, 5)).toString(), "UM");
  EXPECT_EQ(m->data(m->index(0, 6)).toString(), "2024/02");
  EXPECT_EQ(m->data(m->index(0, 7)).toString(), "2024.02.29");
  EXPECT_TRUE(std::filesystem::exists(dir / "dekrety" / "ST240229.ULM"));
  ProgramState saved;
  ASSERT_TRUE(restore_mem(MemFile::ulm, dir.str(), saved).ok());
  EXPECT_EQ(saved.ulm_typ, 2);
  EXPECT_EQ(saved.ulm_pth, st.ulm_pth);
}

// No class in KRST gives the debits no account: "Generuj" asks first, naming the cards, and
// "Nie" leaves no file and an empty grid 2.
TEST_F(IrvRapTest, GenerujAsksAboutEmptyAccounts) {
  w->show();
  QTest::mouseClick(w->ulm_type(2), Qt::LeftButton);
  EXPECT_EQ(w->generate(), RunOutcome::refused);
  ASSERT_EQ(prompts.questions().size(), 1u);
  EXPECT_EQ(prompts.questions()[0].title, kTitleMissingAccounts);
  EXPECT_FALSE(prompts.questions()[0].default_yes);
  EXPECT_TRUE(prompts.questions()[0].text.starts_with("Dekrety środków trwałych nr 1, 2 mają puste konto"))
      << prompts.questions()[0].text;
  EXPECT_FALSE(std::filesystem::exists(dir / "dekrety" / "ST240229.ULM"));
  EXPECT_EQ(w->grid(2)->model()->rowCount(), 0);
}

TEST_F(IrvRapTest, EscapeCloses) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

}  // namespace
}  // namespace irv

namespace irv {
namespace {

// Tab follows the sections as they stand; Enter in a field moves on and never prints or
// generates; Esc from a field leaves. The window opens showing the month list's write-offs and
// without an empty half.
TEST_F(IrvRapTest, KeyboardAndOpeningSize) {
  w->show();
  EXPECT_TRUE(test::tab_order_follows_reading_order(w.get()));
  QWidget* next = test::press_key_in(w->month_field(0), Qt::Key_Return);
  EXPECT_EQ(next, w->year_field(0));
  EXPECT_EQ(test::press_key_in(w->krst_field(), Qt::Key_Return), w->dzial_field());
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "pdf"));

  // On a screen as large as the guide's (the offscreen one is smaller).
  w->resize(w->opening_size());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_LE(w->opening_size().width(), 1560);
  QTableView* g = w->grid(1);
  const int last = g->model()->columnCount() - 1;
  EXPECT_LE(g->columnViewportPosition(last) + g->columnWidth(last), g->viewport()->width())
      << "the write-off columns are off the right edge";
  // The sections on the left fill their column: no more than a fifth of it stays empty.
  const QWidget* common = w->cancel_button()->parentWidget();
  EXPECT_GE(common->mapTo(w.get(), QPoint(0, common->height())).y(), w->height() * 4 / 5);
  EXPECT_TRUE(test::escape_closes(w.get(), w->folder_field()));
}

}  // namespace
}  // namespace irv
