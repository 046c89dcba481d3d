// The classification and department dictionaries over a small register: the saves of both
// modes, names stored plain and upper case, the selection mode's clean-up and result, deleting by
// right-click with its question, and the card to return to.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "register/krst_dict.h"
#include "register/ui/get_dzi.h"
#include "register/ui/get_krst.h"
#include "register/ui/rows_model.h"
#include "register_fixture.h"
#include "support/qt/typing.h"

namespace irv {
namespace {

using test::RegisterFixture;
using test::type_text;

int row_of(RowsModel* m, const QString& first_cell) {
  for (int i = 0; i < m->rowCount(); ++i) {
    if (m->row(i).cells.value(0) == first_cell) return i;
  }
  return -1;
}

std::uint32_t krst_record(RegisterFixture& f, const std::string& code) {
  (void)f.access.set_order(1, "KRST");
  return f.access.seek_bytes(reg::padded_key(code, 11), "KRST") ? f.access.recno("KRST") : 0;
}

TEST(PlainUpper, PolishLettersBecomePlainAndUpperCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zespoły komputerowe", "ZESPOLY KOMPUTEROWE"},
      {"księgowość", "KSIEGOWOSC"},
      {"ŻÓŁĆ gęślą jaźń", "ZOLC GESLA JAZN"},
      {"", ""},
      {"abc 123-X", "ABC 123-X"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reg::plain_upper(in), out) << in;
}

TEST(GetKrst, BrowseGridShowsTheSeededClassesAndTheModelIsSound) {
  RegisterFixture f;
  GetKrst w(f.access, f.st, f.prompts, "");
  QAbstractItemModelTester tester(w.grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Klasyfikacja rodzajowa środków trwałych"));
  EXPECT_FALSE(w.ok_button()->isVisibleTo(&w));
  ASSERT_EQ(w.grid_model()->rowCount(), 4);
  EXPECT_EQ(w.grid_model()->row(1).cells.value(0), QStringLiteral("491-0000-00"));
  EXPECT_EQ(w.grid_model()->row(1).cells.value(1), QStringLiteral("30.00"));
  EXPECT_EQ(w.mode(), 'S');
  EXPECT_TRUE(w.code_field()->isReadOnly());
  EXPECT_FALSE(w.save_button()->isEnabled());
  EXPECT_TRUE(w.new_button()->isEnabled());
  // The name header switches to the name order.
  w.sort_by_header(2);
  EXPECT_EQ(w.grid_model()->row(0).cells.value(2), QStringLiteral("Obiekty inżynierii lądowej"));
  w.sort_by_header(1);  // another header does nothing
  EXPECT_EQ(f.access.order("KRST"), 2);
}

TEST(GetKrst, SavesStorePlainUpperNamesUpdateByCodeAndCorrectionWithNewCodeAdds) {
  RegisterFixture f;
  GetKrst w(f.access, f.st, f.prompts, "");
  // A new entry.
  w.new_button()->click();
  EXPECT_EQ(w.mode(), 'N');
  EXPECT_TRUE(w.code_field()->text().remove('-').trimmed().isEmpty());
  EXPECT_EQ(w.rate_field()->text(), QStringLiteral("0.00"));
  type_text(w.code_field(), QStringLiteral("801000000"));
  type_text(w.name_field(), QStringLiteral("Zespoły komputerowe"));
  type_text(w.rate_field(), QStringLiteral("12,5"));
  type_text(w.account_field(0), QStringLiteral("071abcd12345x"));
  const std::string typed_code = w.code_field()->text().toStdString();
  w.save_button()->click();
  EXPECT_EQ(w.mode(), 'S');
  EXPECT_EQ(typed_code, "801-0000-00");
  std::uint32_t r = krst_record(f, "801-0000-00");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(f.text("KRST", r, "nazwa"), "ZESPOLY KOMPUTEROWE");
  EXPECT_EQ(f.text("KRST", r, "stawka"), "12.50");
  EXPECT_EQ(f.text("KRST", r, "konto"), "071-ABCD-12345X");
  EXPECT_EQ(f.access.reccount("KRST"), 5u);

  // "Nowy wpis" with an existing code overwrites that entry.
  w.new_button()->click();
  type_text(w.code_field(), QStringLiteral("491000000"));
  type_text(w.name_field(), QStringLiteral("Komputery"));
  type_text(w.rate_field(), QStringLiteral("25"));
  w.save_button()->click();
  EXPECT_EQ(f.access.reccount("KRST"), 5u);
  r = krst_record(f, "491-0000-00");
  EXPECT_EQ(f.text("KRST", r, "nazwa"), "KOMPUTERY");
  EXPECT_EQ(f.text("KRST", r, "stawka"), "25.00");

  // "Korekta danych" of 491-0000-00 to 491-0000-01 leaves the old one and adds the new.
  w.grid()->setCurrentIndex(w.grid_model()->index(row_of(w.grid_model(), QStringLiteral("491-0000-00")), 0));
  EXPECT_EQ(w.name_field()->text(), QStringLiteral("KOMPUTERY"));
  w.correct_button()->click();
  EXPECT_EQ(w.mode(), 'K');
  EXPECT_EQ(w.name_field()->text(), QStringLiteral("KOMPUTERY"));  // not emptied
  type_text(w.code_field(), QStringLiteral("491000001"));
  w.save_button()->click();
  EXPECT_EQ(f.access.reccount("KRST"), 6u);
  EXPECT_EQ(f.text("KRST", krst_record(f, "491-0000-00"), "nazwa"), "KOMPUTERY");
  EXPECT_EQ(f.text("KRST", krst_record(f, "491-0000-01"), "stawka"), "25.00");
  // A shorter code does not find a longer one by its beginning.
  EXPECT_EQ(krst_record(f, "491-0000-0"), 0u);
}

TEST(GetKrst, RightClickDeletesOnlyAfterYes) {
  RegisterFixture f;
  GetKrst w(f.access, f.st, f.prompts, "");
  const int row = row_of(w.grid_model(), QStringLiteral("741-0000-00"));
  f.prompts.answer({false, true});
  w.delete_row(row);
  ASSERT_EQ(f.prompts.questions().size(), 1u);
  EXPECT_EQ(f.prompts.questions()[0].text, "Czy rzeczywiście usunąć ten rekord?");
  EXPECT_EQ(f.prompts.questions()[0].title, "Kod: 741-0000-00");
  EXPECT_EQ(w.grid_model()->rowCount(), 4);
  w.delete_row(row);
  EXPECT_EQ(w.grid_model()->rowCount(), 3);
  EXPECT_EQ(row_of(w.grid_model(), QStringLiteral("741-0000-00")), -1);
}

TEST(GetKrst, SelectionModeDropsAnEmptyHeadOrdersByNameAndAnswersTheChoice) {
  RegisterFixture f;
  f.add("KRST", {{"krst", std::string("")}, {"nazwa", std::string("AAA PUSTY")}});
  {
    GetKrst w(f.access, f.st, f.prompts, "G");
    EXPECT_TRUE(w.ok_button()->isVisibleTo(&w));
    ASSERT_EQ(w.grid_model()->rowCount(), 4);
    EXPECT_EQ(w.grid_model()->row(0).cells.value(0), QStringLiteral("291-0000-00"));  // "Obiekty..." first
    EXPECT_EQ(f.access.order("KRST"), 2);
    w.grid()->setCurrentIndex(w.grid_model()->index(2, 0));
    const QString chosen = w.grid_model()->row(2).cells.value(0);
    w.ok_button()->click();
    EXPECT_EQ(f.st.glob_dz, chosen.toStdString());
    EXPECT_EQ(w.result(), chosen.toStdString());
  }
  // Closed by Esc: empty.
  f.st.glob_dz = "xxx";
  GetKrst w(f.access, f.st, f.prompts, "G");
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(f.st.glob_dz, "");
  // Enter on the grid chooses as well.
  GetKrst w2(f.access, f.st, f.prompts, "G");
  w2.show();
  QTest::keyClick(w2.grid(), Qt::Key_Return);
  EXPECT_EQ(f.st.glob_dz, w2.grid_model()->row(0).cells.value(0).toStdString());
}

TEST(GetKrst, CardListOfTheClassAndTheCardToReturnTo) {
  RegisterFixture f;
  const auto c5 = f.add_card({{"pozycja", 5}, {"nazwa", std::string("Laptop")}, {"krst", std::string("491-0000-00")}});
  const auto c3 = f.add_card({{"pozycja", 3}, {"nazwa", std::string("Serwer")}, {"krst", std::string("491-0000-00")},
                              {"numer", std::string("A1")}});
  f.add_card({{"pozycja", 4}, {"nazwa", std::string("Auto")}, {"krst", std::string("741-0000-00")}});
  f.add_card({{"pozycja", 6}, {"nazwa", std::string("Prefiks")}, {"krst", std::string("491-0000-0")}});
  (void)f.access.set_order(4, "BAZA");
  ASSERT_TRUE(f.access.go(c5, "BAZA"));
  GetKrst w(f.access, f.st, f.prompts, "");
  w.grid()->setCurrentIndex(w.grid_model()->index(row_of(w.grid_model(), QStringLiteral("491-0000-00")), 0));
  QAbstractItemModelTester tester(w.card_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(w.code_field()->text().toStdString(), "491-0000-00");
  EXPECT_EQ(reg::cards_with(f.access, 2, "krst", 11, "491-0000-00").size(), 2u);
  ASSERT_EQ(w.card_model()->rowCount(), 2);
  EXPECT_EQ(w.card_model()->row(0).cells.value(0), QStringLiteral("3"));
  EXPECT_EQ(w.card_model()->row(1).cells.value(0), QStringLiteral("5"));
  // Reading BAZA left its order and card alone.
  EXPECT_EQ(f.access.order("BAZA"), 4);
  EXPECT_EQ(f.access.recno("BAZA"), c5);
  // Picking card 3 on the second page and closing makes it current.
  w.pages()->setCurrentIndex(1);
  w.show();
  QTest::mouseClick(w.card_grid()->viewport(), Qt::LeftButton, {},
                    w.card_grid()->visualRect(w.card_model()->index(0, 1)).center());
  w.end_button()->click();
  EXPECT_EQ(f.access.recno("BAZA"), c3);
}

TEST(GetDzi, SavesKeepCreationDataShortNamesPlainAndSelectionAnswers) {
  RegisterFixture f;
  f.add("DZ", {{"kod", std::string("")}, {"nazwa", std::string("PUSTY")}});
  {
    GetDzi w(f.access, f.st, f.prompts, f.clock, "");
    QAbstractItemModelTester tester(w.grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Działy / Komórki"));
    w.new_button()->click();
    EXPECT_EQ(w.mode(), 'N');
    type_text(w.code_field(), QStringLiteral("ks"));
    type_text(w.short_name_field(), QStringLiteral("księgowość"));
    type_text(w.name_line(0), QStringLiteral("Dział"));
    type_text(w.name_line(1), QStringLiteral("księgowości"));
    w.save_button()->click();
    ASSERT_EQ(f.access.reccount("DZ"), 2u);
    EXPECT_EQ(f.text("DZ", 2, "kod"), "KS");
    EXPECT_EQ(f.text("DZ", 2, "nazwa"), "KSIEGOWOSC");
    EXPECT_EQ(f.text("DZ", 2, "nazwa_2"), "księgowości");
    EXPECT_EQ(f.text("DZ", 2, "user_rej"), "demo");
    EXPECT_EQ(f.text("DZ", 2, "data_rej"), "2024.03.14");
    const int r = row_of(w.grid_model(), QStringLiteral("KS"));
    ASSERT_GE(r, 0);
    EXPECT_EQ(w.grid_model()->row(r).cells.value(2), QStringLiteral("Dział księgowości"));

    // "Nowy dział" with the existing code updates it and keeps its creation data.
    f.st.has_user = "ANIA";
    f.clock.advance_seconds(86400);
    w.new_button()->click();
    type_text(w.code_field(), QStringLiteral("KS"));
    type_text(w.short_name_field(), QStringLiteral("Kadry"));
    w.save_button()->click();
    EXPECT_EQ(f.access.reccount("DZ"), 2u);
    EXPECT_EQ(f.text("DZ", 2, "nazwa"), "KADRY");
    EXPECT_EQ(f.text("DZ", 2, "user_rej"), "demo");
    EXPECT_EQ(f.text("DZ", 2, "data_rej"), "2024.03.14");
    EXPECT_EQ(f.text("DZ", 2, "user_upd"), "ANIA");
    EXPECT_EQ(f.text("DZ", 2, "nazwa_1"), "");  // emptied by "Nowy dział"
  }
  // Selection mode deletes the empty code at the head; Esc answers empty.
  f.st.glob_dz = "KS";
  GetDzi w(f.access, f.st, f.prompts, f.clock, "G");
  EXPECT_EQ(w.grid_model()->rowCount(), 1);
  EXPECT_EQ(f.access.order("DZ"), 2);
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(f.st.glob_dz, "");
  GetDzi w2(f.access, f.st, f.prompts, f.clock, "G");
  w2.ok_button()->click();
  EXPECT_EQ(f.st.glob_dz, "KS");
}

TEST(GetDzi, DeleteAsksWithTheShortNameAndCardsOfTheDepartmentAreListed) {
  RegisterFixture f;
  f.add("DZ", {{"kod", std::string("ADM")}, {"nazwa", std::string("ADMINISTRACJA")}});
  const auto c = f.add_card({{"pozycja", 2}, {"nazwa", std::string("Biurko")}, {"dzial", std::string("ADM")}});
  f.add_card({{"pozycja", 3}, {"nazwa", std::string("Inne")}, {"dzial", std::string("ADMX")}});
  GetDzi w(f.access, f.st, f.prompts, f.clock, "");
  ASSERT_EQ(w.card_model()->rowCount(), 1);
  EXPECT_EQ(w.card_model()->id(0), c);
  f.prompts.answer({true});
  w.delete_row(0);
  EXPECT_EQ(f.prompts.questions().at(0).title, "Dział: ADMINISTRACJA");
  EXPECT_EQ(w.grid_model()->rowCount(), 0);
  EXPECT_EQ(f.text("BAZA", c, "dzial"), "ADM");  // the card keeps its code
}

}  // namespace
}  // namespace irv
