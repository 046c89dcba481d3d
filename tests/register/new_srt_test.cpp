// The new card window and its service: the start-year bounds, the start month forced into
// 1..12, the operation date moving the start of depreciation, a typed comma, the position rule,
// saving without the printout, the 10-minute close that typing puts off, the question before typed
// values are dropped, and two processes saving at once.
#include "register/ui/new_srt.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "common/format.h"
#include "documents/document_checks.h"
#include "documents/numbering.h"
#include "register/new_card.h"
#include "register_fixture.h"
#include "support/qt/keyboard_checks.h"
#include "support/qt/typing.h"
#include "support/scripted_prompts.h"
#include "ui/typed_changes.h"

namespace irv {
namespace {

using test::RegisterFixture;

struct NewSrtFixture : RegisterFixture {
  // A station working in the month of the clock's day, as the window's defaults expect.
  NewSrtFixture() {
    st.has_user = "ANNA";
    st.mm_miesiac = 3;
    st.mm_rok = 2024;
  }
  std::unique_ptr<NewSrt> open(NewSrtLinks links = {}, int lifetime = NewSrt::kLifetimeMs) {
    links.krst_dict = [] { return std::string("491-0000-00"); };
    links.dzial_dict = [] { return std::string("ADM"); };
    return std::make_unique<NewSrt>(access, st, prompts, clock, std::move(links), nullptr, lifetime);
  }
  static void fill(NewSrt& w) {
    QTest::keyClicks(w.field(NewSrt::Field::nazwa), "Drukarka");
    w.choose_krst();
    w.choose_dzial();
  }
  static void type(QLineEdit* e, const QString& t) {
    e->setFocus();
    e->selectAll();
    e->setCursorPosition(0);
    QTest::keyClicks(e, t);
  }
};

TEST(NewSrt, StartYearBoundsAndMonthForcing) {
  struct Case {
    const char* year;
    const char* month;
    bool saved;
    int stored_month;
  } cases[] = {{"1957", "03", false, 0}, {"2051", "03", false, 0}, {"1958", "00", true, 1}, {"2050", "13", true, 12}};
  for (const Case& c : cases) {
    NewSrtFixture f;
    auto w = f.open();
    NewSrtFixture::fill(*w);
    w->field(NewSrt::Field::start_rok)->setText(c.year);
    w->field(NewSrt::Field::start_miesiac)->setText(c.month);
    f.prompts.answer({true});  // a start in 1958 lies before the working month: saved all the same
    EXPECT_EQ(w->save(), c.saved) << c.year;
    if (!c.saved) {
      EXPECT_EQ(f.prompts.last_message().text, "Popraw rok początku umorzeń...");
      EXPECT_EQ(f.prompts.last_message().title, "Nic z tego...");
      EXPECT_EQ(f.access.reccount("BAZA"), 0u);
      continue;
    }
    const std::string start = f.text("BAZA", w->saved().rekord, "start_um");
    EXPECT_EQ(start, std::string(c.year) + (c.stored_month == 1 ? ".01.01" : ".12.01")) << c.year;
  }
}

// Each round supplies one missing item, so the next message shows which check comes after it:
// name, then KRST, then department. A refusal must neither clear the typed name nor leave a row in
// BAZA or OBR.
TEST(NewSrt, RefusalsInOrderLeaveEverythingTyped) {
  NewSrtFixture f;
  auto w = f.open();
  EXPECT_FALSE(w->save());
  EXPECT_EQ(f.prompts.last_message().text, "Podaj nazwę...");
  w->field(NewSrt::Field::nazwa)->setText(QStringLiteral("Stół"));
  EXPECT_FALSE(w->save());
  EXPECT_EQ(f.prompts.last_message().text, "Podaj kod klasyfikacji KRST...");
  w->choose_krst();
  EXPECT_EQ(w->label(NewSrt::Label::krst_opis)->text().toStdString(), "Zespoły komputerowe");
  EXPECT_FALSE(w->save());
  EXPECT_EQ(f.prompts.last_message().text, "Podaj kod działu...");
  EXPECT_EQ(w->field(NewSrt::Field::nazwa)->text().toStdString(), "Stół");
  EXPECT_EQ(f.access.reccount("BAZA"), 0u);
  EXPECT_EQ(f.access.reccount("OBR"), 0u);
}

TEST(NewCardService, NegativeValuesAskNamingThem) {
  reg::NewCard c = reg::new_card_defaults(Date::ymd(2024, 3, 14));
  c.wart_pocz = c.wart_pdum = Money::from_zl(1000);
  EXPECT_EQ(reg::negative_values_question(c), "");
  test::ScriptedPrompts prompts;
  EXPECT_TRUE(reg::confirm_new_card(prompts, c, 3, 2024));
  EXPECT_TRUE(prompts.shown.empty());
  c.wart_pdum = Money::from_zl(-1000);
  c.wart_umpnk = Money::parse("-0.01").value();
  c.stawka = Decimal(-250, 2);
  const std::string q = reg::negative_values_question(c);
  for (const char* part : {"Podlega umorzeniu: -1", "Umorzenia początk. - w tym um.niekoszt.: -0,01",
                           "Stawka am.: -2,50 %", "Zapisać środek trwały z wartościami ujemnymi?"})
    EXPECT_NE(q.find(part), std::string::npos) << part << "\n" << q;
  EXPECT_EQ(q.find("Wartość początkowa"), std::string::npos) << q;
  EXPECT_FALSE(reg::confirm_new_card(prompts, c, 3, 2024));
  ASSERT_EQ(prompts.questions().size(), 1u);
  EXPECT_EQ(prompts.questions()[0].text, q);
  EXPECT_FALSE(prompts.questions()[0].default_yes);
  prompts.answer({true});
  EXPECT_TRUE(reg::confirm_new_card(prompts, c, 3, 2024));
}

// What an acceptance outside the working month does to the card, said before it is saved: the
// month it enters the register from, the months never computed when its start of depreciation lies
// before the working month, and the first month computed.
TEST(NewCardService, AnAcceptanceOutsideTheWorkingMonthSaysWhatBecomesOfTheCard) {
  struct Case {
    Date operacji, start_um, z_dnia;
    int mm_miesiac, mm_rok;
    std::vector<std::string> parts;  // empty: nothing is asked
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {Date::ymd(2024, 3, 14), Date::ymd(2024, 4, 1), Date::ymd(2024, 3, 14), 3, 2024, {}, {}},
      {Date::ymd(2024, 3, 1), Date::ymd(2024, 3, 1), Date::ymd(2024, 6, 1), 3, 2024, {}, {}},
      {Date::ymd(2024, 2, 10),
       Date::ymd(2024, 3, 1),
       Date::ymd(2024, 2, 10),
       3,
       2024,
       {"Data operacji 2024.02.10 przypada przed bieżącym miesiącem ewidencji (MARZEC 2024).",
        "ujęty w ewidencji od miesiąca LUTY 2024.", "Pierwszy odpis zostanie naliczony za MARZEC 2024.",
        "Zapisać środek trwały?"},
       {"nie zostaną naliczone"}},
      {Date::ymd(2024, 1, 10),
       Date::ymd(2024, 2, 1),
       Date::ymd(2024, 1, 10),
       4,
       2024,
       {"od miesiąca STYCZEŃ 2024", "odpisy za miesiące od LUTY 2024 do MARZEC 2024 nie zostaną naliczone",
        "Pierwszy odpis zostanie naliczony za KWIECIEŃ 2024."},
       {}},
      {Date::ymd(2024, 5, 2),
       Date::ymd(2024, 6, 1),
       Date::ymd(2024, 5, 2),
       3,
       2024,
       {"przypada po bieżącym miesiącu ewidencji (MARZEC 2024)", "Pierwszy odpis zostanie naliczony za CZERWIEC 2024."},
       {"nie zostaną naliczone"}},
      // In the working month, started before it, over the turn of the year.
      {Date::ymd(2024, 1, 3),
       Date::ymd(2023, 11, 1),
       Date::ymd(2024, 1, 3),
       1,
       2024,
       {"Start umarzania (LISTOPAD 2023)", "od LISTOPAD 2023 do GRUDZIEŃ 2023 nie zostaną naliczone",
        "Pierwszy odpis zostanie naliczony za STYCZEŃ 2024."},
       {"Data operacji"}},
      // The invoice's month holds the first write-off back.
      {Date::ymd(2024, 2, 5),
       Date::ymd(2024, 3, 1),
       Date::ymd(2024, 5, 3),
       3,
       2024,
       {"Pierwszy odpis zostanie naliczony za MAJ 2024."},
       {}},
  };
  for (const Case& k : cases) {
    const std::string q = acceptance_month_question(k.operacji, k.start_um, k.z_dnia, k.mm_miesiac, k.mm_rok);
    SCOPED_TRACE(format_date(k.operacji) + " / " + format_date(k.start_um) + "\n" + q);
    if (k.parts.empty()) {
      EXPECT_EQ(q, "");
      continue;
    }
    for (const std::string& part : k.parts) EXPECT_NE(q.find(part), std::string::npos) << part;
    for (const std::string& part : k.absent) EXPECT_EQ(q.find(part), std::string::npos) << part;
  }

  // Asked after the negative values, "Nie" the default; "Nie" keeps the card unsaved.
  reg::NewCard c = reg::new_card_defaults(Date::ymd(2024, 2, 10));
  test::ScriptedPrompts prompts;
  EXPECT_FALSE(reg::confirm_new_card(prompts, c, 3, 2024));
  ASSERT_EQ(prompts.questions().size(), 1u);
  EXPECT_EQ(prompts.questions()[0].title, kTitleOutsideMonth);
  EXPECT_FALSE(prompts.questions()[0].default_yes);
  prompts.answer({true});
  EXPECT_TRUE(reg::confirm_new_card(prompts, c, 3, 2024));
}

TEST(NewSrt, ANegativeValueAsksAndNieKeepsEverythingTyped) {
  NewSrtFixture f;
  auto w = f.open();
  NewSrtFixture::fill(*w);
  w->field(NewSrt::Field::wart_pocz)->clear();
  NewSrtFixture::type(w->field(NewSrt::Field::wart_pocz), "-500");
  EXPECT_EQ(w->field(NewSrt::Field::wart_pdum)->text().toStdString(), "-500");
  EXPECT_FALSE(w->save());
  ASSERT_EQ(f.prompts.questions().size(), 1u);
  EXPECT_EQ(f.prompts.questions()[0].title, "Wartości ujemne...");
  EXPECT_FALSE(f.prompts.questions()[0].default_yes);
  EXPECT_NE(f.prompts.questions()[0].text.find("Wartość początkowa: -500,00"), std::string::npos)
      << f.prompts.questions()[0].text;
  EXPECT_EQ(w->field(NewSrt::Field::wart_pocz)->text().toStdString(), "-500");
  EXPECT_EQ(f.access.reccount("BAZA"), 0u);
  EXPECT_EQ(f.access.reccount("OBR"), 0u);
  w->print_box()->setChecked(false);
  f.prompts.answer({true});
  ASSERT_TRUE(w->save());
  EXPECT_EQ(f.text("BAZA", w->saved().rekord, "wart_pocz"), "-500.00");
}

TEST(NewSrt, CouplingsWhileTyping) {
  NewSrtFixture f;  // today 2024.03.14
  auto w = f.open();
  EXPECT_EQ(w->field(NewSrt::Field::start_miesiac)->text().toStdString(), "04");
  EXPECT_EQ(w->field(NewSrt::Field::start_rok)->text().toStdString(), "2024");
  EXPECT_EQ(w->label(NewSrt::Label::rodzaj)->text().toStdString(), "PZ - zakup");
  NewSrtFixture::type(w->field(NewSrt::Field::data), "20241215");
  EXPECT_EQ(w->field(NewSrt::Field::start_miesiac)->text().toStdString(), "01");
  EXPECT_EQ(w->field(NewSrt::Field::start_rok)->text().toStdString(), "2025");
  w->field(NewSrt::Field::wart_pocz)->clear();
  NewSrtFixture::type(w->field(NewSrt::Field::wart_pocz), "1234.56");
  // A typed point enters the Polish decimal comma.
  EXPECT_EQ(w->field(NewSrt::Field::wart_pocz)->text().toStdString(), "1234,56");
  EXPECT_EQ(w->field(NewSrt::Field::wart_pdum)->text().toStdString(), "1234,56");
  w->kind_option("M+")->click();
  EXPECT_EQ(w->label(NewSrt::Label::rodzaj)->text().toStdString(), "MM+ przyjęcie z oddziału");
  NewSrtFixture::fill(*w);
  w->print_box()->setChecked(false);
  f.prompts.answer({true});  // dated in December, after the working month March
  ASSERT_TRUE(w->save());
  ASSERT_EQ(f.prompts.questions().size(), 1u);
  EXPECT_EQ(f.prompts.questions()[0].title, kTitleOutsideMonth);
  const auto rek = w->saved().rekord;
  EXPECT_EQ(f.text("BAZA", rek, "start_ew"), "2024.12.01");
  EXPECT_EQ(f.text("BAZA", rek, "start_um"), "2025.01.01");
  EXPECT_EQ(f.text("BAZA", rek, "wart_pocz"), "1234.56");
  EXPECT_EQ(f.text("BAZA", rek, "user_rej"), "ANNA");
  EXPECT_EQ(f.text("OBR", 1, "rodzaj"), "M+");
  EXPECT_EQ(f.text("OBR", 1, "dokument"), "1 / 2024");
  EXPECT_EQ(f.text("OBR", 1, "miesiac"), "12");
}

TEST(NewSrt, PositionRule) {
  NewSrtFixture f;
  // On an empty register the result is 2, so the first card never gets position 1 by this rule.
  EXPECT_EQ(reg::next_position(f.access), 2);  // empty register: records + 1, + 1
  for (int i = 1; i <= 10; ++i) f.add_card({{"pozycja", i}});
  EXPECT_EQ(reg::next_position(f.access), 11);
  // The highest position sits in record 12, above its number.
  f.add_card({{"pozycja", 0}});
  f.add_card({{"pozycja", 11}});
  // There are 12 records and the highest position is 11, yet the result is 13: the record number
  // 12 is the larger of the two and one is added to it. With ten cards numbered 1 to 10 both are
  // equal and give 11.
  EXPECT_EQ(reg::next_position(f.access), 13);
  auto w = f.open();
  EXPECT_EQ(w->label(NewSrt::Label::pozycja)->text().toStdString(), "13");
}

TEST(NewSrt, NoPrintoutStillAdvancesTheCounter) {
  NewSrtFixture f;
  int printed = 0;
  for (bool print : {false, true}) {
    // The checks inside also guard the first pass: if the printout ran with the box off, the
    // number would be "1 / 2024" and the comparison would fail.
    auto w = f.open({.dr_ot = [&](const reg::NewCard&, const reg::SavedCard& s, const std::string& user) {
      ++printed;
      EXPECT_EQ(s.dokument, "2 / 2024");
      EXPECT_EQ(user, "ANNA");
    }});
    NewSrtFixture::fill(*w);
    w->print_box()->setChecked(print);
    ASSERT_TRUE(w->save());
  }
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(f.text("OBR", 1, "dokument"), "1 / 2024");
  EXPECT_EQ(f.text("OBR", 2, "dokument"), "2 / 2024");
  // The first card in an empty register gets 2; the next one gets 3, although it is only the
  // second record, because the highest position counts here.
  EXPECT_EQ(f.text("BAZA", 1, "pozycja"), "2");
  EXPECT_EQ(f.text("BAZA", 2, "pozycja"), "3");
}

// Left untouched for its lifetime the window closes by itself, asking nothing and saving
// nothing; with something typed it asks first, and "Nie" (the Enter default) keeps it open with
// everything typed and its time started again.
TEST(NewSrt, ClosesAfterItsLifetimeOnlyWithTheTypedValuesDroppedByTheUser) {
  NewSrtFixture f;
  EXPECT_EQ(f.open()->timer()->interval(), 600000);
  auto idle = f.open({}, 50);
  idle->show();
  for (int i = 0; i < 100 && idle->isVisible(); ++i) QTest::qWait(20);
  EXPECT_FALSE(idle->isVisible());
  EXPECT_EQ(idle->result(), QDialog::Rejected);
  EXPECT_TRUE(f.prompts.questions().empty());

  auto w = f.open({}, 50);
  NewSrtFixture::fill(*w);
  w->show();
  f.prompts.answer({false});
  for (int i = 0; i < 100 && f.prompts.questions().empty(); ++i) QTest::qWait(20);
  ASSERT_EQ(f.prompts.questions().size(), 1u);
  const test::Shown q = f.prompts.questions().front();
  EXPECT_EQ(q.text, ui::kQuestionDropTyped);
  EXPECT_EQ(q.title, "Nowy środek trwały");
  EXPECT_FALSE(q.default_yes);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->field(NewSrt::Field::nazwa)->text().toStdString(), "Drukarka");
  EXPECT_TRUE(w->timer()->isActive());
  f.prompts.answer({true});
  for (int i = 0; i < 100 && w->isVisible(); ++i) QTest::qWait(20);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(f.prompts.questions().size(), 2u);
  EXPECT_EQ(f.access.reccount("BAZA"), 0u);
}

// Each key typed into a field, a kind chosen and a code taken from a dictionary start the
// window's time again.
TEST(NewSrt, TypingStartsTheTimeAgain) {
  NewSrtFixture f;
  constexpr int kLifetime = 3000;  // the timer may run 5 % late; the wait below is beyond that
  auto w = f.open({}, kLifetime);
  w->show();
  const std::function<void()> touches[] = {
      [&] { QTest::keyClicks(w->field(NewSrt::Field::nazwa), "S"); },
      [&] { test::type_text(w->field(NewSrt::Field::podstawa1), QStringLiteral("FV 1/2024")); },
      [&] { w->kind_option("PW")->click(); },
      [&] { w->choose_krst(); },
  };
  for (std::size_t i = 0; i < std::size(touches); ++i) {
    QTest::qWait(700);
    ASSERT_LE(w->timer()->remainingTime(), kLifetime - 400) << i;
    touches[i]();
    EXPECT_GT(w->timer()->remainingTime(), kLifetime - 400) << i;
  }
}

// Esc, "Koniec pracy" and the close box drop typed values only when the user says so: "Nie"
// keeps the window with everything typed; an untouched window closes without a question.
TEST(NewSrt, ClosingWithTypedValuesAsksFirst) {
  struct Closer {
    const char* name;
    std::function<void(NewSrt&)> close;
  };
  const Closer closers[] = {
      {"Esc", [](NewSrt& w) { QTest::keyClick(w.field(NewSrt::Field::nazwa), Qt::Key_Escape); }},
      {"Koniec pracy", [](NewSrt& w) { w.end_button()->click(); }},
      {"close box", [](NewSrt& w) { w.close(); }},
  };
  for (const Closer& c : closers) {
    SCOPED_TRACE(c.name);
    NewSrtFixture f;
    auto untouched = f.open();
    untouched->show();
    c.close(*untouched);
    EXPECT_FALSE(untouched->isVisible());
    EXPECT_TRUE(f.prompts.questions().empty());

    auto w = f.open();
    w->show();
    test::type_text(w->field(NewSrt::Field::nazwa), QStringLiteral("Wózek widłowy"));
    f.prompts.answer({false});
    c.close(*w);
    ASSERT_EQ(f.prompts.questions().size(), 1u);
    EXPECT_EQ(f.prompts.questions().back().text, ui::kQuestionDropTyped);
    EXPECT_FALSE(f.prompts.questions().back().default_yes);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->field(NewSrt::Field::nazwa)->text(), QStringLiteral("Wózek widłowy"));
    f.prompts.answer({true});
    c.close(*w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(f.prompts.questions().size(), 2u);
    EXPECT_EQ(f.access.reccount("BAZA"), 0u);
  }
}

// Tab reads the form as it stands, the "?" buttons beside their codes; Enter in a field moves on
// to what Tab reaches next and saves nothing, Enter on "Zapisz" saves; Esc closes it with nothing
// written once the user agrees to drop what was typed.
TEST(NewSrt, TabFollowsTheReadingOrderEnterMovesOnAndEscClosesWithoutSaving) {
  NewSrtFixture f;
  {
    auto w = f.open();
    NewSrtFixture::fill(*w);
    w->show();
    const std::vector<QWidget*> tab = test::tab_order(w.get());
    for (NewSrt::Field field : {NewSrt::Field::nazwa, NewSrt::Field::wart_pocz, NewSrt::Field::start_rok}) {
      QWidget* e = w->field(field);
      const auto at = std::find(tab.begin(), tab.end(), e);
      ASSERT_NE(at, tab.end());
      EXPECT_EQ(test::press_key_in(e, Qt::Key_Return), *(at + 1)) << test::widget_name(e).toStdString();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(f.access.reccount("BAZA"), 0u);
    EXPECT_TRUE(test::enter_clicks(w->save_button(), w->save_button()));
    EXPECT_EQ(f.access.reccount("BAZA"), 1u);
  }
  auto w = f.open();
  NewSrtFixture::fill(*w);
  w->show();
  EXPECT_TRUE(test::tab_order_follows_reading_order(w.get()));
  f.prompts.answer({true});
  EXPECT_TRUE(test::escape_closes(w.get(), w->field(NewSrt::Field::nazwa)));
  EXPECT_EQ(f.prompts.questions().size(), 1u);
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(f.access.reccount("BAZA"), 1u);
}

// A position and a number are worked out from what is already stored, so two processes reading at
// the same moment could arrive at the same ones. The test makes 50 saves from two sides and
// requires 50 different values of each.
TEST(NewCardService, TwoProcessesSavingAtOnceGetDistinctPositionsAndNumbers) {
  NewSrtFixture f;
  const std::string folder = f.dir.str();
  constexpr int kEach = 25;
  auto worker = [&](const char* user) {
    ProgramState st;
    st.has_user = user;
    test::ScriptedPrompts prompts;
    RecordingProgramEnd end;
    SystemClock clock;
    data::ErrHandle handler{data::ErrEnv{st, prompts, end, clock, {}, {}, {}}};
    data::TableAccess ta(st, handler, prompts, folder);
    // The child reports by exit code, 2 for tables that did not open and 3 for a failed save,
    // because a gtest failure recorded in a child process would not reach the parent.
    if (!ta.open_all()) return 2;
    for (int i = 0; i < kEach; ++i) {
      reg::NewCard c = reg::new_card_defaults(clock.today());
      c.nazwa = std::string(user) + std::to_string(i);
      c.krst = "491-0000-00";
      c.dzial = "ADM";
      reg::SavedCard out;
      if (!reg::save_new_card(ta, st, clock, c, out).ok()) return 3;
    }
    return 0;
  };
  // The tables are closed before fork, since a child inherits open files and shares their offsets
  // with the parent. Each child then opens its own set.
  f.access.close_all();
  pid_t kids[2];
  const char* users[2] = {"AAAA", "BBBB"};
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    // _exit skips destructors and exit handlers, so a child does not tear down the fixture that
    // the parent and the other child still use.
    if (kids[k] == 0) _exit(worker(users[k]));
  }
  for (pid_t p : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    // The exit code has a meaning only if the child ended normally, not by a signal, so this is
    // checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  ASSERT_TRUE(f.access.open_all());
  ASSERT_EQ(f.access.reccount("BAZA"), 2u * kEach);
  ASSERT_EQ(f.access.reccount("OBR"), 2u * kEach);
  std::set<std::string> positions, numbers;
  for (std::uint32_t r = 1; r <= 2 * kEach; ++r) {
    positions.insert(f.text("BAZA", r, "pozycja"));
    numbers.insert(f.text("OBR", r, "dokument"));
  }
  // A set keeps one copy of equal texts, so a single repeated position would leave fewer than 50.
  EXPECT_EQ(positions.size(), 2u * kEach);
  EXPECT_EQ(numbers.size(), 2u * kEach);
}

}  // namespace
}  // namespace irv
