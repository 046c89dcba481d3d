// The lending screens driven as a user drives them: the issue and return window with its
// messages, the employee register window with its rights, search, short name, code proposal,
// archiving and printed list, and the lending list's columns and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "lending/employee_name.h"
#include "lending/ui/dok_wyp.h"
#include "lending/ui/get_prac.h"
#include "lending/ui/irv_wyp.h"
#include "lending/ui/lending_models.h"
#include "lending_fixture.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/typing.h"
#include "support/run_command.h"

namespace irv {
namespace {

using test::LendingFixture;

// Gives the field's text as UTF-8, so it compares directly with the plain literals in these tests.
std::string text(const QLineEdit* e) { return e->text().toStdString(); }

// Takes one issue from the empty window to the written records, with two refusals on the way: no
// employee, then no date. After each the same window must still be usable.
TEST(DokWypWindow, IssueChoosesAnEmployeeAndRegisters) {
  LendingFixture f;
  const std::uint32_t card = f.add_card(15, "Laptop Dell");
  f.add_employee(7, "Jan", "Kowalski");
  ProgramState& st = f.station->st;
  bool asked = false;
  // "W" makes the window an issue. The callback takes the place of the employee register: the
  // window runs it from its choose button and afterwards reads the chosen code from glob_ktr.
  DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 15, "W", nullptr, [&] {
    asked = true;
    EXPECT_EQ(st.glob_ktr, 0);
    st.glob_ktr = 7;
  });
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Wydanie środka"));
  EXPECT_EQ(w.heading()->text(), QStringLiteral("WYDANIE"));
  EXPECT_TRUE(w.choose_button()->isEnabled());
  // Time and date both come from the fixture's clock, which makes them predictable. The time is
  // fixed, while the date may be changed by the user.
  EXPECT_EQ(text(w.time_field()), "2024.03.14 12:34:56");
  EXPECT_TRUE(w.time_field()->isReadOnly());
  EXPECT_EQ(text(w.date_field()), "2024.03.14");
  EXPECT_EQ(text(w.employee_field()), "0");
  // The window has not been shown, so isVisible would be false for any widget in it. isVisibleTo
  // asks whether the label would appear once the window does.
  EXPECT_FALSE(w.register_state()->isVisibleTo(&w));

  // Without an employee the window asks for one and stays.
  w.register_button()->click();
  EXPECT_EQ(f.prompts().last_message().text, "Wskaż pracownika dokonującego operacji...");
  EXPECT_EQ(f.prompts().last_message().title, "Za mało danych...");
  EXPECT_EQ(f.prompts().last_message().timeout_ms, 4000);
  EXPECT_FALSE(w.registered());

  w.choose_button()->click();
  EXPECT_TRUE(asked);
  // The callback left only the code 7; the window looked up the name in PRAC itself.
  EXPECT_EQ(text(w.employee_field()), "7");
  EXPECT_EQ(text(w.name_field()), "Jan Kowalski");

  // An emptied date is refused; a typed one is taken as it is.
  w.date_field()->clear();
  w.register_button()->click();
  EXPECT_EQ(f.prompts().last_message().text, lending::kMsgNoDate);
  EXPECT_FALSE(w.registered());
  // Only digits are typed. The date stored below is 2024.03.02 and not the clock's 2024.03.14, so
  // the typed value is the one that counts.
  test::type_text(w.date_field(), QStringLiteral("20240302"));
  w.register_button()->click();
  EXPECT_TRUE(w.registered());
  // An issue writes in two places: the date on the asset's card in BAZA, and a lending record in
  // WPL that keeps the employee's name as text.
  EXPECT_EQ(LendingFixture::date(f.read("BAZA", card), "data_wyd"), Date::ymd(2024, 3, 2));
  EXPECT_EQ(LendingFixture::text(f.read("WPL", 1), "prac_opis"), "Jan Kowalski");
}

// Works without an employee register. Asset 4 is out with employee 9 and can be returned, as its
// holder's code is on the card; asset 5 would need an employee to be chosen, which is impossible
// here.
TEST(DokWypWindow, ReturnShowsTheHolderAndWithoutTheRegisterNoIssue) {
  LendingFixture f(false);
  const std::uint32_t card = f.add_card(4, "Wiertarka");
  f.add_card(5, "Drukarka");
  // replace works on the record that go has just reached; the && keeps it from changing another
  // one if go fails.
  ASSERT_TRUE(f.ta().go(card, "BAZA") &&
              f.ta().replace({{"data_wyd", Date::ymd(2024, 1, 2)}, {"pracownik", 9}}, "BAZA"));
  ProgramState& st = f.station->st;
  {
    DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 4, "Z");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zwrot środka"));
    EXPECT_EQ(w.heading()->text(), QStringLiteral("ZWROT"));
    // A return takes its employee from the card, so there is nothing to choose.
    EXPECT_FALSE(w.choose_button()->isEnabled());
    EXPECT_EQ(text(w.employee_field()), "9");
    EXPECT_EQ(text(w.name_field()), "");  // no register: no name
    w.register_button()->click();
    EXPECT_TRUE(w.registered());
    // Code 0 on the card means that nobody holds the asset.
    EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 0);
  }
  // The callback must not run: without a register the window has to answer the button itself.
  DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 5, "W", nullptr, [] { ADD_FAILURE() << "no register to open"; });
  EXPECT_TRUE(w.register_state()->isVisibleTo(&w));
  EXPECT_NE(w.register_state()->text().indexOf(QStringLiteral("Nie wskazano położenia")), -1);
  // click() does nothing on a disabled button, so the message below also shows that the button
  // stays active for an issue and explains the refusal.
  w.choose_button()->click();
  EXPECT_EQ(f.prompts().last_message().text, "Niezdefiniowano dostępu do kartoteki pracowników...");
  EXPECT_EQ(f.prompts().last_message().title, "Nic z tego...");
  EXPECT_EQ(f.prompts().last_message().timeout_ms, 4000);
}

// The asset went out on 2024.03.10. A return on 03.05 is refused, and the same window then accepts
// 03.11.
TEST(DokWypWindow, AReturnDatedBeforeItsIssueIsRefusedAndTheWindowStays) {
  LendingFixture f;
  const std::uint32_t card = f.add_card(4, "Wiertarka");
  f.add_employee(9, "Jan", "Kowalski");
  ASSERT_TRUE(f.ta().go(card, "BAZA") &&
              f.ta().replace({{"data_wyd", Date::ymd(2024, 3, 10)}, {"pracownik", 9}}, "BAZA"));
  DokWyp w(f.ta(), f.station->st, f.prompts(), f.station->clock, 4, "Z");
  // Shown for the isVisible check below, which would be false for a window that was never on the
  // screen.
  w.show();
  test::type_text(w.date_field(), QStringLiteral("20240305"));
  w.register_button()->click();
  EXPECT_FALSE(w.registered());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(f.prompts().last_message().text,
            lending::return_before_issue(Date::ymd(2024, 3, 5), Date::ymd(2024, 3, 10)));
  EXPECT_EQ(f.prompts().last_message().title, "Nic z tego...");
  // The refusal must come before any writing: the card still names employee 9.
  EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 9);
  test::type_text(w.date_field(), QStringLiteral("20240311"));
  w.register_button()->click();
  EXPECT_TRUE(w.registered());
  EXPECT_EQ(LendingFixture::num(f.read("BAZA", card), "pracownik"), 0);
}

// The callback builds a real GetPrac and clicks its button without exec(), so no modal loop holds
// up the test.
TEST(DokWypWindow, RegisterClosedWithKoniecLeavesNoEmployeeAndTheWindowAsks) {
  LendingFixture f;
  f.add_card(1, "Biurko");
  f.add_employee(3, "Ewa", "Nowak");
  ProgramState& st = f.station->st;
  st.glob_ktr = 3;  // left from an earlier choice
  DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 1, "W", nullptr, [&] {
    GetPrac g(1, f.ta(), st, f.prompts(), &w);
    g.button(GetPrac::Button::end)->click();
  });
  w.choose_button()->click();
  // Employee 3 exists, so a code left over from before would register the asset to Ewa Nowak
  // without anyone having chosen her. Leaving with Koniec therefore has to end with 0.
  EXPECT_EQ(st.glob_ktr, 0);
  EXPECT_EQ(text(w.employee_field()), "0");
  w.register_button()->click();
  EXPECT_EQ(f.prompts().last_message().text, "Wskaż pracownika dokonującego operacji...");
  EXPECT_FALSE(w.registered());
}

// Three employees that differ in what the window shows: Kowalski is plain, Żak has plan set to T,
// and Nowak is archived through stat_acc. Their records are 1, 2 and 3 and their codes 3, 10 and
// 5, so a code taken for a record number gives the wrong person.
struct RegisterWindow : LendingFixture {
  RegisterWindow() {
    add_employee(3, "Jan", "Kowalski", "stanowisko", "Księgowy");
    add_employee(10, "Ewa", "Żak", "stanowisko", "Kierowniczka");
    add_employee(5, "Adam", "Nowak", "stat_acc", "A");
    // EXPECT and not ASSERT, because an ASSERT returns from the function and googletest does not
    // allow that in a constructor. Record 2 is Żak, the second one added.
    EXPECT_TRUE(ta().go(2, "PRAC") && ta().replace({{"plan", std::string("T")}}, "PRAC"));
  }
};

// Each field under its caption and PRAC's name, each button under its caption.
TEST(GetPracWindow, EveryWidgetIsBuiltUnderItsCaption) {
  RegisterWindow f;
  GetPrac w(1, f.ta(), f.station->st, f.prompts());
  using F = GetPrac::Field;
  // Each row gives the field's id, its object name and the caption of its label.
  const std::tuple<F, const char*, const char*> fields[] = {
      {F::kod, "kod", "Kod:"},
      {F::imie, "imie", "Imię"},
      {F::nazwisko, "nazwisko", "Nazwisko"},
      {F::stanowisko, "stanowisko", "Stanowisko"},
      {F::nazwa, "nazwa", "Nazwa skrócona"},
      {F::grupa, "grupa", "Grupa"},
      {F::dzial, "dzial", "Dział"},
      {F::inf_dod, "inf_dod", "Inf.dod."},
      {F::kod_poczt, "kod_poczt", "Kod pocz."},
      {F::miasto, "miasto", "Miasto"},
      {F::adres, "adres", "Adres"},
      {F::telefon, "telefon", "Telefon"},
      {F::komorka, "komorka", "Komórka"},
      {F::email, "email", "E-mail"},
      {F::data_zat, "data_zat", "Data zatrudnienia"},
      {F::data_zwol, "data_zwol", "Data zwolnienia"},
      {F::last_bad, "last_bad", "Ostatnie badanie lekarskie"},
      {F::next_bad, "next_bad", "Termin następnego"},
      {F::data_ur, "data_ur", "Data urodzenia"},
  };
  // count closes the enum, so a field added there without a row here stops the test.
  ASSERT_EQ(std::size(fields), static_cast<std::size_t>(F::count));
  const QList<QLabel*> labels = w.findChildren<QLabel*>();
  for (const auto& [id, name, caption] : fields) {
    QLineEdit* e = w.field(id);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->objectName().toStdString(), name);
    // The label is found through its buddy link and not by its text or place, so a caption
    // attached to the wrong field is noticed.
    const auto label = std::find_if(labels.begin(), labels.end(), [e](QLabel* l) { return l->buddy() == e; });
    // Has to stop the test on a miss, since the next line dereferences the iterator.
    ASSERT_NE(label, labels.end()) << name;
    EXPECT_EQ((*label)->text().toStdString(), caption);
  }
  using B = GetPrac::Button;
  const std::pair<B, const char*> buttons[] = {
      {B::previous, "<"},         {B::next, ">"},      {B::new_employee, "Nowy"},
      {B::edit, "Edycja"},        {B::save, "Zapisz"}, {B::archive, "Usuń"},
      {B::print, "drukuj listę"}, {B::ok, "OK"},       {B::end, "Koniec"},
  };
  // The same guard as for the fields: a new button needs a row in the table above.
  ASSERT_EQ(std::size(buttons), static_cast<std::size_t>(B::count));
  for (const auto& [id, caption] : buttons) {
    ASSERT_NE(w.button(id), nullptr) << caption;
    EXPECT_EQ(w.button(id)->text().toStdString(), caption);
  }
  EXPECT_EQ(w.button(B::previous)->toolTip(), QStringLiteral("Poprzedni pracownik"));
  EXPECT_EQ(w.button(B::next)->toolTip(), QStringLiteral("Następny pracownik"));
  EXPECT_TRUE(w.button(B::ok)->isDefault());
  // The fields keep what PRAC takes: the code's six digits, the texts' widths, the postal mask.
  EXPECT_EQ(w.field(F::kod)->maxLength(), 6);
  EXPECT_EQ(w.field(F::nazwisko)->maxLength(), 30);
  EXPECT_EQ(w.field(F::inf_dod)->maxLength(), 100);
  EXPECT_EQ(w.field(F::grupa)->maxLength(), 2);
  EXPECT_EQ(w.field(F::kod_poczt)->inputMask(), QStringLiteral("99-999"));
}

// Goes from what the rights allow, through the list and its pages, to searching and choosing. The
// later steps depend on the earlier ones, because the search changes the order of the list and
// with it the row numbers.
TEST(GetPracWindow, ListPagesAndRights) {
  RegisterWindow f;
  ProgramState& st = f.station->st;
  for (const char* rights : {"O", "A", "D"}) {
    SCOPED_TRACE(rights);
    // Set before the window is built, so each value gets a window of its own. "O" may look and
    // print, "A" and "D" may also add, edit and archive.
    st.has_status = rights;
    GetPrac w(1, f.ta(), st, f.prompts());
    const bool may = std::string(rights) != "O";
    EXPECT_EQ(w.button(GetPrac::Button::new_employee)->isEnabled(), may);
    EXPECT_EQ(w.button(GetPrac::Button::edit)->isEnabled(), may);
    EXPECT_EQ(w.button(GetPrac::Button::archive)->isEnabled(), may);
    // Off whatever the rights, because no employee is being entered or edited yet.
    EXPECT_FALSE(w.button(GetPrac::Button::save)->isEnabled());
    EXPECT_TRUE(w.button(GetPrac::Button::print)->isEnabled());
    EXPECT_TRUE(w.field(GetPrac::Field::nazwisko)->isReadOnly());
  }
  // The loop ended on "D", so this window has the wider rights.
  GetPrac w(1, f.ta(), st, f.prompts());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Kartoteka pracowników"));
  // Watches the model for as long as it lives, through the reordering by the search as well, and
  // logs a breach of the model rules as a warning.
  QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  ASSERT_EQ(w.model()->rowCount(), 3);
  QStringList headers;
  for (int c = 0; c < w.model()->columnCount(); ++c) headers << w.model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"Imię", "Nazwisko", "Stanowisko", "Skrót", "Kod", "Dział"}));
  // PRAC holds Księgowy and Kierowniczka. The list turns the first into lower case and the second,
  // whose plan is T, into capitals. The rows stand in record order here: by code, Nowak with 5
  // would come before Żak with 10.
  EXPECT_EQ(w.model()->data(w.model()->index(0, 2)).toString(), QStringLiteral("księgowy"));
  EXPECT_EQ(w.model()->data(w.model()->index(1, 2)).toString(), QStringLiteral("KIEROWNICZKA"));
  EXPECT_FALSE(w.model()->data(w.model()->index(0, 0), Qt::BackgroundRole).isValid());
  // Row 2 is the archived Nowak. rgb() carries the alpha in its top byte, and the mask removes it
  // before the comparison with the plain colour constant.
  EXPECT_EQ(w.model()->data(w.model()->index(2, 0), Qt::BackgroundRole).value<QBrush>().color().rgb() & 0xFFFFFF,
            static_cast<QRgb>(kGreyBackground));
  ASSERT_EQ(w.pages()->count(), 3);
  EXPECT_EQ(w.pages()->tabText(0), QStringLiteral("Informacje i telefony"));
  EXPECT_EQ(w.pages()->tabText(1), QStringLiteral("Ważne daty"));
  EXPECT_EQ(w.pages()->tabText(2), QStringLiteral("Grafik dyżurów, czynności, raporty"));
  EXPECT_FALSE(w.pages()->isTabEnabled(2));
  // The window opens on the first row, Kowalski with code 3.
  EXPECT_EQ(text(w.field(GetPrac::Field::kod)), "3");

  // Search: the typed beginning in order 2; nothing found keeps the employee shown.
  test::type_text(w.search_field(), QStringLiteral("ża"));
  // Lower case and the Polish letter do not matter: "ża" finds Żak.
  EXPECT_EQ(text(w.field(GetPrac::Field::nazwisko)), "Żak");
  test::type_text(w.search_field(), QStringLiteral("xyz"));
  EXPECT_EQ(text(w.field(GetPrac::Field::nazwisko)), "Żak");
  // The search has reordered the list to Kowalski, Nowak, Żak, so Żak is now in row 2 and no
  // longer in row 1.
  EXPECT_EQ(w.model()->data(w.model()->index(2, 1)).toString(), QStringLiteral("Żak"));  // order 2 listed
  // Moves in the order now listed: from Żak back to Nowak, where record order would lead to
  // Kowalski.
  w.button(GetPrac::Button::previous)->click();
  EXPECT_EQ(text(w.field(GetPrac::Field::nazwisko)), "Nowak");

  // "OK" leaves the code in glob_ktr.
  st.glob_ktr = 0;
  w.button(GetPrac::Button::ok)->click();
  // Nowak's code. Being archived does not stop an employee from being chosen.
  EXPECT_EQ(st.glob_ktr, 5);
  EXPECT_EQ(w.result(), QDialog::Accepted);
}

// Starts with an empty register and follows one employee through entry, a refused date, saving, a
// clash of codes, archiving and return from the archive.
TEST(GetPracWindow, NewEmployeeShortNameAndArchiving) {
  LendingFixture f;
  ProgramState& st = f.station->st;
  GetPrac w(1, f.ta(), st, f.prompts());
  EXPECT_FALSE(w.button(GetPrac::Button::edit)->isEnabled());  // nobody to correct
  w.button(GetPrac::Button::new_employee)->click();
  EXPECT_EQ(text(w.field(GetPrac::Field::kod)), "1");  // the first code of an empty register
  // A new employee's code is only proposed, so it can still be typed over, as is done further
  // down.
  EXPECT_FALSE(w.field(GetPrac::Field::kod)->isReadOnly());
  EXPECT_TRUE(w.button(GetPrac::Button::save)->isEnabled());
  // No second entry can be started until this one is finished.
  EXPECT_FALSE(w.button(GetPrac::Button::new_employee)->isEnabled());
  test::type_text(w.field(GetPrac::Field::nazwisko), QStringLiteral("Żółkiewska-Łęcka"));
  // The short name follows the surname as it is typed. ZOLKIEWSKA-LECKA has 16 characters, so the
  // last A is lost.
  EXPECT_EQ(text(w.field(GetPrac::Field::nazwa)), "ZOLKIEWSKA-LECK");  // cut to its 15 characters
  test::type_text(w.field(GetPrac::Field::imie), QStringLiteral("Ósemka"));
  test::type_text(w.field(GetPrac::Field::dzial), QStringLiteral("adm"));
  EXPECT_EQ(text(w.field(GetPrac::Field::dzial)), "ADM");
  test::type_text(w.field(GetPrac::Field::data_zat), QStringLiteral("2020013"));  // half a date
  w.button(GetPrac::Button::save)->click();
  // The message names the field by its caption, so the user knows which of the dates is
  // incomplete.
  EXPECT_NE(f.prompts().last_message().text.find("Data zatrudnienia"), std::string::npos);
  EXPECT_TRUE(w.button(GetPrac::Button::save)->isEnabled());  // still new: nothing lost
  test::type_text(w.field(GetPrac::Field::data_zat), QStringLiteral("20200131"));
  w.button(GetPrac::Button::save)->click();
  EXPECT_FALSE(w.button(GetPrac::Button::save)->isEnabled());
  EXPECT_EQ(lending::employee_name(f.ta(), 1), "Ósemka Żółkiewska-Łęcka");
  EXPECT_EQ(LendingFixture::date(f.read("PRAC", 1), "data_zat"), Date::ymd(2020, 1, 31));

  // A second one under the same code is refused, with the typed values kept.
  w.button(GetPrac::Button::new_employee)->click();
  // With code 1 taken, the next proposal is 2.
  EXPECT_EQ(text(w.field(GetPrac::Field::kod)), "2");
  test::type_text(w.field(GetPrac::Field::kod), QStringLiteral("1"));
  test::type_text(w.field(GetPrac::Field::nazwisko), QStringLiteral("Inny"));
  w.button(GetPrac::Button::save)->click();
  EXPECT_NE(f.prompts().last_message().text.find("Kod 1 ma już pracownik"), std::string::npos);
  EXPECT_EQ(text(w.field(GetPrac::Field::nazwisko)), "Inny");
  // The refused entry left no record behind in PRAC.
  EXPECT_EQ(f.live("PRAC"), 1u);

  // Archived and back.
  w.view()->selectRow(0);
  // Row 0, selected above, is the saved employee and not the refused entry. Despite its caption
  // the button deletes nothing: it sets stat_acc to A, and a second click empties it again.
  w.button(GetPrac::Button::archive)->click();
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 1), "stat_acc"), "A");
  EXPECT_TRUE(w.model()->rows().at(0).greyed);
  w.button(GetPrac::Button::archive)->click();
  EXPECT_EQ(LendingFixture::text(f.read("PRAC", 1), "stat_acc"), "");
}

// Prints to a temporary folder and reads the PDF back as text, so the check covers what is really
// on the page.
TEST(GetPracWindow, PrintedListReadBackFromPdf) {
  RegisterWindow f;
  // Record 1 is Kowalski. The department moves him behind the two who have none, although by name
  // he would be first.
  ASSERT_TRUE(f.ta().go(1, "PRAC") && f.ta().replace({{"dzial", std::string("KSIĘG")}}, "PRAC"));
  test::TempDir pdf;
  report::PrintOptions po;
  po.pdf_folder = pdf.str();
  GetPrac w(1, f.ta(), f.station->st, f.prompts(), nullptr, po);
  // Goes on to Żak, the middle record, so that printing, which runs through the table, has a place
  // to come back to other than the first or last record.
  w.button(GetPrac::Button::next)->click();
  w.button(GetPrac::Button::print)->click();
  ASSERT_FALSE(w.last_pdf().empty());
  EXPECT_EQ(text(w.field(GetPrac::Field::nazwisko)), "Żak");  // back on the employee shown
  // -layout keeps the columns side by side, and the final dash sends the text to standard output,
  // where run_command picks it up.
  const test::CommandRun r = test::run_command("pdftotext -layout " + test::shell_quoted(w.last_pdf()) + " -");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Kartoteka pracowników"), std::string::npos) << r.out;
  // By department, then name: Nowak and Żak without one, Kowalski in KSIĘG.
  const std::size_t nowak = r.out.find("Nowak"), zak = r.out.find("Żak"), kowalski = r.out.find("Kowalski");
  // All three must be found before their places are compared: npos is the largest size_t, so a
  // missing name could otherwise pass as one that comes last.
  ASSERT_NE(nowak, std::string::npos) << r.out;
  ASSERT_NE(zak, std::string::npos);
  ASSERT_NE(kowalski, std::string::npos);
  EXPECT_LT(nowak, zak);
  EXPECT_LT(zak, kowalski);
  EXPECT_NE(r.out.find("KSIĘG"), std::string::npos);
  // The archived Nowak is printed too, and marked as such.
  EXPECT_NE(r.out.find("archiwum"), std::string::npos);
  // The printout has the position as PRAC holds it, not in the capitals of the list on the screen.
  EXPECT_NE(r.out.find("Kierowniczka"), std::string::npos);
}

TEST(IrvWypWindow, NewestFirstWithAssetsOutInYellow) {
  LendingFixture f;
  // Appends straight to WPL, so that dates and status can be set freely. time_wyd is the same in
  // every record, which leaves data_wyd as the date that can order them.
  auto lend = [&](int poz, const char* opis, Date d, const char* status) {
    ASSERT_TRUE(f.ta().append({{"pozycja", poz},
                               {"baza_opis", std::string(opis)},
                               {"pracownik", 4},
                               {"prac_opis", std::string("Ewa Nowak")},
                               {"data_wyd", d},
                               {"time_wyd", *DateTime::from_parts(2024, 1, 2, 8, 0, 0)},
                               {"status", std::string(status)}},
                              "WPL"));
  };
  // Added as 2023.05.01, 2024.02.01 and 2023.12.31 and expected back as Krzesło, Szafa, Biurko,
  // which is neither the order of adding nor its reverse.
  lend(1, "Biurko", Date::ymd(2023, 5, 1), "OLD");
  lend(2, "Krzesło", Date::ymd(2024, 2, 1), "AKT");
  lend(3, "Szafa", Date::ymd(2023, 12, 31), "AKT");
  IrvWyp w(f.ta());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Wypożyczalnia"));
  EXPECT_FALSE(w.isModal());
  QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  QStringList headers;
  for (int c = 0; c < w.model()->columnCount(); ++c) headers << w.model()->headerData(c, Qt::Horizontal).toString();
  // The two date captions appear twice, so a column is known by its index: column 6 is the one
  // that shows time_wyd, with the hour.
  EXPECT_EQ(headers, QStringList({"Pozycja", "Opis środka", "Pracownik", "Opis", "Data wydania", "Data zwrotu",
                                  "Data wydania", "Data zwrotu"}));
  ASSERT_EQ(w.model()->rowCount(), 3);
  EXPECT_EQ(w.model()->data(w.model()->index(0, 1)).toString(), QStringLiteral("Krzesło"));
  EXPECT_EQ(w.model()->data(w.model()->index(1, 1)).toString(), QStringLiteral("Szafa"));
  EXPECT_EQ(w.model()->data(w.model()->index(2, 1)).toString(), QStringLiteral("Biurko"));
  EXPECT_EQ(w.model()->data(w.model()->index(0, 6)).toString(), QStringLiteral("2024.01.02 08:00:00"));
  // The role may hold a vertical flag as well, so only the AlignRight bit is compared.
  EXPECT_EQ(w.model()->data(w.model()->index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
  // Row 0 has status AKT, an asset still out, and is yellow. Row 2 below is OLD and has no
  // background of its own.
  EXPECT_EQ(w.model()->data(w.model()->index(0, 3), Qt::BackgroundRole).value<QBrush>().color().rgb() & 0xFFFFFF,
            static_cast<QRgb>(kYellowBackground));
  EXPECT_FALSE(w.model()->data(w.model()->index(2, 3), Qt::BackgroundRole).isValid());
  w.end_button()->click();
  EXPECT_FALSE(w.isVisible());
}

// Tab follows each window; Enter in the issue's date registers (the window's default button);
// in the employee register Enter in the search or on the list chooses as "OK" does, and in a
// field being edited moves on; Esc leaves every one.
TEST(LendingWindows, Keyboard) {
  // One fixture serves all the blocks: the asset issued in the first is the one that the return
  // window in the second opens on.
  RegisterWindow f;
  f.add_card(15, "Laptop Dell");
  ProgramState& st = f.station->st;
  {
    DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 15, "W", nullptr, [&] { st.glob_ktr = 3; });
    w.show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
    // Comes before Enter, because without an employee the register button would only bring up its
    // message.
    w.choose_button()->click();
    EXPECT_TRUE(test::enter_clicks(w.date_field(), w.register_button()));
    EXPECT_TRUE(w.registered());
  }
  {
    DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 15, "Z", nullptr);
    w.show();
    // Esc closes the return without registering it.
    EXPECT_TRUE(test::escape_closes(&w, w.date_field()));
    EXPECT_FALSE(w.registered());
  }
  {
    GetPrac w(1, f.ta(), st, f.prompts());
    w.show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
    test::type_text(w.search_field(), QStringLiteral("ża"));
    // Cleared so that the 10 below, Żak's code, can come only from Enter acting as "OK".
    st.glob_ktr = 0;
    EXPECT_TRUE(test::enter_clicks(w.search_field(), w.button(GetPrac::Button::ok)));
    EXPECT_EQ(st.glob_ktr, 10);
  }
  {
    GetPrac w(1, f.ta(), st, f.prompts());
    w.show();
    st.glob_ktr = 0;
    EXPECT_TRUE(test::enter_clicks(w.view(), w.button(GetPrac::Button::ok)));
    // Any code will do here: the point is that Enter on the list chooses somebody.
    EXPECT_NE(st.glob_ktr, 0);
  }
  {
    GetPrac w(1, f.ta(), st, f.prompts());
    w.show();
    w.button(GetPrac::Button::edit)->click();
    // press_key_in gives back the field that has the focus after the key. Enter must lead from the
    // first name to the surname and not reach the default button, which would close the window in
    // the middle of editing.
    EXPECT_EQ(test::press_key_in(w.field(GetPrac::Field::imie), Qt::Key_Return), w.field(GetPrac::Field::nazwisko));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(test::escape_closes(&w, w.field(GetPrac::Field::nazwisko)));
  }
  {
    IrvWyp w(f.ta());
    w.show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
    EXPECT_TRUE(test::escape_closes(&w, w.view()));
  }
}

// The three windows with a small register, grabbed into the build folder; with IRV_SHOW_SECONDS
// set, each is also left on the screen that long (for a look under a window manager).
TEST(LendingWindows, Screenshots) {
  RegisterWindow f;
  f.add_card(15, "Laptop Dell Latitude");
  f.add_card(16, "Wiertarka udarowa");
  ProgramState& st = f.station->st;
  lending::LendingPlace p = lending::lending_place(f.ta());
  // Asset 16 goes out, comes back and goes out again, so that the lending list has a finished
  // lending beside an open one. The calls run in the order of their dates, as a return needs its
  // issue first.
  ASSERT_TRUE(lending::register_lending(
                  p, {"W", 16, 3, "Jan Kowalski", Date::ymd(2024, 2, 1), *DateTime::from_parts(2024, 2, 1, 9, 15, 0)})
                  .ok());
  ASSERT_TRUE(lending::register_lending(
                  p, {"Z", 16, 3, "Jan Kowalski", Date::ymd(2024, 2, 20), *DateTime::from_parts(2024, 2, 20, 14, 2, 0)})
                  .ok());
  ASSERT_TRUE(lending::register_lending(
                  p, {"W", 16, 10, "Ewa Żak", Date::ymd(2024, 3, 1), *DateTime::from_parts(2024, 3, 1, 8, 0, 0)})
                  .ok());
  const char* show = std::getenv("IRV_SHOW_SECONDS");
  // atoi gives 0 for text that is not a number, so such a value means no waiting, just like a
  // variable that is not set.
  const int ms = show != nullptr ? std::atoi(show) * 1000 : 0;
  // Shows one window, saves its picture under the given name and hides it again, so that the next
  // window stands alone on the screen.
  auto keep = [&](QWidget& w, const char* name) {
    w.show();
    w.raise();
    w.activateWindow();
    // Lets the pending show, layout and paint events run before the picture is taken.
    QApplication::processEvents();
    if (ms > 0) QTest::qWait(ms);
    // save picks the format from the .png ending and returns false when it cannot write, which
    // fails the test.
    EXPECT_TRUE(w.grab().save(QString::fromStdString(std::string(IRV_BINARY_DIR) + "/" + name)));
    w.hide();
  };
  {
    DokWyp w(f.ta(), st, f.prompts(), f.station->clock, 15, "W", nullptr, [&] { st.glob_ktr = 3; });
    // Fills in the employee, so the picture has a code and a name in it.
    w.choose_button()->click();
    keep(w, "dok_wyp.png");
  }
  {
    GetPrac w(1, f.ta(), st, f.prompts());
    w.button(GetPrac::Button::next)->click();
    keep(w, "get_prac.png");
  }
  {
    IrvWyp w(f.ta());
    keep(w, "irv_wyp.png");
  }
}

}  // namespace
}  // namespace irv
