// The main register window under offscreen: the card grid read through the tag on demand (model
// checked by QAbstractItemModelTester, row numbers against the tag order), an empty register, a
// card without history, a withdrawn card, the name sort without regard to case, card deletion
// with and without the right, the correction save and the question before typed values go, the
// search, card windows closed before the tables, and the window on a 1366x768 screen.
#include "register/ui/main_irv.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/settings_files.h"
#include "documents/ui/doc_window.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/old_srt.h"
#include "register/ui/rows_model.h"
#include "register_fixture.h"
#include "support/qt/headers.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/modal.h"
#include "support/qt/typing.h"
#include "ui/typed_changes.h"
#include "ui/window_size.h"
#include "valuation/working_month.h"

namespace irv {
namespace {

using test::RegisterFixture;

// What a label shows, the non-breaking blanks of amounts read as blanks.
std::string text(const QLabel* l) { return l->text().replace(QChar(0xA0), ' ').toStdString(); }

struct MainIrvFixture : RegisterFixture {
  MainIrvFixture() {
    st.has_imie = "Anna";
    st.has_nazwisko = "Nowak";
    st.has_user = "ANNA";
    st.mm_miesiac = 3;
    st.mm_rok = 2024;
    st.main_adr = "Firma Testowa";
  }
  std::unique_ptr<MainIrv> open(MainIrvLinks links = {}) {
    return std::make_unique<MainIrv>(access, st, prompts, clock, end, std::move(links));
  }
  std::uint32_t card(int poz, const std::string& nazwa, std::vector<data::FieldChange> more = {}) {
    std::vector<data::FieldChange> v = {{"pozycja", poz},
                                        {"nazwa", nazwa},
                                        {"krst", std::string("491-0000-00")},
                                        {"wart_pocz", Money::from_zl(1000)},
                                        {"wart_pdum", Money::from_zl(1000)},
                                        {"stawka", Decimal(3000, 2)},
                                        {"start_ew", Date::ymd(2024, 1, 1)},
                                        {"start_um", Date::ymd(2024, 2, 1)}};
    v.insert(v.end(), more.begin(), more.end());
    return add_card(v);
  }
};

TEST(CardGridModel, ReadsThroughTheTagOnDemand) {
  MainIrvFixture f;
  // 300 cards appended in reverse position order, a few deleted.
  for (int i = 300; i >= 1; --i) f.card(i, (i % 2 ? "b" : "A") + std::to_string(1000 + i));
  for (std::uint32_t r : {5u, 150u, 299u}) {
    ASSERT_TRUE(f.access.go(r, "BAZA"));
    ASSERT_TRUE(f.access.delete_current("BAZA"));
  }
  (void)f.access.set_order(3, "BAZA");
  ASSERT_TRUE(f.access.go(10, "BAZA"));
  CardGridModel m(f.access, f.st);
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(m.rowCount(), 297);
  EXPECT_EQ(m.columnCount(), 18);
  // Position order: row i holds the i-th live position.
  int expected = 0;
  for (int row = 0; row < m.rowCount(); ++row) {
    const int poz = m.index(row, 0).data().toInt();
    EXPECT_GT(poz, expected) << row;
    expected = poz;
    EXPECT_EQ(m.row_of(m.recno_at(row)), row);
  }
  EXPECT_LT(m.window_reads(), 12);  // windows, not one read per row
  EXPECT_EQ(m.row_of(5), -1);       // deleted
  EXPECT_EQ(m.recno_at(297), 0u);
  // The access layer's order and card are untouched.
  EXPECT_EQ(f.access.order("BAZA"), 3);
  EXPECT_EQ(f.access.recno("BAZA"), 10u);

  m.set_order(6);  // names in upper case: "A..." before "B..."
  EXPECT_EQ(m.rowCount(), 297);
  EXPECT_TRUE(m.index(0, 1).data().toString().startsWith('A'));
  EXPECT_TRUE(m.index(296, 1).data().toString().startsWith('b'));

  ASSERT_TRUE(f.access.go(1, "BAZA"));
  ASSERT_TRUE(f.access.delete_current("BAZA"));
  m.refresh();
  EXPECT_EQ(m.rowCount(), 296);
}

// Every widget slot is built, and each button carries the caption a user looks for; a button left
// unlinked says what it will open.
TEST(MainIrv, EveryWidgetIsBuiltUnderItsCaption) {
  MainIrvFixture f;
  auto w = f.open();
  for (int i = 0; i < static_cast<int>(MainIrv::Field::count); ++i) {
    EXPECT_NE(w->field(static_cast<MainIrv::Field>(i)), nullptr) << "field " << i;
  }
  for (int i = 0; i < static_cast<int>(MainIrv::Value::count); ++i) {
    EXPECT_NE(w->value_label(static_cast<MainIrv::Value>(i)), nullptr) << "value " << i;
  }
  using B = MainIrv::Button;
  const std::pair<B, const char*> captions[] = {
      {B::sort, "<<<>>>"},
      {B::new_card, "Nowy środek trwały"},
      {B::correction, "Korekta danych"},
      {B::save, "Zapisz"},
      {B::delete_card, "Usuń środek"},
      {B::monthly_run, "Naliczenia miesięczne"},
      {B::value_change, "Zmiana wartości - ZW"},
      {B::withdrawal, "Wycofanie środka - WZ"},
      {B::departments, "Przydziały organizacyjne"},
      {B::rates, "Stawki amortyzacji"},
      {B::options, "Opcje"},
      {B::reports, "Raporty"},
      {B::lending, "Wypożyczalnia"},
      {B::invoice, "f-ra zakupu"},
      {B::end, "Koniec pracy"},
      {B::print, "Drukuj OT"},
      {B::delete_history, "Usuń dok.z historii"},
      {B::krst_q, "?"},
      {B::dzial_q, "?"},
  };
  ASSERT_EQ(std::size(captions), static_cast<std::size_t>(B::count));
  for (const auto& [b, caption] : captions) {
    ASSERT_NE(w->button(b), nullptr) << caption;
    EXPECT_EQ(w->button(b)->text().toStdString(), caption);
  }
  for (B b : {B::monthly_run, B::options, B::reports, B::lending}) {
    EXPECT_FALSE(w->button(b)->isEnabled());
    EXPECT_TRUE(w->button(b)->toolTip().startsWith(QStringLiteral("Tu będ"))) << w->button(b)->text().toStdString();
  }
  EXPECT_TRUE(w->button(B::departments)->isEnabled());
}

// A document or a report that finds the working month moved by another station takes it into
// the state: the month shown at the top follows at once, without waiting for the window to be
// activated again.
TEST(MainIrv, TheMonthShownFollowsAMonthMovedElsewhere) {
  MainIrvFixture f;
  auto w = f.open({.irv_licz = [] {}, .dok_zw = [](std::uint32_t) {}, .dok_wz = [](std::uint32_t) {}});
  ASSERT_EQ(text(w->month_label()), trim(mies(3)) + " 2024");
  ProgramState other = f.st;
  other.mm_miesiac = 4;
  ASSERT_TRUE(save_mem(MemFile::miesiac, f.dir.str(), other).ok());
  std::optional<WorkingMonth> moved;
  ASSERT_TRUE(follow_working_month(f.dir.str(), f.st, moved).ok());
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(text(w->month_label()), trim(mies(4)) + " 2024");
}

TEST(MainIrv, EmptyRegister) {
  MainIrvFixture f;
  auto w = f.open({.irv_licz = [] { FAIL() << "no run on an empty register"; },
                   .dok_zw = [](std::uint32_t) {},
                   .dok_wz = [](std::uint32_t) {}});
  EXPECT_EQ(w->windowTitle().toStdString(), "Ewidencja środków trwałych - Firma Testowa");
  EXPECT_EQ(text(w->user_label()), "Anna Nowak");
  EXPECT_EQ(text(w->month_label()), trim(mies(3)) + " 2024");
  EXPECT_EQ(text(w->sort_label()), "pozycja");
  EXPECT_EQ(w->grid_model()->rowCount(), 0);
  EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), "0");
  EXPECT_EQ(text(w->value_total_label()), "Suma wart. 0,00 zł");
  EXPECT_EQ(text(w->write_off_total_label()), "Suma umorzeń: 0,00 zł");
  EXPECT_FALSE(w->button(MainIrv::Button::value_change)->isEnabled());
  EXPECT_FALSE(w->button(MainIrv::Button::withdrawal)->isEnabled());
  EXPECT_FALSE(w->button(MainIrv::Button::save)->isEnabled());
  EXPECT_FALSE(w->print_button()->isEnabled());
  EXPECT_EQ(w->print_button()->text().toStdString(), "Drukuj OT");
  QTest::keyClick(w->grid(), Qt::Key_Return);  // nothing happens
  w->monthly_run();
  ASSERT_EQ(f.prompts.messages().size(), 1u);
  EXPECT_EQ(f.prompts.last_message().text, "Musisz zdefiniować jakieś środki trwałe...");
  EXPECT_EQ(f.prompts.last_message().title, "Nic  z tego...");
  EXPECT_EQ(f.prompts.last_message().timeout_ms, 4000);
}

TEST(MainIrv, CardWithoutHistoryAndWithdrawnCard) {
  MainIrvFixture f;
  f.card(1, "Biurko");
  f.card(2, "Wycofany", {{"do_dnia", Date::ymd(2024, 2, 10)}, {"podstawa3", std::string("Protokół 3")}});
  int zw_opened = 0;
  auto w = f.open(
      {.dok_zw = [&](std::uint32_t) { ++zw_opened; }, .dok_wz = [](std::uint32_t) {}, .reprint = [](auto&, auto&) {}});
  w->show();
  ASSERT_EQ(w->grid_model()->rowCount(), 2);
  EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), "1");
  EXPECT_EQ(w->history_model()->rowCount(), 0);
  EXPECT_EQ(w->write_off_model()->rowCount(), 0);
  EXPECT_FALSE(w->print_button()->isEnabled());
  EXPECT_FALSE(w->button(MainIrv::Button::delete_history)->isEnabled());
  EXPECT_TRUE(w->button(MainIrv::Button::value_change)->isEnabled());
  EXPECT_FALSE(w->value_label(MainIrv::Value::wycofano)->isVisible());
  EXPECT_EQ(w->grid_model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 127));

  // Down to the withdrawn card: grey row, its date and document shown, ZW and WZ disabled.
  w->grid()->setFocus();
  QTest::keyClick(w->grid(), Qt::Key_Down);
  EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), "2");
  EXPECT_EQ(f.access.recno("BAZA"), 2u);
  EXPECT_EQ(w->grid_model()->index(1, 5).data(Qt::BackgroundRole).value<QColor>(), QColor(200, 200, 200));
  EXPECT_TRUE(w->value_label(MainIrv::Value::wycofano)->isVisible());
  EXPECT_EQ(text(w->value_label(MainIrv::Value::wycofano)), "2024.02.10");
  EXPECT_EQ(text(w->value_label(MainIrv::Value::podstawa3)), "Protokół 3");
  EXPECT_FALSE(w->button(MainIrv::Button::value_change)->isEnabled());
  EXPECT_FALSE(w->button(MainIrv::Button::withdrawal)->isEnabled());
}

TEST(MainIrv, HistoryButtonsFollowTheRowKind) {
  MainIrvFixture f;
  f.card(4, "Serwer");
  const auto pz = f.add("OBR", {{"pozycja", 4},
                                {"rodzaj", std::string("PZ")},
                                {"rok", 2024},
                                {"miesiac", 1},
                                {"wart_pocz", Money::from_zl(10000)}});
  const auto zw = f.add(
      "OBR",
      {{"pozycja", 4}, {"rodzaj", std::string("ZW")}, {"rok", 2024}, {"miesiac", 3}, {"z_w", Money::from_zl(500)}});
  std::vector<std::string> printed;
  auto w = f.open({.reprint = [&](const OperationRecord& r, const Card& c) {
    printed.push_back(r.rodzaj + "/" + std::to_string(c.pozycja));
  }});
  ASSERT_EQ(w->history_model()->rowCount(), 2);
  EXPECT_EQ(text(w->value_total_label()), "Suma wart. 10 500,00 zł");
  // The newest (ZW) is current: "Drukuj ZW" and the delete enabled.
  EXPECT_EQ(w->print_button()->text().toStdString(), "Drukuj ZW");
  EXPECT_TRUE(w->button(MainIrv::Button::delete_history)->isEnabled());
  w->history_grid()->setCurrentIndex(w->history_model()->index(1, 0));
  EXPECT_EQ(w->print_button()->text().toStdString(), "Drukuj OT");
  EXPECT_FALSE(w->button(MainIrv::Button::delete_history)->isEnabled());
  QTest::mouseClick(w->print_button(), Qt::LeftButton);
  EXPECT_EQ(printed, std::vector<std::string>{"PZ/4"});

  // Deleting the ZW record: question, then the record is gone and the card untouched.
  w->history_grid()->setCurrentIndex(w->history_model()->index(0, 0));
  f.prompts.answer({false, true});
  w->delete_history();
  EXPECT_EQ(w->history_model()->rowCount(), 2);
  w->delete_history();
  EXPECT_EQ(f.prompts.questions().back().text, "Usunąć?!");
  EXPECT_EQ(f.prompts.questions().back().title, "Na pewno?!");
  EXPECT_FALSE(f.prompts.questions().back().default_yes);  // Enter keeps the record
  EXPECT_EQ(w->history_model()->rowCount(), 1);
  EXPECT_EQ(f.text("OBR", zw, "rodzaj"), "<brak>");
  EXPECT_EQ(f.text("OBR", pz, "rodzaj"), "PZ");
}

TEST(MainIrv, DeletingADocumentOfAClosedYearIsRefusedBeforeTheQuestion) {
  MainIrvFixture f;
  f.st.mm_rok_rej = true;
  f.card(4, "Serwer");
  const auto zw = f.add("OBR", {{"pozycja", 4},
                                {"rodzaj", std::string("ZW")},
                                {"rok", 2023},
                                {"miesiac", 12},
                                {"dokument", std::string("9 / 2023")},
                                {"z_w", Money::from_zl(500)}});
  auto w = f.open();
  ASSERT_EQ(w->history_model()->rowCount(), 1);
  EXPECT_TRUE(w->button(MainIrv::Button::delete_history)->isEnabled());
  f.prompts.default_answer = true;
  w->delete_history();
  EXPECT_TRUE(f.prompts.questions().empty());
  EXPECT_EQ(f.prompts.last_message().text,
            "Dokument ZW nr 9 / 2023 dotyczy roku 2023, który jest już zamknięty - nie można go usunąć z historii "
            "karty.");
  EXPECT_EQ(f.prompts.last_message().title, "Nic z tego...");
  EXPECT_EQ(w->history_model()->rowCount(), 1);
  EXPECT_EQ(f.text("OBR", zw, "rodzaj"), "ZW");
}

TEST(MainIrv, NameSortIgnoresCaseAndKeepsTheCurrentCard) {
  MainIrvFixture f;
  f.card(1, "zegar");
  f.card(2, "Biurko");
  const auto krzeslo = f.card(3, "krzesło");
  f.card(4, "Łóżko");
  auto w = f.open();
  w->go_to_card(krzeslo);
  w->sort_by_header(1);
  std::vector<std::string> names;
  for (int r = 0; r < w->grid_model()->rowCount(); ++r)
    names.push_back(w->grid_model()->index(r, 1).data().toString().toStdString());
  // Keys compare Windows-1250 bytes: "Ł" comes after "Z".
  EXPECT_EQ(names, (std::vector<std::string>{"Biurko", "krzesło", "zegar", "Łóżko"}));
  EXPECT_EQ(w->grid()->currentIndex().row(), 1);
  EXPECT_EQ(f.access.recno("BAZA"), krzeslo);
  EXPECT_EQ(text(w->sort_label()), "pozycja");  // a header click leaves the label
  w->sort_by_header(3);                         // "Status" sorts nothing
  EXPECT_EQ(w->grid_model()->order(), 6);

  // The cycle from baza6 goes back to positions.
  w->next_sort();
  EXPECT_EQ(text(w->sort_label()), "wg pozycji");
  EXPECT_EQ(w->grid_model()->order(), 1);
  EXPECT_EQ(w->grid()->currentIndex().row(), 2);
  w->next_sort();
  EXPECT_EQ(text(w->sort_label()), "wg KRST");
}

TEST(MainIrv, DeletingACardNeedsRightAAndAsksWithStopIcon) {
  MainIrvFixture f;
  f.card(1, "Pierwszy");
  const auto second = f.card(2, "Drugi");
  f.card(3, "Trzeci");
  f.add("OBR", {{"pozycja", 2}, {"rodzaj", std::string("PZ")}});
  f.add("ODP", {{"pozycja", 2}, {"rok", 2024}, {"miesiac", 1}});
  auto w = f.open();
  w->go_to_card(second);
  f.st.has_status = "DO";
  w->delete_card();
  EXPECT_EQ(f.prompts.last_message().text, "Brak uprawnień...");
  EXPECT_EQ(f.prompts.last_message().title, "Nic z tego...");
  EXPECT_TRUE(f.prompts.questions().empty());

  f.st.has_status = "DAO";
  f.prompts.answer({false});
  w->delete_card();
  ASSERT_EQ(f.prompts.questions().size(), 1u);
  const test::Shown q = f.prompts.questions()[0];
  EXPECT_EQ(q.text, "Czy rzeczywiście chcesz usunąć środek trwały nr: 2 wraz z całą jego historią?!");
  EXPECT_EQ(q.title, "No nie wiem czy to dobry pomysł...");
  EXPECT_EQ(q.icon, Icon::stop);
  EXPECT_FALSE(q.default_yes);
  EXPECT_EQ(w->grid_model()->rowCount(), 3);

  f.prompts.answer({true});
  w->delete_card();
  EXPECT_EQ(w->grid_model()->rowCount(), 2);
  EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), "3");  // the following card
  EXPECT_EQ(f.text("BAZA", second, "nazwa"), "<brak>");
}

TEST(MainIrv, CorrectionModeAndSave) {
  MainIrvFixture f;
  const auto c = f.card(5, "Stary");
  auto w = f.open({.krst_dict = [](const std::string&) { return std::string(); }});
  EXPECT_TRUE(w->field(MainIrv::Field::nazwa)->isReadOnly());
  w->start_correction();
  EXPECT_EQ(w->mode(), 'K');
  EXPECT_FALSE(w->field(MainIrv::Field::nazwa)->isReadOnly());
  EXPECT_TRUE(w->field(MainIrv::Field::krst)->isReadOnly());
  EXPECT_TRUE(w->button(MainIrv::Button::save)->isEnabled());
  EXPECT_FALSE(w->button(MainIrv::Button::correction)->isEnabled());
  w->field(MainIrv::Field::nazwa)->selectAll();
  QTest::keyClicks(w->field(MainIrv::Field::nazwa), "Nowy");
  w->field(MainIrv::Field::konto)->setFocus();
  w->field(MainIrv::Field::konto)->setCursorPosition(0);
  QTest::keyClicks(w->field(MainIrv::Field::konto), "401ab12cd3456");
  QTest::keyClicks(w->field(MainIrv::Field::kat_1), "abc");
  w->choose_krst();  // closed without a choice: the code becomes empty
  EXPECT_EQ(w->field(MainIrv::Field::krst)->text().toStdString(), "");
  w->save_correction();
  EXPECT_EQ(w->mode(), 'S');
  EXPECT_EQ(f.text("BAZA", c, "nazwa"), "Nowy");
  EXPECT_EQ(f.text("BAZA", c, "konto"), "401-AB12-CD3456");
  EXPECT_EQ(f.text("BAZA", c, "kat_1"), "ABC");
  EXPECT_EQ(f.text("BAZA", c, "krst"), "");
  EXPECT_EQ(f.text("BAZA", c, "user_upd"), "ANNA");
  EXPECT_EQ(text(w->value_label(MainIrv::Value::krst_opis)), "błędny kod KRST");
}

// Rates show the Polish decimal comma, in the card's field and in its write-off list, and a
// typed point enters the comma.
TEST(MainIrv, RatesShowTheDecimalComma) {
  MainIrvFixture f;
  const auto c = f.card(1, "Biurko", {{"stawka", Decimal(1450, 2)}});
  f.add("ODP",
        {{"pozycja", 1}, {"rok", 2024}, {"miesiac", 2}, {"kwota", Money::from_zl(25)}, {"stawka", Decimal(3000, 2)}});
  auto w = f.open({.krst_dict = [](const std::string&) { return std::string("491-0000-00"); }});
  EXPECT_EQ(w->field(MainIrv::Field::stawka)->text(), QStringLiteral("14,50"));
  ASSERT_EQ(w->write_off_model()->rowCount(), 1);
  bool shown = false;
  for (int col = 0; col < w->write_off_model()->columnCount(); ++col)
    shown = shown || w->write_off_model()->index(0, col).data().toString() == QStringLiteral("30,00");
  EXPECT_TRUE(shown) << "the write-off's rate as 30,00";
  w->start_correction();
  QLineEdit* rate = w->field(MainIrv::Field::stawka);
  rate->setFocus();
  rate->selectAll();
  QTest::keyClicks(rate, "18.5");
  EXPECT_EQ(rate->text(), QStringLiteral("18,5"));
  w->save_correction();
  EXPECT_EQ(f.text("BAZA", c, "stawka"), "18.50");
  EXPECT_EQ(rate->text(), QStringLiteral("18,50"));
}

// A correction with typed values is never dropped without a word: whatever would move the grid
// or reload the card (a click or a key in the grid, the search, a sort, another button, the close
// box, "Koniec pracy") asks first, and "Nie", the Enter default, keeps the correction as typed on
// its card. With nothing typed nothing is asked.
TEST(MainIrv, TypedCorrectionIsDroppedOnlyWhenTheUserAgrees) {
  struct Leaver {
    const char* name;
    std::function<void(MainIrv&)> act;
    std::string reached;  // the card shown once the user agrees ("" when the window is gone)
  };
  const auto click_row = [](MainIrv& w, int row) {
    const QRect r = w.grid()->visualRect(w.grid_model()->index(row, 1));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, r.center());
  };
  const Leaver leavers[] = {
      {"click on another card", [&](MainIrv& w) { click_row(w, 2); }, "3"},
      {"click on its own row", [&](MainIrv& w) { click_row(w, 1); }, "2"},
      {"Down in the grid", [](MainIrv& w) { QTest::keyClick(w.grid(), Qt::Key_Down); }, "3"},
      {"search",
       [](MainIrv& w) {
         w.search_field()->clear();
         QTest::keyClicks(w.search_field(), "1");
       },
       "1"},
      {"sort", [](MainIrv& w) { w.button(MainIrv::Button::sort)->click(); }, "2"},
      {"Usuń środek", [](MainIrv& w) { w.button(MainIrv::Button::delete_card)->click(); }, "2"},
      {"close box", [](MainIrv& w) { w.close(); }, ""},
      {"Koniec pracy", [](MainIrv& w) { w.button(MainIrv::Button::end)->click(); }, ""},
  };
  struct Register {
    MainIrvFixture f;
    std::uint32_t beta = 0;
    std::unique_ptr<MainIrv> w;
    Register() {
      f.st.has_status = "";  // "Usuń środek" refuses once asked: nothing is deleted here
      f.card(1, "Alfa");
      beta = f.card(2, "Beta");
      f.card(3, "Gamma");
      w = f.open();
      w->show();
      w->go_to_card(beta);
      w->start_correction();
    }
  };
  for (const Leaver& l : leavers) {
    SCOPED_TRACE(l.name);
    {
      Register untouched;
      l.act(*untouched.w);
      EXPECT_TRUE(untouched.f.prompts.questions().empty());
    }
    Register r;
    MainIrvFixture& f = r.f;
    MainIrv* w = r.w.get();
    test::type_text(w->field(MainIrv::Field::nazwa), QStringLiteral("Beta poprawiona"));
    f.prompts.answer({false});
    l.act(*w);
    ASSERT_EQ(f.prompts.questions().size(), 1u);
    const test::Shown q = f.prompts.questions().front();
    EXPECT_EQ(q.text, ui::kQuestionDropTyped);
    EXPECT_EQ(q.title, "Korekta danych");
    EXPECT_FALSE(q.default_yes);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->mode(), 'K');
    EXPECT_EQ(w->field(MainIrv::Field::nazwa)->text(), QStringLiteral("Beta poprawiona"));
    EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), "2");
    EXPECT_EQ(w->grid()->currentIndex().row(), 1);
    EXPECT_TRUE(w->grid()->selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(f.access.recno("BAZA"), r.beta);
    EXPECT_FALSE(f.end.ended());
    f.prompts.answer({true});
    l.act(*w);
    EXPECT_EQ(f.prompts.questions().size(), 2u);
    if (l.reached.empty()) {
      EXPECT_FALSE(w->isVisible() && !f.end.ended());
      EXPECT_FALSE(f.access.used("BAZA"));
      f.access.open_all();
      EXPECT_EQ(f.text("BAZA", r.beta, "nazwa"), "Beta");
      continue;
    }
    EXPECT_EQ(f.text("BAZA", r.beta, "nazwa"), "Beta");
    EXPECT_EQ(w->mode(), 'S');
    EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), l.reached);
  }
}

// What Korekta danych kept after "Nie" is saved as typed.
TEST(MainIrv, CorrectionKeptAfterARefusedClickIsSaved) {
  MainIrvFixture f;
  f.card(1, "Alfa");
  const auto beta = f.card(2, "Beta");
  auto w = f.open();
  w->show();
  w->go_to_card(beta);
  w->start_correction();
  test::type_text(w->field(MainIrv::Field::nazwa), QStringLiteral("Beta poprawiona"));
  f.prompts.answer({false});
  QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {},
                    w->grid()->visualRect(w->grid_model()->index(0, 1)).center());
  w->button(MainIrv::Button::save)->click();
  EXPECT_EQ(f.text("BAZA", beta, "nazwa"), "Beta poprawiona");
  EXPECT_EQ(f.text("BAZA", 1, "nazwa"), "Alfa");
  EXPECT_EQ(f.prompts.questions().size(), 1u);
}

// A card window with a January value unlocked and typed writes it before the register window's
// tables close, whether the window is closed by its close box, by "Koniec pracy" or by the end of
// work from the menu.
TEST(MainIrv, UnlockedValueOfAnOpenCardWindowIsWrittenBeforeTheTablesClose) {
  const std::function<void(MainIrv&)> closers[] = {
      [](MainIrv& w) { EXPECT_TRUE(w.close()); },
      [](MainIrv& w) { w.button(MainIrv::Button::end)->click(); },
      [](MainIrv& w) { EXPECT_TRUE(w.prepare_end()); },
  };
  for (std::size_t i = 0; i < std::size(closers); ++i) {
    SCOPED_TRACE(i);
    MainIrvFixture f;
    f.st.mm_miesiac = 1;
    f.st.has_status = "O";
    const auto card = f.card(1, "Serwer");
    auto w = f.open();
    w->show();
    QTest::keyClick(w->grid(), Qt::Key_Return);
    const auto windows = w->findChildren<OldSrt*>();
    ASSERT_EQ(windows.size(), 1);
    OldSrt* c = windows.front();
    QLineEdit* e = c->unlockable(reg::Unlockable::wartosc_bo);
    c->unlock(reg::Unlockable::wartosc_bo);
    ASSERT_FALSE(e->isReadOnly());
    test::type_text(e, QStringLiteral("1500,5"));
    closers[i](*w);
    EXPECT_FALSE(c->isVisible());
    if (!f.access.used("BAZA")) f.access.open_all();
    EXPECT_EQ(f.text("BAZA", card, "wartosc_bo"), "1500.50");
  }
}

TEST(MainIrv, SearchMovesTheGridAndInvoiceLink) {
  MainIrvFixture f;
  f.card(1, "Alfa");
  f.card(2, "Beta");
  const auto gamma = f.card(3, "Gamma");
  std::string chosen = (f.dir.path() / "faktura 1.pdf").string();
  std::string opened;
  auto w = f.open({.open_file = [&](const std::string& p) { opened = p; }, .choose_file = [&] { return chosen; }});
  QTest::keyClicks(w->search_field(), "gam");
  EXPECT_EQ(f.access.recno("BAZA"), gamma);
  EXPECT_EQ(w->grid()->currentIndex().row(), 2);

  // No file yet: the dialog's choice is stored; the file is missing, so the button stays grey.
  w->invoice_click();
  EXPECT_EQ(f.text("BAZA", gamma, "plik_zakup"), chosen);
  EXPECT_FALSE(w->panel().invoice_exists);
  w->invoice_click();
  EXPECT_EQ(f.prompts.last_message().text, "Nie znalazłem pliku: \"" + chosen + "\"");
  EXPECT_TRUE(opened.empty());
  {
    std::FILE* fp = std::fopen(chosen.c_str(), "w");
    std::fputs("x", fp);
    std::fclose(fp);
  }
  w->reload();
  EXPECT_TRUE(w->panel().invoice_exists);
  w->invoice_click();
  EXPECT_EQ(opened, chosen);
  f.prompts.answer({true});
  w->invoice_right_click();
  EXPECT_EQ(f.prompts.questions().back().text, "Usunąć link do pliku: \"" + chosen + "\"?");
  EXPECT_EQ(f.prompts.questions().back().title, "Jesteś pewien?");
  EXPECT_FALSE(f.prompts.questions().back().default_yes);  // Enter keeps the link
  EXPECT_EQ(f.text("BAZA", gamma, "plik_zakup"), "");
}

// The close box closes the register window only: the frame stays, the tables close with it.
TEST(MainIrv, CloseBoxClosesTheWindowButNotTheProgram) {
  MainIrvFixture f;
  f.card(1, "Alfa");
  auto w = f.open();
  f.st.main_obj = w.get();
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(f.end.ended());
  EXPECT_FALSE(f.access.used("BAZA"));
  EXPECT_EQ(f.st.main_obj, nullptr);
  EXPECT_TRUE(f.prompts.messages().empty());
}

// "Opcje" comes back to the same card, or to the first card after a year reset.
TEST(MainIrv, OptionsReturnToTheFirstCardAfterAYearReset) {
  MainIrvFixture f;
  f.card(1, "Alfa");
  const std::uint32_t second = f.card(2, "Beta");
  bool reset = false;
  auto w = f.open({.irv_opc = [&] { return reset; }});
  ASSERT_TRUE(w->button(MainIrv::Button::options)->isEnabled());
  for (bool r : {false, true}) {
    reset = r;
    w->go_to_card(second);
    ASSERT_EQ(text(w->value_label(MainIrv::Value::pozycja)), "2");
    QTest::mouseClick(w->button(MainIrv::Button::options), Qt::LeftButton);
    EXPECT_EQ(text(w->value_label(MainIrv::Value::pozycja)), r ? "1" : "2") << r;
    EXPECT_EQ(w->grid()->currentIndex().row(), r ? 0 : 1) << r;
  }
}

TEST(MainIrv, RightClickLendsOrReturnsAndThePanelShowsTheHolder) {
  MainIrvFixture f;
  f.card(1, "Biurko");
  f.card(2, "Laptop", {{"data_wyd", Date::ymd(2024, 3, 10)}, {"pracownik", 7}});
  std::vector<std::pair<int, std::string>> opened;
  auto w = f.open({.employee_name = [](int kod) { return kod == 7 ? std::string("Jan Kowalski") : std::string(); },
                   .dok_wyp = [&](int poz, const std::string& typ) { opened.emplace_back(poz, typ); }});
  w->show();
  EXPECT_FALSE(w->holder_label()->isVisible());
  w->lend_or_return(1);
  EXPECT_TRUE(w->holder_label()->isVisible());
  EXPECT_EQ(text(w->holder_label()), "Wydany 2024.03.10: 7 Jan Kowalski");
  w->lend_or_return(0);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], std::make_pair(2, std::string("Z")));
  EXPECT_EQ(opened[1], std::make_pair(1, std::string("W")));
}

TEST(MainIrv, EndOfWorkClosesTablesAndEndsTheProgram) {
  MainIrvFixture f;
  f.card(1, "Alfa");
  auto w = f.open();
  f.st.main_obj = w.get();
  QTest::mouseClick(w->button(MainIrv::Button::end), Qt::LeftButton);
  EXPECT_TRUE(f.end.ended());
  EXPECT_FALSE(f.access.used("BAZA"));
  EXPECT_EQ(f.st.main_obj, nullptr);
  EXPECT_TRUE(f.prompts.questions().empty());
}

// Tab reads the window as the eye does: the search, the grid, the panel and values, the lists with
// their buttons, then the column of buttons; so also with the history buttons enabled and in
// correction mode with the "?" buttons beside the codes. Esc does not close the register (the
// design gives it no Esc), and Enter on the grid opens the card.
TEST(MainIrv, TabFollowsTheReadingOrderEscKeepsTheWindowAndEnterOpensTheCard) {
  MainIrvFixture f;
  f.card(4, "Serwer");
  f.add("OBR", {{"pozycja", 4}, {"rodzaj", std::string("ZW")}, {"rok", 2024}, {"miesiac", 3}});
  int opened = 0;
  auto w = f.open({.old_srt = [&](int, std::uint32_t) { ++opened; }});
  w->show();
  EXPECT_TRUE(w->button(MainIrv::Button::delete_history)->isEnabled());
  EXPECT_TRUE(test::tab_order_follows_reading_order(w.get()));
  w->start_correction();
  ASSERT_EQ(w->mode(), 'K');
  EXPECT_TRUE(w->button(MainIrv::Button::krst_q)->isEnabled());
  EXPECT_TRUE(test::tab_order_follows_reading_order(w.get()));
  w->reload();
  EXPECT_TRUE(test::escape_is_refused(w.get(), w->grid()));
  test::press_key_in(w->grid(), Qt::Key_Return);
  EXPECT_EQ(opened, 1);
}

// The window opens at its size only as far as its screen has room: its frame stays inside the
// screen's free area (down to what its layout needs).
TEST(MainIrv, OpensWithinItsScreen) {
  MainIrvFixture f;
  f.card(1, "Alfa");
  auto w = f.open();
  w->show();
  QApplication::processEvents();
  const QRect area = ui::available_area(w.get());
  const QSize room = area.size() - ui::kFrameAllowance;
  EXPECT_LE(w->height(), std::max(room.height(), w->minimumSizeHint().height()));
  EXPECT_LE(w->width(), std::max(room.width(), w->minimumSizeHint().width()));
  EXPECT_GE(w->y(), area.top());
  EXPECT_GE(w->x(), area.left());
}

// On a laptop's 1366x768 screen the whole window shows, frame and all: every button, the values
// to "Pozostało", the lists with all their columns and rows of the card grid. A picture for a look.
TEST(MainIrv, Screenshot) {
  MainIrvFixture f;
  f.add("DZ", {{"kod", std::string("ADM")}, {"nazwa_1", std::string("Administracja")}});
  f.card(1, "Komputer Dell",
         {{"dzial", std::string("ADM")},
          {"numer", std::string("IT/001")},
          {"producent", std::string("Dell")},
          {"opis_1", std::string("Optiplex 7010")}});
  f.card(2, "Samochód Skoda", {{"krst", std::string("741-0000-00")}, {"do_dnia", Date::ymd(2024, 2, 1)}});
  f.card(3, "Biurko", {{"wart_pocz", Money()}, {"wart_pdum", Money()}});
  f.add("OBR", {{"pozycja", 1},
                {"rodzaj", std::string("PZ")},
                {"rok", 2024},
                {"miesiac", 1},
                {"data", Date::ymd(2024, 1, 5)},
                {"wart_pocz", Money::from_zl(1000)},
                {"wart_pdum", Money::from_zl(1000)}});
  f.add("ODP",
        {{"pozycja", 1}, {"rok", 2024}, {"miesiac", 2}, {"kwota", Money::from_zl(25)}, {"stawka", Decimal(3000, 2)}});
  // Years of history and write-offs, so that both lists scroll down and lose the width of their
  // scroll bar.
  for (int i = 0; i < 30; ++i) {
    f.add("OBR", {{"pozycja", 1},
                  {"rodzaj", std::string("ZW")},
                  {"rok", 2000 + i},
                  {"miesiac", 1},
                  {"data", Date::ymd(2000 + i, 1, 5)},
                  {"z_w", Money::from_zl(1000000)}});
    f.add("ODP", {{"pozycja", 1},
                  {"rok", 2000 + i},
                  {"miesiac", 2},
                  {"kwota", Money::from_zl(1000000)},
                  {"kwota_nk", Money::from_zl(1000000)},
                  {"stawka", Decimal(3000, 2)},
                  {"krst", std::string("491-0000-00")},
                  {"dzial", std::string("ADM")}});
  }
  auto w = f.open();
  // Laid out as it opens on a laptop's 1366x768 screen with a task bar of 40 pixels.
  const QRect laptop(0, 0, 1366, 728);
  w->fit_to(laptop);
  w->show();
  QApplication::processEvents();
  EXPECT_TRUE(laptop.contains(QRect(w->pos(), w->size() + ui::kFrameAllowance)))
      << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
  EXPECT_GE(w->height(), w->minimumSizeHint().height());
  for (int b = 0; b < static_cast<int>(MainIrv::Button::count); ++b) {
    const QPushButton* button = w->button(static_cast<MainIrv::Button>(b));
    EXPECT_TRUE(w->rect().contains(QRect(button->mapTo(w.get(), QPoint(0, 0)), button->size())))
        << button->text().toStdString();
  }
  // The panel below leaves the card grid rows enough to work in.
  EXPECT_GE(w->grid()->viewport()->height() / w->grid()->verticalHeader()->defaultSectionSize(), 7);
  for (const QTableView* g : {w->grid(), w->history_grid(), w->write_off_grid()}) test::expect_headers_fit(g);
  // The card's lists show all their columns at the opening size; the card grid scrolls.
  for (const QTableView* g : {w->history_grid(), w->write_off_grid()}) test::expect_headers_visible(g);
  const std::string out = std::string(IRV_BINARY_DIR) + "/main_irv.png";
  EXPECT_TRUE(w->grab().save(QString::fromStdString(out)));
}

// Enter and double-click open a card window of the current card, one more each time; the value
// change registered from the main window shows in its panel and history at once, and a card
// withdrawn by WZ no longer offers ZW and WZ.
TEST(MainIrv, CardWindowsAndDocumentsOfTheCurrentCard) {
  MainIrvFixture f;
  f.st.mm_miesiac = 3;
  f.st.mm_rok = 2024;
  f.st.mm_rok_rej = true;
  f.st.has_user = "ANNA";
  fix_period_dates(f.st);
  f.card(4, "Serwer");
  const report::PrintOptions pdf{f.dir.str() + "/pdf", false};
  MainIrvLinks links;
  links.dok_zw = [&](std::uint32_t r) {
    DocWindow d(f.access, f.st, f.prompts, f.clock, DocKind::zw, r, pdf);
    d.after(0)->setText("1500.00");
    d.basis()->setText("Rozbudowa");
    EXPECT_TRUE(d.register_document());
  };
  links.dok_wz = [&](std::uint32_t r) {
    DocWindow d(f.access, f.st, f.prompts, f.clock, DocKind::wz, r, pdf);
    d.basis()->setText("Sprzedaż");
    EXPECT_TRUE(d.register_document());
  };
  auto w = f.open(links);
  auto card_windows = [&] { return w->findChildren<OldSrt*>().size(); };
  QTest::keyClick(w->grid(), Qt::Key_Return);
  EXPECT_EQ(card_windows(), 1u);
  emit w->grid()->doubleClicked(w->grid_model()->index(0, 0));
  EXPECT_EQ(card_windows(), 2u);
  EXPECT_EQ(w->findChildren<OldSrt*>().front()->service().card().pozycja, 4);

  ASSERT_TRUE(w->button(MainIrv::Button::value_change)->isEnabled());
  EXPECT_TRUE(w->button(MainIrv::Button::value_change)->toolTip().isEmpty());
  w->button(MainIrv::Button::value_change)->click();
  EXPECT_EQ(text(w->value_label(MainIrv::Value::pozostalo)), "1 500,00 zł");
  ASSERT_GE(w->history_model()->rowCount(), 1);
  EXPECT_EQ(w->history_model()->row(0).cells.value(0).toStdString(), "ZW");
  EXPECT_EQ(text(w->value_total_label()), "Suma wart. 500,00 zł");

  w->button(MainIrv::Button::withdrawal)->click();
  EXPECT_EQ(w->history_model()->row(0).cells.value(0).toStdString(), "WZ");
  EXPECT_EQ(text(w->value_label(MainIrv::Value::podstawa3)), "Sprzedaż");
  EXPECT_EQ(text(w->value_label(MainIrv::Value::wycofano)), "2024.03.14");
  EXPECT_FALSE(w->button(MainIrv::Button::value_change)->isEnabled());
  EXPECT_FALSE(w->button(MainIrv::Button::withdrawal)->isEnabled());
}

// The register window on card 4 while a card window of card 2 has been activated since (which puts
// BAZA on card 2): every action of the register window works on, or comes back to, card 4, the card
// its list and panel show.
TEST(MainIrv, ActionsWorkOnTheShownCardWhileACardWindowMovedBaza) {
  struct Case {
    const char* what;
    std::function<void(MainIrv&, OldSrt&, test::ScriptedPrompts&)> act;
    std::size_t documents_opened = 0;
  };
  std::vector<std::uint32_t> documents;  // the records ZW and WZ were opened on
  const auto click = [](MainIrv::Button b) {
    return [b](MainIrv& w, OldSrt&, test::ScriptedPrompts&) { QTest::mouseClick(w.button(b), Qt::LeftButton); };
  };
  const Case cases[] = {
      {"ZW", click(MainIrv::Button::value_change), 1},
      {"WZ", click(MainIrv::Button::withdrawal), 1},
      {"<<<>>>", click(MainIrv::Button::sort)},
      {"nagłówek Nazwa", [](MainIrv& w, OldSrt&, test::ScriptedPrompts&) { w.sort_by_header(1); }},
      {"Nowy środek trwały", click(MainIrv::Button::new_card)},
      {"Przydziały organizacyjne", click(MainIrv::Button::departments)},
      {"Stawki amortyzacji", click(MainIrv::Button::rates)},
      {"Opcje", click(MainIrv::Button::options)},
      {"Usuń dok.z historii",
       [](MainIrv& w, OldSrt&, test::ScriptedPrompts& p) {
         p.answer({true});
         QTest::mouseClick(w.button(MainIrv::Button::delete_history), Qt::LeftButton);
       }},
      {"Korekta BO w oknie karty",
       [](MainIrv&, OldSrt& card, test::ScriptedPrompts&) {
         test::when_modal<DocWindow>([](DocWindow& d) {
           EXPECT_EQ(d.form().shown.pozycja, 2);
           d.reject();
         });
         QTest::mouseClick(card.bo_button(), Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainIrvFixture f;
    // Card 2 is fully written off, so that its card window offers "Korekta BO".
    const std::uint32_t two = f.card(2, "Drukarka", {{"wart_pocz", Money()}, {"wart_pdum", Money()}});
    const std::uint32_t four = f.card(4, "Serwer");
    f.add("OBR", {{"pozycja", 4}, {"rodzaj", std::string("ZW")}, {"rok", 2024}, {"miesiac", 3}});
    f.add("OBR", {{"pozycja", 2}, {"rodzaj", std::string("ZW")}, {"rok", 2024}, {"miesiac", 3}});
    documents.clear();
    MainIrvLinks links;
    links.dok_zw = [&](std::uint32_t r) { documents.push_back(r); };
    links.dok_wz = [&](std::uint32_t r) { documents.push_back(r); };
    links.new_srt = [] {};
    links.irv_opc = [] { return false; };
    links.krst_dict = [](const std::string&) { return std::string(); };
    links.dzial_dict = [](const std::string&) { return std::string(); };
    auto w = f.open(links);
    w->show();
    w->go_to_card(two);
    w->open_card();
    const QList<OldSrt*> opened = w->findChildren<OldSrt*>();
    ASSERT_EQ(opened.size(), 1);
    OldSrt& card = *opened.front();
    w->go_to_card(four);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&card, &activate);
    ASSERT_EQ(f.access.recno("BAZA"), two);
    QApplication::sendEvent(w.get(), &activate);

    c.act(*w, card, f.prompts);
    EXPECT_EQ(w->panel().card.pozycja, 4);
    EXPECT_EQ(w->panel().rekord, four);
    EXPECT_EQ(w->grid_model()->recno_at(w->grid()->currentIndex().row()), four);
    EXPECT_EQ(documents.size(), c.documents_opened);
    for (std::uint32_t r : documents) EXPECT_EQ(r, four);
  }
}

}  // namespace
}  // namespace irv
