// The two pastime windows: what they show at opening, and that a date they do not accept leaves
// the previous drawing or result as it was.
#include <gtest/gtest.h>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "diversions/ui/game1.h"
#include "diversions/ui/game2.h"
#include "support/qt/keyboard_checks.h"

namespace irv {
namespace {

class GamesTest : public ::testing::Test {
 protected:
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 9, 0, 0)};
};

TEST_F(GamesTest, BiorhythmsRedrawOnlyForAcceptedDates) {
  Game1 w(clock);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Biorytmy"));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w.back_button()->text(), QStringLiteral("&Powrót do pracy"));
  EXPECT_EQ(w.birth_field()->date(), QDate(2024, 3, 14));
  EXPECT_EQ(w.day_field()->date(), QDate(2024, 3, 14));
  // Drawn at opening, for a person born today.
  const auto at_opening = w.chart()->elements();
  EXPECT_EQ(at_opening,
            diversions::biorhythm_chart(Date::ymd(2024, 3, 14), Date::ymd(2024, 3, 14), w.chart()->width()));
  w.birth_field()->setDate(QDate(1985, 6, 1));
  const auto born_1985 = w.chart()->elements();
  EXPECT_EQ(born_1985, diversions::biorhythm_chart(Date::ymd(1985, 6, 1), Date::ymd(2024, 3, 14), w.chart()->width()));
  // A birth date after today, and a chosen day before the birth date: the chart stays.
  w.birth_field()->setDate(QDate(2024, 3, 15));
  EXPECT_EQ(w.chart()->elements(), born_1985);
  w.birth_field()->setDate(QDate(1985, 6, 1));
  w.day_field()->setDate(QDate(1985, 5, 31));
  EXPECT_EQ(w.chart()->elements(), born_1985);
  w.day_field()->setDate(QDate(2030, 1, 1));
  EXPECT_EQ(w.chart()->elements(),
            diversions::biorhythm_chart(Date::ymd(1985, 6, 1), Date::ymd(2030, 1, 1), w.chart()->width()));
}

TEST_F(GamesTest, AffinitiesShowLabelsBarsAndKeepTheResultForABirthAfterToday) {
  Game2 w(clock);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Powinowactwa"));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w.first_field()->date(), QDate(2024, 3, 4));
  EXPECT_EQ(w.second_field()->date(), QDate(2024, 2, 23));
  const auto expected = diversions::affinity(Date::ymd(2024, 3, 4), Date::ymd(2024, 2, 23), Date::ymd(2024, 3, 14));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w.label(k)->text().toStdString(), expected[static_cast<std::size_t>(k)].label);
    EXPECT_EQ(w.bar(k)->width(), expected[static_cast<std::size_t>(k)].bar_width);
    EXPECT_FALSE(w.sentence(k)->text().isEmpty());
  }
  // Equal dates: 100 % and the full 936 pixels everywhere.
  w.second_field()->setDate(QDate(2024, 3, 4));
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(w.label(k)->text().endsWith(QStringLiteral(" - 100 %")));
    EXPECT_EQ(w.bar(k)->width(), 936);
  }
  // Fourteen days apart: no psychical agreement.
  w.second_field()->setDate(QDate(2024, 2, 19));
  EXPECT_EQ(w.label(1)->text(), QStringLiteral("Cykl psychiczny -   0 %"));
  const QString before = w.label(0)->text();
  // A birth date after today leaves the result.
  w.first_field()->setDate(QDate(2024, 3, 20));
  EXPECT_EQ(w.label(0)->text(), before);
  EXPECT_EQ(w.label(1)->text(), QStringLiteral("Cykl psychiczny -   0 %"));
}

}  // namespace
}  // namespace irv

namespace irv {
namespace {

// Enter in a date field accepts the typed date (the chart follows it) and moves on, in both
// windows; only Enter on "Powrót do pracy" closes; Esc leaves.
TEST(GamesKeyboard, EnterAcceptsTheDateAndMovesOn) {
  ManualClock clock{*DateTime::from_parts(2024, 3, 14, 9, 0, 0)};
  {
    Game1 w(clock);
    w.show();
    EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
    w.birth_field()->setFocus();
    w.birth_field()->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(w.birth_field(), "1985");
    EXPECT_EQ(test::press_key_in(w.birth_field(), Qt::Key_Return), w.day_field());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.birth_field()->date(), QDate(1985, 3, 14));
    EXPECT_EQ(w.chart()->elements(),
              diversions::biorhythm_chart(Date::ymd(1985, 3, 14), Date::ymd(2024, 3, 14), w.chart()->width()));
    EXPECT_EQ(test::press_key_in(w.day_field(), Qt::Key_Return), w.back_button());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(test::enter_clicks(w.back_button(), w.back_button()));
    EXPECT_FALSE(w.isVisible());
  }
  Game2 w(clock);
  w.show();
  EXPECT_TRUE(test::tab_order_follows_reading_order(&w));
  EXPECT_EQ(test::press_key_in(w.first_field(), Qt::Key_Return), w.second_field());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(test::escape_closes(&w, w.second_field()));
}

}  // namespace
}  // namespace irv
