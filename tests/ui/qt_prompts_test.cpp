#include "ui/qt_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace irv {
namespace {

// Runs `f` on the message box that is open next (the prompt's own event loop is running then).
void on_next_box(std::function<void(QMessageBox*)> f) {
  QTimer::singleShot(0, [f] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        f(box);
        return;
      }
    }
    ADD_FAILURE() << "no message box open";
  });
}

TEST(QtPrompts, MessageShowsTitleTextAndOneOkButton) {
  QtPrompts p;
  QString title, text;
  int buttons = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  on_next_box([&](QMessageBox* b) {
    title = b->windowTitle();
    text = b->text();
    buttons = static_cast<int>(b->buttons().size());
    icon = b->icon();
    QTest::keyClick(b, Qt::Key_Return);
  });
  p.message("Brak tabeli: BAZA", "Nic z tego...", 0, Icon::stop);
  EXPECT_EQ(title, QStringLiteral("Nic z tego..."));
  EXPECT_EQ(text, QStringLiteral("Brak tabeli: BAZA"));
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(QtPrompts, MessageClosesItselfAfterItsTimeout) {
  QtPrompts p;
  QElapsedTimer t;
  t.start();
  p.message("Gotowe", "Gotowe...", 150, Icon::information);
  EXPECT_GE(t.elapsed(), 140);
  EXPECT_LT(t.elapsed(), 3000);
}

TEST(QtPrompts, QuestionIsTrueOnlyForYes) {
  struct Case {
    const char* name;
    bool default_yes;
    std::function<void(QMessageBox*)> act;
    bool expected;
  };
  const Case cases[] = {
      {"Enter on default Yes", true, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
      {"Enter on default No", false, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, false},
      {"Esc", true, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
      {"click Tak", false,
       [](QMessageBox* b) {
         for (auto* x : b->buttons())
           if (x->text() == QStringLiteral("&Tak")) static_cast<QPushButton*>(x)->click();
       },
       true},
      {"close box", true, [](QMessageBox* b) { b->close(); }, false},
  };
  for (const auto& c : cases) {
    QtPrompts p;
    on_next_box(c.act);
    EXPECT_EQ(p.question("Usunąć?", "Pytanie", c.default_yes, Icon::question, 0), c.expected) << c.name;
  }
  QtPrompts p;
  EXPECT_FALSE(p.question("Usunąć?", "Pytanie", true, Icon::question, 100)) << "timeout";
}

// A box belongs to the window that asks and opens above it, also above a window that stays on
// top (the login): under a window manager a box beneath it would leave the login looking frozen.
TEST(QtPrompts, BoxesBelongToTheAskingWindowAndStayAboveAnOnTopWindow) {
  QWidget frame;
  frame.show();
  QtPrompts p(&frame);
  QDialog login(&frame, Qt::Dialog | Qt::WindowStaysOnTopHint);
  login.setModal(true);
  login.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &login);
  EXPECT_EQ(p.owner(), &login);
  for (bool ask : {false, true}) {
    QWidget* parent = nullptr;
    bool on_top = false;
    on_next_box([&](QMessageBox* b) {
      parent = b->parentWidget();
      on_top = b->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      b->done(QMessageBox::NoButton);
    });
    if (ask)
      (void)p.question("Na pewno?", "Pytanie");
    else
      p.message("Błędne hasło...", "Nic z tego...");
    EXPECT_EQ(parent, &login) << ask;
    EXPECT_TRUE(on_top) << ask;
  }
  login.hide();
  // With no window of ours on top, the box stays an ordinary window of its owner.
  bool on_top = true;
  on_next_box([&](QMessageBox* b) {
    on_top = b->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    b->done(QMessageBox::NoButton);
  });
  p.message("Gotowe", "Gotowe...");
  EXPECT_FALSE(on_top);
}

// When a box closes, the keyboard goes back to the field of the window that asked, even when the
// window manager gave it to another window (the frame) meanwhile; when the asking window went away
// (a progress window), to the window under it. A modal window still open keeps the keyboard.
TEST(QtPrompts, KeyboardGoesBackToTheAskingWindow) {
  QWidget frame;
  frame.show();
  QtPrompts p(&frame);
  QDialog asking(&frame);
  auto* first = new QLineEdit(&asking);
  auto* second = new QLineEdit(&asking);
  second->move(0, 30);
  asking.show();
  asking.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&asking));
  second->setFocus();
  for (bool ask : {false, true}) {
    on_next_box([&](QMessageBox* b) {
      frame.activateWindow();  // as a window manager does when the box goes
      b->done(QMessageBox::NoButton);
    });
    if (ask)
      (void)p.question("Zarejestrować?", "Pytanie");
    else
      p.message("Gotowe", "Gotowe...");
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &asking) << ask;
    EXPECT_TRUE(second->hasFocus()) << ask;
    EXPECT_FALSE(first->hasFocus()) << ask;
  }

  auto* progress = new QDialog(&asking);
  progress->setWindowModality(Qt::WindowModal);
  progress->show();
  progress->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(progress));
  on_next_box([&](QMessageBox* b) {
    progress->hide();
    frame.activateWindow();
    b->done(QMessageBox::NoButton);
  });
  p.message("Gotowe", "Gotowe...");
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &asking);
  EXPECT_TRUE(second->hasFocus());
  delete progress;
}

TEST(QtPrompts, StatusWindowShowsOneLineWithoutBlockingUntilCleared) {
  QtPrompts p;
  p.status("Krótka przerwa techniczna");
  ASSERT_NE(p.status_window(), nullptr);
  EXPECT_TRUE(p.status_window()->isVisible());
  EXPECT_EQ(p.status_text(), QStringLiteral("Krótka przerwa techniczna"));
  EXPECT_TRUE(p.status_window()->windowFlags() & Qt::WindowStaysOnTopHint);
  p.status("druga linia");
  EXPECT_EQ(p.status_text(), QStringLiteral("druga linia"));
  p.clear_status();
  EXPECT_FALSE(p.status_window()->isVisible());
  EXPECT_TRUE(p.status_text().isEmpty());
}

}  // namespace
}  // namespace irv
