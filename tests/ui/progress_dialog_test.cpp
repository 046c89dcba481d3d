// The progress window: a busy cursor for the whole work, the bar following the counts, and a
// "Przerwij" button only for work that can stop cleanly, whose press the work then sees.
#include "ui/progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace irv::ui {
namespace {

TEST(DialogProgress, BusyCursorBarAndCancel) {
  {
    DialogProgress p(nullptr, QStringLiteral("Weryfikacja"), true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    p.update(500, 1000, "Tabela BAZA");
    EXPECT_EQ(p.dialog()->value(), 500);
    EXPECT_TRUE(p.dialog()->labelText().startsWith(QStringLiteral("Tabela BAZA")));
    p.dialog()->show();
    QPushButton* cancel = p.dialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("&Przerwij"));
    EXPECT_FALSE(p.cancel_requested());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(p.cancel_requested());
    p.finish();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(p.cancel_requested());  // still known after the window went
  }
  {
    DialogProgress p(nullptr, QStringLiteral("Rejestracja"), false);
    p.update(1, 2, "Karty");
    p.dialog()->show();
    EXPECT_EQ(p.dialog()->findChild<QPushButton*>(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace irv::ui
