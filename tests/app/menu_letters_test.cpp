// Every entry of the system menu, the popups opened from entries included, shows its access
// letter, and no two entries of one popup share it.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <set>

#include "app/main_frame.h"
#include "common/clock.h"

namespace irv::test {
namespace {

// The letter after the single '&' of a text ("&&" is a plain ampersand); 0 when there is none.
QChar access_letter(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

void check_menu(const QMenu* menu, const QString& where, int& entries) {
  std::set<QChar> used;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    ++entries;
    const QChar letter = access_letter(a->text());
    EXPECT_FALSE(letter.isNull()) << (where + " / " + a->text()).toStdString();
    EXPECT_TRUE(used.insert(letter).second) << "powtórzona litera w " << (where + " / " + a->text()).toStdString();
    if (a->menu() != nullptr) check_menu(a->menu(), where + " / " + a->text(), entries);
  }
}

TEST(MenuLetters, EveryEntryShowsItsOwnAccessLetter) {
  ManualClock clock{DateTime::from_parts(2025, 1, 2, 8, 5, 9).value()};
  MainFrame frame{clock};
  int entries = 0;
  std::set<QChar> pads;
  for (const QAction* pad : frame.menuBar()->actions()) {
    const QChar letter = access_letter(pad->text());
    EXPECT_FALSE(letter.isNull()) << pad->text().toStdString();
    EXPECT_TRUE(pads.insert(letter).second) << pad->text().toStdString();
    ASSERT_NE(pad->menu(), nullptr);
    check_menu(pad->menu(), pad->text(), entries);
  }
  // The three pads hold the entries of the frame, the maintenance and the diversions popups.
  EXPECT_GE(entries, 15);
}

}  // namespace
}  // namespace irv::test
