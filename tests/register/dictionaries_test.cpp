// The one dictionary window over both of its descriptions, the classification and the
// departments: one table of cases for what they share (opening in browse and selection mode,
// the choice and Esc, deleting by right-click with its question, the cards of a code and the card
// to return to), then what is each one's own: the seeded classes and their saves, and the
// departments' saves with their creation and update data.
#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "register/code_dict.h"
#include "register/ui/get_dict.h"
#include "register/ui/rows_model.h"
#include "register_fixture.h"
#include "support/qt/headers.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/typing.h"
#include "ui/help_key.h"

namespace irv {
namespace {

using test::RegisterFixture;
using test::type_text;

// Scans the grid's model from the top for a row whose first cell, the code, equals the text, and
// gives -1 when no row has it. The number holds only until the grid is sorted or reloaded, so the
// tests look it up again after each save. An empty QString finds an entry without a code.
int row_of(RowsModel* m, const QString& first_cell) {
  for (int i = 0; i < m->rowCount(); ++i) {
    if (m->row(i).cells.value(0) == first_cell) return i;
  }
  return -1;
}

// Looks the code up in the register itself, past the window, and gives the record number or 0. The
// key is padded to 11, the length of a full code such as "801-0000-00", so only a whole code
// matches. It leaves KRST in order 1 and on the record it found.
std::uint32_t krst_record(RegisterFixture& f, const std::string& code) {
  (void)f.access.set_order(1, "KRST");
  return f.access.seek_bytes(reg::padded_key(code, 11), "KRST") ? f.access.recno("KRST") : 0;
}

TEST(PlainUpper, PolishLettersBecomePlainAndUpperCase) {
  // The third row holds all nine Polish letters with marks, four as capitals and five as small
  // letters. The last two show that empty text stays empty and that digits, blanks and hyphens
  // pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Zespoły komputerowe", "ZESPOLY KOMPUTEROWE"},
      {"księgowość", "KSIEGOWOSC"},
      {"ŻÓŁĆ gęślą jaźń", "ZOLC GESLA JAZN"},
      {"", ""},
      {"abc 123-X", "ABC 123-X"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reg::plain_upper(in), out) << in;
}

// Each dictionary with two entries of its own: `code_a` named "ZZZETA" (last by name), `code_b`
// named "AAALFA" (first by name, before the seeded classes too).
struct DictCase {
  // Points at the window's own shared description, so a test can also tell the two dictionaries
  // apart by comparing addresses.
  const DictWindowDesc* desc;
  const char* title;
  const char* code_a;
  const char* code_b;
  // The two windows word this differently: the classification names the entry by its code, the
  // departments by the entry's name.
  const char* delete_title_a;  // the delete question's title on code_a's row
  int other_column;            // a header that sorts nothing
};

// Codes and names run in opposite directions in both rows: 01 before 02 and QQA before QQB by
// code, but "AAALFA" of code_b before "ZZZETA" of code_a by name. The first row of the grid
// therefore tells which order is in use.
const DictCase kCases[] = {
    {&kKrstWindow, "Klasyfikacja rodzajowa środków trwałych", "999-0000-01", "999-0000-02", "Kod: 999-0000-01", 1},
    {&kDzialyWindow, "Działy / Komórki", "QQA", "QQB", "Dział: ZZZETA", 2},
};

// Adds both entries while it is built, so they are in the register before a test opens a window on
// it. It keeps only a reference to the case, which must outlive it; the static kCases table does.
struct DictFixture : RegisterFixture {
  explicit DictFixture(const DictCase& dc) : c(dc) {
    a = add(alias(), {{code_field(), std::string(c.code_a)}, {"nazwa", std::string("ZZZETA")}});
    b = add(alias(), {{code_field(), std::string(c.code_b)}, {"nazwa", std::string("AAALFA")}});
  }
  const char* alias() const { return c.desc->dict->alias; }
  const char* code_field() const { return c.desc->dict->code_field; }
  const DictCase& c;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
};

TEST(GetDict, BrowseModeShowsTheEntriesReadOnlyAndHeadersSortByCodeOrName) {
  for (const DictCase& c : kCases) {
    SCOPED_TRACE(c.title);
    DictFixture f(c);
    // The last argument picks the mode: "" browses, "G" lets the user choose an entry. The window
    // works on the fixture's register, state and clock, so it is declared after the fixture and
    // destroyed before it.
    GetDict w(*c.desc, f.access, f.st, f.prompts, f.clock, "");
    // Watches the model through every later sort and reload, and aborts the run at the first
    // broken rule of Qt's model interface.
    QAbstractItemModelTester tester(w.grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(ui::help_anchor_for(&w), QString::fromLatin1(c.desc->help_section));
    EXPECT_TRUE(ui::help_anchors().contains(QString::fromLatin1(c.desc->help_section)));
    EXPECT_FALSE(w.selection());
    // The window is not shown yet, so isVisible() would be false for any button. isVisibleTo()
    // tells whether the button would appear once the window does.
    EXPECT_FALSE(w.ok_button()->isVisibleTo(&w));
    EXPECT_EQ(w.mode(), 'S');
    EXPECT_TRUE(w.code_field()->isReadOnly());
    for (std::size_t i = 0; i < c.desc->fields.size(); ++i) EXPECT_TRUE(w.field(i)->isReadOnly()) << i;
    EXPECT_FALSE(w.save_button()->isEnabled());
    EXPECT_TRUE(w.new_button()->isEnabled());
    EXPECT_TRUE(w.correct_button()->isEnabled());
    // The caption may carry an & that marks its shortcut letter; text() returns a copy, so
    // removing it leaves the button as it is.
    EXPECT_EQ(w.new_button()->text().remove('&'), QString::fromUtf8(c.desc->new_caption));
    test::expect_headers_fit(w.grid());
    test::expect_headers_fit(w.card_grid());
    w.show();
    test::expect_headers_visible(w.grid());

    w.sort_by_header(c.desc->name_column);
    EXPECT_EQ(f.access.order(f.alias()), c.desc->dict->name_tag);
    EXPECT_EQ(w.grid_model()->row(0).cells.value(0), QString::fromLatin1(c.code_b));
    w.sort_by_header(c.other_column);  // another header does nothing
    EXPECT_EQ(f.access.order(f.alias()), c.desc->dict->name_tag);
    w.sort_by_header(c.desc->code_column);
    EXPECT_EQ(f.access.order(f.alias()), c.desc->dict->code_tag);

    // Enter on the grid closes the window in browse mode too, answering nothing.
    f.st.glob_dz = "xxx";
    w.show();
    // The answer was set to "xxx" beforehand, so finding it empty below proves that closing the
    // window cleared it, not that it was empty all along.
    QTest::keyClick(w.grid(), Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(f.st.glob_dz, "");
  }
}

TEST(GetDict, SelectionModeDropsAnEmptyHeadOrdersByNameAndAnswersTheChoice) {
  for (const DictCase& c : kCases) {
    SCOPED_TRACE(c.title);
    DictFixture f(c);
    // Has to be added before the window opens, because opening for a choice is what removes the
    // entry without a code.
    f.add(f.alias(), {{f.code_field(), std::string("")}, {"nazwa", std::string("PUSTY")}});
    const std::uint32_t entries = f.access.reccount(f.alias());
    {
      GetDict w(*c.desc, f.access, f.st, f.prompts, f.clock, "G");
      EXPECT_TRUE(w.ok_button()->isVisibleTo(&w));
      // The count was taken with the empty entry still in. For the classification that is 4 seeded
      // classes, 2 of the fixture and the empty one, 7 in all, so 6 rows remain.
      EXPECT_EQ(w.grid_model()->rowCount(), static_cast<int>(entries) - 1);
      EXPECT_EQ(row_of(w.grid_model(), QString()), -1);
      EXPECT_EQ(f.access.order(f.alias()), c.desc->dict->name_tag);
      EXPECT_EQ(w.grid_model()->row(0).cells.value(0), QString::fromLatin1(c.code_b));  // "AAALFA" first
      // Picks the entry named "ZZZETA", which is not the first row, so the answer must come from
      // the current row and not from a default.
      w.grid()->setCurrentIndex(w.grid_model()->index(row_of(w.grid_model(), QString::fromLatin1(c.code_a)), 0));
      w.ok_button()->click();
      EXPECT_EQ(f.st.glob_dz, c.code_a);
      EXPECT_EQ(w.result(), c.code_a);
    }
    // Closed by Esc: empty.
    f.st.glob_dz = "xxx";
    GetDict w(*c.desc, f.access, f.st, f.prompts, f.clock, "G");
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(f.st.glob_dz, "");
    // Enter on the grid chooses as well.
    GetDict w2(*c.desc, f.access, f.st, f.prompts, f.clock, "G");
    w2.show();
    // No row was picked here, so Enter answers with the first one in name order, the code of
    // "AAALFA".
    QTest::keyClick(w2.grid(), Qt::Key_Return);
    EXPECT_EQ(f.st.glob_dz, w2.grid_model()->row(0).cells.value(0).toStdString());
    EXPECT_EQ(f.st.glob_dz, c.code_b);
  }
}

TEST(GetDict, RightClickDeletesOnlyAfterYesAndCardsKeepTheCode) {
  for (const DictCase& c : kCases) {
    SCOPED_TRACE(c.title);
    DictFixture f(c);
    const auto card = f.add_card({{"pozycja", 2}, {c.desc->dict->card_field, std::string(c.code_a)}});
    GetDict w(*c.desc, f.access, f.st, f.prompts, f.clock, "");
    const int rows = w.grid_model()->rowCount();
    const int row = row_of(w.grid_model(), QString::fromLatin1(c.code_a));
    ASSERT_GE(row, 0);
    // The answers are used up in order: the first delete is refused, the second agreed to.
    f.prompts.answer({false, true});
    w.delete_row(row);
    ASSERT_EQ(f.prompts.questions().size(), 1u);
    EXPECT_EQ(f.prompts.questions()[0].text, "Czy rzeczywiście usunąć ten rekord?");
    EXPECT_EQ(f.prompts.questions()[0].title, c.delete_title_a);
    EXPECT_FALSE(f.prompts.questions()[0].default_yes);  // Enter keeps the entry
    EXPECT_EQ(w.grid_model()->rowCount(), rows);
    // The same row number still fits, since the refused delete left the rows as they were.
    w.delete_row(row);
    EXPECT_EQ(w.grid_model()->rowCount(), rows - 1);
    EXPECT_EQ(row_of(w.grid_model(), QString::fromLatin1(c.code_a)), -1);
    EXPECT_EQ(f.text("BAZA", card, c.desc->dict->card_field), c.code_a);  // the card keeps its code
  }
}

TEST(GetDict, CardListOfTheCodeAndTheCardToReturnTo) {
  for (const DictCase& c : kCases) {
    SCOPED_TRACE(c.title);
    DictFixture f(c);
    const char* field = c.desc->dict->card_field;
    // The code without its last character, "999-0000-0" or "QQ". The card that gets it must stay
    // off the list, which shows that cards are matched by the whole code and not by its beginning.
    const std::string prefix = std::string(c.code_a).substr(0, std::string(c.code_a).size() - 1);
    // Card 5 is added before card 3, so the list showing 3 and then 5 proves that it goes by
    // position and not by the order of adding.
    const auto c5 = f.add_card({{"pozycja", 5}, {"nazwa", std::string("Laptop")}, {field, std::string(c.code_a)}});
    const auto c3 = f.add_card({{"pozycja", 3},
                                {"nazwa", std::string("Serwer")},
                                {field, std::string(c.code_a)},
                                {"numer", std::string("A1")}});
    f.add_card({{"pozycja", 4}, {"nazwa", std::string("Auto")}, {field, std::string(c.code_b)}});
    f.add_card({{"pozycja", 6}, {"nazwa", std::string("Prefiks")}, {field, prefix}});
    (void)f.access.set_order(4, "BAZA");
    // Puts the register of cards on card 5 in order 4 before the window opens, a known place to
    // compare with after the window has read the cards for its list.
    ASSERT_TRUE(f.access.go(c5, "BAZA"));
    GetDict w(*c.desc, f.access, f.st, f.prompts, f.clock, "");
    w.grid()->setCurrentIndex(w.grid_model()->index(row_of(w.grid_model(), QString::fromLatin1(c.code_a)), 0));
    QAbstractItemModelTester tester(w.card_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w.code_field()->text().trimmed().toStdString(), c.code_a);
    EXPECT_EQ(reg::cards_with(f.access, c.desc->dict->card_tag, field, c.desc->dict->code_width, c.code_a).size(), 2u);
    ASSERT_EQ(w.card_model()->rowCount(), 2);
    EXPECT_EQ(w.card_model()->row(0).cells.value(0), QStringLiteral("3"));
    EXPECT_EQ(w.card_model()->row(1).cells.value(0), QStringLiteral("5"));
    // The model's id is the record number in BAZA, not the position shown in the first cell.
    EXPECT_EQ(w.card_model()->id(0), c3);
    // Reading BAZA left its order and card alone.
    EXPECT_EQ(f.access.order("BAZA"), 4);
    EXPECT_EQ(f.access.recno("BAZA"), c5);
    // Picking card 3 on the second page and closing makes it current.
    w.pages()->setCurrentIndex(1);
    w.show();
    // The click needs a real place on the screen, so the page with the cards must be in front and
    // the window shown before visualRect() is asked for the cell.
    QTest::mouseClick(w.card_grid()->viewport(), Qt::LeftButton, {},
                      w.card_grid()->visualRect(w.card_model()->index(0, 1)).center());
    w.end_button()->click();
    EXPECT_EQ(f.access.recno("BAZA"), c3);
  }
}

// Tab reads the grid, the fields above the pages, the page's fields and its buttons, then
// "Koniec pracy", in display and in edit mode; in edit mode Enter in a field moves on and saves
// nothing, Enter on "Zapisz" saves; Esc closes from a field as from the grid.
TEST(GetDict, TabFollowsTheReadingOrderEnterMovesOnAndEscCloses) {
  for (const DictCase& c : kCases) {
    SCOPED_TRACE(c.title);
    DictFixture f(c);
    GetDict w(*c.desc, f.access, f.st, f.prompts, f.clock, "G");
    w.show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
    w.new_button()->click();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
    EXPECT_EQ(w.focusWidget(), w.code_field());
    const std::uint32_t entries = f.access.reccount(f.alias());
    // The code must be new in either dictionary, because saving an existing one would update that
    // entry and the count below would not grow by one.
    type_text(w.code_field(), c.desc == &kKrstWindow ? QStringLiteral("555000001") : QStringLiteral("nowy"));
    const std::vector<QWidget*> tab = test::tab_order(&w);
    const auto at = std::find(tab.begin(), tab.end(), w.code_field());
    ASSERT_NE(at, tab.end());
    // Enter must land on the widget that follows the code field in the Tab order, with the window
    // still in 'N' and the number of entries unchanged.
    EXPECT_EQ(test::press_key_in(w.code_field(), Qt::Key_Return), *(at + 1));
    EXPECT_EQ(w.mode(), 'N');
    EXPECT_EQ(f.access.reccount(f.alias()), entries);
    EXPECT_TRUE(test::enter_clicks(w.save_button(), w.save_button()));
    EXPECT_EQ(w.mode(), 'S');
    EXPECT_EQ(f.access.reccount(f.alias()), entries + 1);
    EXPECT_TRUE(w.isVisible());
    w.new_button()->click();
    EXPECT_TRUE(test::escape_closes(&w, w.code_field()));
    // Qualified because GetDict has a result() of its own, which returns the chosen code and hides
    // the dialog's accepted or rejected result.
    EXPECT_EQ(w.QDialog::result(), QDialog::Rejected);
    EXPECT_EQ(f.st.glob_dz, "");
  }
}

TEST(GetKrst, SeededClassesAndTheNameOrder) {
  RegisterFixture f;
  GetDict w(kKrstWindow, f.access, f.st, f.prompts, f.clock, "");
  ASSERT_EQ(w.grid_model()->rowCount(), 4);
  EXPECT_EQ(w.grid_model()->row(1).cells.value(0), QStringLiteral("491-0000-00"));
  EXPECT_EQ(w.grid_model()->row(1).cells.value(1), QStringLiteral("30,00"));
  // The name header switches to the name order.
  w.sort_by_header(2);
  // Seeded names keep their Polish letters and small letters; names become plain and upper case
  // when they are saved through the window.
  EXPECT_EQ(w.grid_model()->row(0).cells.value(2), QStringLiteral("Obiekty inżynierii lądowej"));
  w.sort_by_header(1);  // another header does nothing
  EXPECT_EQ(f.access.order("KRST"), 2);
}

TEST(GetKrst, SavesStorePlainUpperNamesUpdateByCodeAndCorrectionWithNewCodeAdds) {
  RegisterFixture f;
  GetDict w(kKrstWindow, f.access, f.st, f.prompts, f.clock, "");
  // A new entry.
  w.new_button()->click();
  EXPECT_EQ(w.mode(), 'N');
  // The empty code field still shows the hyphens of its pattern, so they are removed before the
  // check.
  EXPECT_TRUE(w.code_field()->text().remove('-').trimmed().isEmpty());
  EXPECT_EQ(w.field(KrstField::stawka)->text(), QStringLiteral("0,00"));
  EXPECT_EQ(w.field(KrstField::wskaznik)->text(), QStringLiteral("0,00"));
  type_text(w.code_field(), QStringLiteral("801000000"));
  type_text(w.field(KrstField::nazwa), QStringLiteral("Zespoły komputerowe"));
  type_text(w.field(KrstField::stawka), QStringLiteral("12,5"));
  type_text(w.field(KrstField::wskaznik), QStringLiteral("1,25"));
  // The field sets the hyphens and capitals itself: 13 typed characters become "071-ABCD-12345X",
  // in groups of 3, 4 and 6.
  type_text(w.field(KrstField::konto), QStringLiteral("071abcd12345x"));
  type_text(w.field(KrstField::konto_nk), QStringLiteral("402abcd000001"));
  const std::string typed_code = w.code_field()->text().toStdString();
  w.save_button()->click();
  EXPECT_EQ(w.mode(), 'S');
  EXPECT_EQ(typed_code, "801-0000-00");
  std::uint32_t r = krst_record(f, "801-0000-00");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(f.text("KRST", r, "nazwa"), "ZESPOLY KOMPUTEROWE");
  EXPECT_EQ(f.text("KRST", r, "stawka"), "12.50");
  // Three decimals are stored where the rate has two: "1,25" becomes "1.250" here and is shown as
  // "1,25" again.
  EXPECT_EQ(f.text("KRST", r, "wskaznik"), "1.250");
  EXPECT_EQ(f.text("KRST", r, "konto"), "071-ABCD-12345X");
  // The account left blank stays empty, though the ones stored beside it are filled, so the three
  // fields are not mixed up.
  EXPECT_EQ(f.text("KRST", r, "konto_k"), "");
  EXPECT_EQ(f.text("KRST", r, "konto_nk"), "402-ABCD-000001");
  EXPECT_EQ(f.access.reccount("KRST"), 5u);
  // The page shows what was stored.
  EXPECT_EQ(w.field(KrstField::nazwa)->text(), QStringLiteral("ZESPOLY KOMPUTEROWE"));
  EXPECT_EQ(w.field(KrstField::wskaznik)->text(), QStringLiteral("1,25"));

  // "Nowy wpis" with an existing code overwrites that entry.
  w.new_button()->click();
  type_text(w.code_field(), QStringLiteral("491000000"));
  type_text(w.field(KrstField::nazwa), QStringLiteral("Komputery"));
  type_text(w.field(KrstField::stawka), QStringLiteral("25"));
  w.save_button()->click();
  EXPECT_EQ(f.access.reccount("KRST"), 5u);
  r = krst_record(f, "491-0000-00");
  EXPECT_EQ(f.text("KRST", r, "nazwa"), "KOMPUTERY");
  EXPECT_EQ(f.text("KRST", r, "stawka"), "25.00");

  // "Korekta danych" of 491-0000-00 to 491-0000-01 leaves the old one and adds the new.
  w.grid()->setCurrentIndex(w.grid_model()->index(row_of(w.grid_model(), QStringLiteral("491-0000-00")), 0));
  EXPECT_EQ(w.field(KrstField::nazwa)->text(), QStringLiteral("KOMPUTERY"));
  w.correct_button()->click();
  EXPECT_EQ(w.mode(), 'K');
  EXPECT_EQ(w.field(KrstField::nazwa)->text(), QStringLiteral("KOMPUTERY"));  // not emptied
  // Only the code is retyped. The new entry takes the other fields from the page, which is why its
  // rate is 25.00 below.
  type_text(w.code_field(), QStringLiteral("491000001"));
  w.save_button()->click();
  EXPECT_EQ(f.access.reccount("KRST"), 6u);
  EXPECT_EQ(f.text("KRST", krst_record(f, "491-0000-00"), "nazwa"), "KOMPUTERY");
  EXPECT_EQ(f.text("KRST", krst_record(f, "491-0000-01"), "stawka"), "25.00");
  // A shorter code does not find a longer one by its beginning.
  EXPECT_EQ(krst_record(f, "491-0000-0"), 0u);
}

TEST(GetDzi, SavesKeepCreationDataShortNamesPlainAndCorrectionRenames) {
  RegisterFixture f;
  // Takes record 1 and stays, since browse mode does not remove an empty entry. The first
  // department saved is therefore record 2, the number used throughout this test.
  f.add("DZ", {{"kod", std::string("")}, {"nazwa", std::string("PUSTY")}});
  GetDict w(kDzialyWindow, f.access, f.st, f.prompts, f.clock, "");
  QAbstractItemModelTester tester(w.grid_model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Działy / Komórki"));
  w.new_button()->click();
  EXPECT_EQ(w.mode(), 'N');
  type_text(w.code_field(), QStringLiteral("ks"));
  type_text(w.field(DzialField::nazwa), QStringLiteral("księgowość"));
  type_text(w.field(DzialField::nazwa_1), QStringLiteral("Dział"));
  type_text(w.field(DzialField::nazwa_2), QStringLiteral("księgowości"));
  type_text(w.field(DzialField::konto_k), QStringLiteral("402abcd000001"));
  w.save_button()->click();
  ASSERT_EQ(f.access.reccount("DZ"), 2u);
  EXPECT_EQ(f.text("DZ", 2, "kod"), "KS");
  EXPECT_EQ(f.text("DZ", 2, "nazwa"), "KSIEGOWOSC");
  // Only the main name is made plain and upper case; the two short names keep their letters, and
  // the grid joins them with a blank.
  EXPECT_EQ(f.text("DZ", 2, "nazwa_2"), "księgowości");
  EXPECT_EQ(f.text("DZ", 2, "konto_k"), "402-ABCD-000001");
  EXPECT_EQ(f.text("DZ", 2, "user_rej"), "demo");
  EXPECT_EQ(f.text("DZ", 2, "data_rej"), "2024.03.14");
  const int r = row_of(w.grid_model(), QStringLiteral("KS"));
  ASSERT_GE(r, 0);
  EXPECT_EQ(w.grid_model()->row(r).cells.value(2), QStringLiteral("Dział księgowości"));
  EXPECT_EQ(w.grid_model()->row(r).cells.value(3), QStringLiteral("402-ABCD-000001"));

  // "Nowy dział" with the existing code updates it and keeps its creation data.
  f.st.has_user = "ANIA";
  // One day in seconds, so the update falls on 2024.03.15 under another user, while the creation
  // data must still say 2024.03.14 and "demo".
  f.clock.advance_seconds(86400);
  w.new_button()->click();
  type_text(w.code_field(), QStringLiteral("KS"));
  type_text(w.field(DzialField::nazwa), QStringLiteral("Kadry"));
  w.save_button()->click();
  EXPECT_EQ(f.access.reccount("DZ"), 2u);
  EXPECT_EQ(f.text("DZ", 2, "nazwa"), "KADRY");
  EXPECT_EQ(f.text("DZ", 2, "user_rej"), "demo");
  EXPECT_EQ(f.text("DZ", 2, "data_rej"), "2024.03.14");
  EXPECT_EQ(f.text("DZ", 2, "user_upd"), "ANIA");
  EXPECT_EQ(f.text("DZ", 2, "time_upd").substr(0, 10), "2024.03.15");
  EXPECT_EQ(f.text("DZ", 2, "nazwa_1"), "");  // emptied by "Nowy dział"

  // "Korekta danych" to a code no department has: the department corrected takes it.
  w.grid()->setCurrentIndex(w.grid_model()->index(row_of(w.grid_model(), QStringLiteral("KS")), 0));
  w.correct_button()->click();
  EXPECT_EQ(w.mode(), 'K');
  EXPECT_EQ(w.field(DzialField::nazwa)->text(), QStringLiteral("KADRY"));  // not emptied
  type_text(w.code_field(), QStringLiteral("KAD"));
  w.save_button()->click();
  // Still two records: unlike the classification, where the same step adds an entry, record 2
  // itself takes the new code and keeps its name and creation data.
  EXPECT_EQ(f.access.reccount("DZ"), 2u);
  EXPECT_EQ(f.text("DZ", 2, "kod"), "KAD");
  EXPECT_EQ(f.text("DZ", 2, "nazwa"), "KADRY");
  EXPECT_EQ(f.text("DZ", 2, "user_rej"), "demo");
}

}  // namespace
}  // namespace irv
