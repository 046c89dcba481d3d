// The keyboard checks of the screen tests on small windows: reading orders of typical layouts, a
// Tab chain put wrong on purpose caught and named, Enter and Esc told apart.
#include "support/qt/keyboard_checks.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <map>

namespace irv::test {
namespace {

// Lays out small dialogs in memory and holds the order, focus and key checks of the support header
// against answers known beforehand. The first test turns a table of rectangles into a dialog for
// each case and compares the widget names in the order found with the names expected. The other
// tests build their dialogs in place and go through a sequence of steps on the same window, where
// a later check relies on the Tab chain or visibility left by the earlier ones. Failing answers
// are tested as well as passing ones.
struct Placed {
  const char* name;
  QRect rect;
  const char* box = nullptr;  // the group box it stands in, when any
};

// One row of the table. A widget's `box` must be a name listed in `boxes`, and `reading` holds the
// widget names in the order expected, without the group boxes.
struct LayoutCase {
  const char* what;
  std::vector<std::pair<const char*, QRect>> boxes;
  std::vector<Placed> widgets;
  QStringList reading;
};

// Places line edits by hand (no layout), so each case says exactly where each one stands.
class Form : public QDialog {
 public:
  explicit Form(const LayoutCase& c) {
    resize(640, 480);
    std::map<std::string, QWidget*> boxes;
    for (const auto& [name, r] : c.boxes) {
      auto* g = new QGroupBox(QString::fromLatin1(name), this);
      g->setGeometry(r);
      boxes[name] = g;
    }
    for (const Placed& p : c.widgets) {
      // `at` throws on a box name the case did not list, so a typing slip ends the test instead of
      // putting the field straight into the window. The rectangle set below counts from this
      // parent: {10, 20} in "prawa", itself at {220, 10}, is {230, 30} in the window.
      QWidget* parent = p.box != nullptr ? boxes.at(p.box) : this;
      auto* e = new QLineEdit(parent);
      e->setObjectName(QString::fromLatin1(p.name));
      e->setGeometry(p.rect);
    }
  }
};

QStringList object_names(const std::vector<QWidget*>& ws) {
  QStringList l;
  for (QWidget* w : ws) l << w->objectName();
  return l;
}

TEST(KeyboardChecks, ReadingOrderOfTypicalLayouts) {
  // In four of the five cases the widgets are created in another order than they are read, so
  // returning them as created would fail. Overlap alone does not make a row: 24 pixels from y = 10
  // reach 33 and the next field starts at 32, yet they are two rows, while tops at 10 and 13 are
  // one. In the last case, reading straight across the window would give l1, p1, l2, p2.
  const std::vector<LayoutCase> cases = {
      {"rows of a form, a check box a few pixels lower than its entry",
       {},
       {{"data", {10, 40, 100, 24}},
        {"nazwa", {10, 10, 100, 24}},
        {"znacznik", {120, 13, 80, 24}},
        {"kwota", {120, 40, 100, 24}}},
       {"nazwa", "znacznik", "data", "kwota"}},
      {"rows touching each other",
       {},
       {{"b", {10, 32, 100, 24}}, {"a", {10, 10, 100, 24}}, {"c", {10, 54, 100, 24}}},
       {"a", "b", "c"}},
      {"a tall list beside a column of fields, and a row below both",
       {},
       {{"lista", {10, 10, 200, 200}},
        {"pole1", {220, 10, 100, 24}},
        {"pole2", {220, 40, 100, 24}},
        {"ok", {10, 220, 80, 24}},
        {"anuluj", {100, 220, 80, 24}}},
       {"lista", "pole1", "pole2", "ok", "anuluj"}},
      {"fields to the left of a tall list: the fields' rows first",
       {},
       {{"pole2", {10, 40, 100, 24}},
        {"pole1", {10, 10, 100, 24}},
        {"obok", {120, 10, 60, 24}},
        {"lista", {200, 10, 200, 200}}},
       {"pole1", "obok", "pole2", "lista"}},
      {"two group boxes side by side: each read as a whole",
       {{"lewa", {10, 10, 200, 100}}, {"prawa", {220, 10, 200, 100}}},
       {{"l1", {10, 20, 100, 24}, "lewa"},
        {"p1", {10, 20, 100, 24}, "prawa"},
        {"l2", {10, 50, 100, 24}, "lewa"},
        {"p2", {10, 50, 100, 24}, "prawa"}},
       {"l1", "l2", "p1", "p2"}},
  };
  for (const LayoutCase& c : cases) {
    Form w(c);
    // Qt counts child widgets as visible only once their window is shown.
    w.show();
    EXPECT_EQ(object_names(reading_order(&w)), c.reading) << c.what;
  }
}

TEST(KeyboardChecks, TabChainOutOfReadingOrderIsNamed) {
  QDialog w;
  w.resize(300, 200);
  auto* label = new QLabel(QStringLiteral("&Nazwa"), &w);
  label->setGeometry(10, 10, 60, 24);
  auto* nazwa = new QLineEdit(&w);
  nazwa->setGeometry(80, 10, 150, 24);
  // The field has no object name; the message expected below calls it 'Nazwa', the text of this
  // buddy label without its ampersand.
  label->setBuddy(nazwa);
  auto* kwota = new QLineEdit(&w);
  kwota->setObjectName(QStringLiteral("kwota"));
  kwota->setGeometry(80, 40, 150, 24);
  auto* zapisz = new QPushButton(QStringLiteral("&Zapisz"), &w);
  zapisz->setGeometry(80, 80, 80, 24);
  auto* off = new QPushButton(QStringLiteral("Wyłączony"), &w);  // disabled: Tab passes it by
  off->setGeometry(170, 80, 80, 24);
  off->setEnabled(false);
  w.show();
  EXPECT_TRUE(tab_order_follows_reading_order(&w));

  QWidget::setTabOrder(zapisz, kwota);  // chain: nazwa, zapisz, kwota
  const auto result = tab_order_follows_reading_order(&w);
  // Stops the test here if the wrong chain passes, as the searches below need the text of a
  // failure.
  ASSERT_FALSE(result);
  const std::string msg = result.message();
  EXPECT_NE(msg.find("Tab goes from 'Nazwa' (QLineEdit) to 'Zapisz' (QPushButton), but 'kwota' (QLineEdit)"),
            std::string::npos)
      << msg;
  EXPECT_NE(msg.find("Tab order:     'Nazwa' (QLineEdit), 'Zapisz' (QPushButton), 'kwota' (QLineEdit)"),
            std::string::npos)
      << msg;

  // setTabOrder places its second widget right behind the first, so a chain is put together pair
  // by pair from the front.
  QWidget::setTabOrder(nazwa, kwota);
  QWidget::setTabOrder(kwota, zapisz);
  EXPECT_TRUE(tab_order_follows_reading_order(&w));
  off->setEnabled(true);  // reached now, and put right after the first field
  QWidget::setTabOrder(nazwa, off);
  // The chain is now nazwa, off, kwota, zapisz, but `off` stands at x = 170 in the row of
  // `zapisz`, so it should come last.
  EXPECT_FALSE(tab_order_follows_reading_order(&w));
  QWidget::setTabOrder(zapisz, off);
  EXPECT_TRUE(tab_order_follows_reading_order(&w));
}

// A dialog whose Esc is refused, as windows that must be left by a button are.
class NoEscape : public QDialog {
 public:
  // QDialog answers Esc by calling this virtual method; with an empty body nothing hides the
  // window.
  void reject() override {}
};

TEST(KeyboardChecks, EnterAndEscape) {
  QDialog w;
  w.resize(300, 100);
  auto* e = new QLineEdit(&w);
  e->setGeometry(10, 10, 100, 24);
  auto* ok = new QPushButton(QStringLiteral("OK"), &w);
  ok->setGeometry(10, 50, 80, 24);
  // Enter in a line edit goes on to the dialog, which clicks its default button.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Anuluj"), &w);
  cancel->setGeometry(100, 50, 80, 24);
  w.show();
  EXPECT_TRUE(enter_clicks(e, ok));
  w.show();
  const auto wrong = enter_clicks(e, cancel);
  ASSERT_FALSE(wrong);
  EXPECT_NE(std::string(wrong.message()).find("Enter clicked 'OK'"), std::string::npos) << wrong.message();
  w.show();
  EXPECT_FALSE(escape_is_refused(&w, e));
  // Esc has hidden this plain dialog in the check before, so it must be shown again to take
  // another key.
  w.show();
  EXPECT_TRUE(escape_closes(&w, e));

  NoEscape n;
  auto* f = new QLineEdit(&n);
  n.show();
  EXPECT_TRUE(escape_is_refused(&n, f));
  EXPECT_FALSE(escape_closes(&n, f));
  EXPECT_EQ(press_key_in(f, Qt::Key_Tab), f);  // the only field keeps the focus
}

}  // namespace
}  // namespace irv::test
