// The register window with card windows open beside it, wired as the program wires them: a card
// window's activation puts BAZA on its own card, and the register window's ZW and WZ still go to
// the card its list shows; a card window whose time is up while its issue window or its "Korekta
// BO" is open waits for that window and closes after it.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/database_session.h"
#include "app/register_window.h"
#include "common/clock.h"
#include "common/program_end.h"
#include "common/program_state.h"
#include "common/settings_files.h"
#include "data/database.h"
#include "data/schema.h"
#include "documents/ui/doc_window.h"
#include "lending/ui/dok_wyp.h"
#include "register/ui/card_grid_model.h"
#include "register/ui/main_irv.h"
#include "register/ui/old_srt.h"
#include "support/qt/modal.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"
#include "valuation/card_table.h"
#include "valuation/period.h"

namespace irv::test {
namespace {

namespace b = data::baza;

// The program as the start-up leaves it in March 2024, its register window open on two cards:
// card 2 fully written off (its card window offers "Korekta BO") and card 4.
struct RegisterWindows : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(data::create_database(dir.str()).ok());
    st.p_main = dir.str();
    st.has_folder = dir.str();
    st.has_user = "ANNA";
    st.mm_rok = 2024;
    st.mm_miesiac = 3;
    st.mm_rok_rej = true;
    fix_period_dates(st);
    ASSERT_TRUE(save_mem(MemFile::miesiac, dir.str(), st).ok());
    db.install_error_handler();
    open_register_window(db, st, prompts, clock, end, nullptr);
    main = dynamic_cast<MainIrv*>(st.main_obj);
    ASSERT_NE(main, nullptr);
    data::TableAccess& ta = db.access();
    const std::vector<data::FieldChange> common = {{"krst", std::string("491-0000-00")},
                                                   {"stawka", Decimal(3000, 2)},
                                                   {"start_ew", Date::ymd(2024, 1, 1)},
                                                   {"start_um", Date::ymd(2024, 2, 1)}};
    auto add = [&](int poz, const char* nazwa, Money value) {
      std::vector<data::FieldChange> v = {
          {"pozycja", poz}, {"nazwa", std::string(nazwa)}, {"wart_pocz", value}, {"wart_pdum", value}};
      v.insert(v.end(), common.begin(), common.end());
      EXPECT_TRUE(ta.append(v, b::kAlias));
      return ta.recno(b::kAlias);
    };
    two = add(2, "Drukarka", Money());
    four = add(4, "Serwer", Money::from_zl(1000));
    main->refresh_grid(two);
    main->show();
  }
  void TearDown() override {
    if (main != nullptr) main->close();
    QTest::qWait(20);
  }

  // Enter on card 2's row opens its card window.
  QPointer<OldSrt> open_card_two() {
    main->go_to_card(two);
    QTest::keyClick(main->grid(), Qt::Key_Return);
    const QList<OldSrt*> cards = main->findChildren<OldSrt*>();
    EXPECT_EQ(cards.size(), 1);
    return cards.isEmpty() ? nullptr : cards.front();
  }
  // A click into the window, as the window manager reports it.
  static void activate(QWidget* w) {
    w->activateWindow();
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(w, &e);
  }
  Card stored(std::uint32_t recno) {
    Card c;
    data::DbfTable* baza = db.access().table(b::kAlias);
    EXPECT_TRUE(load_card(*baza, CardBinding(baza->layout()), recno, c).ok());
    return c;
  }

  TempDir dir;
  ProgramState st;
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 10, 0, 0)};
  DatabaseSession db{st, prompts, end, clock};
  MainIrv* main = nullptr;
  std::uint32_t two = 0, four = 0;
};

TEST_F(RegisterWindows, ZwAndWzGoToTheCardTheRegisterWindowShows) {
  QPointer<OldSrt> card = open_card_two();
  ASSERT_FALSE(card.isNull());
  // The register window on card 4; a click into card 2's window and back.
  auto back_on_four = [&] {
    main->grid()->setCurrentIndex(main->grid_model()->index(main->grid_model()->row_of(four), 0));
    ASSERT_EQ(main->panel().card.pozycja, 4);
    activate(card);
    ASSERT_EQ(db.access().recno(b::kAlias), two);
    activate(main);
  };

  back_on_four();
  int zw_on = 0;
  when_modal<DocWindow>([&](DocWindow& d) {
    zw_on = d.form().shown.pozycja;
    d.after(0)->setText(QStringLiteral("1500.00"));
    d.basis()->setText(QStringLiteral("Rozbudowa"));
    d.print_box()->setChecked(false);
    QTest::mouseClick(d.register_button(), Qt::LeftButton);
  });
  QTest::mouseClick(main->button(MainIrv::Button::value_change), Qt::LeftButton);
  EXPECT_EQ(zw_on, 4);
  EXPECT_EQ(stored(four).z_w, Money::from_zl(500));
  EXPECT_EQ(stored(two).z_w, Money());
  EXPECT_EQ(main->panel().card.pozycja, 4);

  back_on_four();
  int wz_on = 0;
  when_modal<DocWindow>([&](DocWindow& d) {
    wz_on = d.form().shown.pozycja;
    d.basis()->setText(QStringLiteral("Sprzedaż"));
    d.print_box()->setChecked(false);
    QTest::mouseClick(d.register_button(), Qt::LeftButton);
  });
  QTest::mouseClick(main->button(MainIrv::Button::withdrawal), Qt::LeftButton);
  EXPECT_EQ(wz_on, 4);
  EXPECT_EQ(stored(four).do_dnia, Date::ymd(2024, 3, 14));
  EXPECT_TRUE(stored(two).do_dnia.empty());
  EXPECT_TRUE(main->panel().withdrawn);
  EXPECT_EQ(main->panel().card.pozycja, 4);
  for (const Shown& m : prompts.messages()) ADD_FAILURE() << "unexpected message: " << m.text;
}

// The card window's time runs out while the window it opened is up: the card window stays until
// that window is closed (the issue window is the register window's child, the correction the card
// window's own), then closes by itself.
TEST_F(RegisterWindows, ACardWindowWhoseTimeIsUpWaitsForTheWindowItOpened) {
  struct Case {
    const char* what;
    QPushButton* (OldSrt::*button)() const;
    std::function<void(const std::function<void(QDialog&)>&)> when_open;
  };
  const Case cases[] = {
      {"Korekta BO", &OldSrt::bo_button,
       [](const std::function<void(QDialog&)>& act) { when_modal<DocWindow>([act](DocWindow& d) { act(d); }); }},
      {"wydanie", &OldSrt::lending_button,
       [](const std::function<void(QDialog&)>& act) { when_modal<DokWyp>([act](DokWyp& d) { act(d); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPointer<OldSrt> card = open_card_two();
    ASSERT_FALSE(card.isNull());
    QPushButton* button = ((*card).*c.button)();
    ASSERT_TRUE(button->isEnabled());
    bool seen = false, stayed = false;
    c.when_open([&](QDialog& d) {
      seen = true;
      card->timer()->start(0);
      QTest::qWait(50);  // the timer and any deferred deletion run while the window is up
      stayed = !card.isNull() && card->isVisible();
      if (!card.isNull()) d.reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayed);
    QTest::qWait(50);
    EXPECT_TRUE(card.isNull());
    EXPECT_TRUE(prompts.messages().empty());
  }
}

}  // namespace
}  // namespace irv::test
